// The output's encodings and the choice of its writer.

#include "AudioOutput.h"

#include <atomic>

#include "OutputBackends.h"
#include "OutputTestHooks.h"
#include "WavLayout.h"

namespace refhost::cli {

namespace {

struct EncodingRow {
    Encoding    Value;
    const char* Name;
    int         Bytes;
};

const EncodingRow kEncodings[] = {
    {Encoding::Pcm16, "pcm16", 2}, {Encoding::Pcm24, "pcm24", 3}, {Encoding::Pcm32, "pcm32", 4},
    {Encoding::Float, "float", 4}, {Encoding::Double, "double", 8},
};

const EncodingRow& RowOf(Encoding encoding)
{
    for (const EncodingRow& row : kEncodings)
        if (row.Value == encoding)
            return row;
    return kEncodings[0];
}

std::atomic<uint64_t> RiffLimitOverride{0};

// The shape must fit the header's fields.
bool CheckRequest(const OutputRequest& request, std::string* reason)
{
    const std::string where = request.Path == "-" ? "standard output" : "'" + request.Path + "'";
    std::string problem;
    if (request.Path.empty())
        problem = "no output path";
    else if (request.Channels < 1 || request.Channels > kMaxOutputChannels)
        problem = "cannot write " + where + ": " + std::to_string(request.Channels) + " channels (1 to " +
                  std::to_string(kMaxOutputChannels) + " are written)";
    else if (request.Rate == 0 ||
             uint64_t(request.Rate) * wav::FrameBytes({request.Channels, request.Rate, request.SampleEncoding}) > 0xFFFFFFFFu)
        problem = "cannot write " + where + ": a rate of " + std::to_string(request.Rate) + " Hz does not fit a WAV header";
    if (problem.empty())
        return true;
    if (reason)
        *reason = problem;
    return false;
}

} // namespace

const char* EncodingName(Encoding encoding) { return RowOf(encoding).Name; }

int EncodingBytes(Encoding encoding) { return RowOf(encoding).Bytes; }

bool ParseEncoding(const std::string& name, Encoding* encoding)
{
    for (const EncodingRow& row : kEncodings)
        if (name == row.Name) {
            *encoding = row.Value;
            return true;
        }
    return false;
}

std::vector<Encoding> OfferedEncodings()
{
    std::vector<Encoding> all;
    for (const EncodingRow& row : kEncodings)
        all.push_back(row.Value);
    return all;
}

bool OutputBackendAvailable(OutputBackend backend) { return backend != OutputBackend::Sndfile || SndfileBuilt(); }

std::unique_ptr<AudioOutput> AudioOutput::Open(const OutputRequest& request, std::string* reason)
{
    return Open(OutputBackend::Default, request, reason);
}

std::unique_ptr<AudioOutput> AudioOutput::Open(OutputBackend backend, const OutputRequest& request, std::string* reason)
{
    if (!CheckRequest(request, reason))
        return nullptr;
    if (backend == OutputBackend::Default)
        backend = SndfileBuilt() && request.Path != "-" ? OutputBackend::Sndfile : OutputBackend::OwnWriter;
    if (backend == OutputBackend::Sndfile && (!SndfileBuilt() || request.Path == "-")) {
        if (reason)
            *reason = SndfileBuilt() ? "libsndfile does not write WAV to standard output" : "this build has no libsndfile";
        return nullptr;
    }
    std::unique_ptr<OutputFile> file = OutputFile::Open(request.Path, reason);
    if (!file)
        return nullptr;
    return backend == OutputBackend::Sndfile ? OpenSndfileWriter(request, std::move(file), reason)
                                             : OpenOwnWavWriter(request, std::move(file), reason);
}

AudioOutput::~AudioOutput() = default;

namespace testhooks {

void SetRiffSizeLimit(uint64_t bytes) { RiffLimitOverride.store(bytes); }

uint64_t RiffSizeLimit()
{
    const uint64_t limit = RiffLimitOverride.load();
    return limit ? limit : wav::kRiffSizeLimit;
}

} // namespace testhooks

} // namespace refhost::cli
