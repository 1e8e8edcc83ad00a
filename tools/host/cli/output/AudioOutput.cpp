// The output's encodings and the choice of its writer.

#include "AudioOutput.h"

#include <atomic>
#include <cctype>
#include <vector>

#include "OutputBackends.h"
#include "OutputTestHooks.h"
#include "SampleEncoding.h"
#include "WavLayout.h"

namespace refhost::cli {

namespace {

// Name is both the text ParseEncoding accepts and the one EncodingName returns, and Bytes sizes
// the buffers. The order of the rows is the order OfferedEncodings reports, so it must follow the
// enum.
struct EncodingRow {
    Encoding    Value;
    const char* Name;
    int         Bytes;
};

const EncodingRow kEncodings[] = {
    {Encoding::Pcm16, "pcm16", 2}, {Encoding::Pcm24, "pcm24", 3}, {Encoding::Pcm32, "pcm32", 4},
    {Encoding::Float, "float", 4}, {Encoding::Double, "double", 8},
};

// A value without a row falls back to the first one, pcm16, so the reference returned is always
// valid.
const EncodingRow& RowOf(Encoding encoding)
{
    for (const EncodingRow& row : kEncodings)
        if (row.Value == encoding)
            return row;
    return kEncodings[0];
}

// A container has one or two extensions; a null slot is unused and has to be skipped by whoever
// walks them.
struct ContainerRow {
    Container   Value;
    const char* Name;
    const char* Extensions[2];
};

// Extensions must stay in lower case and keep their dot, because they are compared with lowered
// text from ExtensionOf. The order here is also the order in which a refusal lists them.
const ContainerRow kContainers[] = {
    {Container::Wav, "WAV", {".wav", nullptr}},    {Container::Rf64, "RF64", {".rf64", nullptr}},
    {Container::W64, "W64", {".w64", nullptr}},    {Container::Aiff, "AIFF", {".aif", ".aiff"}},
    {Container::Caf, "CAF", {".caf", nullptr}},    {Container::Flac, "FLAC", {".flac", nullptr}},
};

// The writer of our own lays out WAV and RF64; the rest need libsndfile.
bool ContainerBuilt(Container container)
{
    return container == Container::Wav || container == Container::Rf64 || SndfileBuilt();
}

std::string Lower(std::string text)
{
    // tolower is undefined for negative values, which a plain char can hold for bytes above 127,
    // hence the cast to unsigned char.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The extension of the last component of `path`, with its dot; "" for none.
std::string ExtensionOf(const std::string& path)
{
    const size_t name = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // A dot counts only inside the last component and with text after it: "a.b/take" and "take."
    // have no extension, "mix.v2.wav" has ".wav".
    if (dot == std::string::npos || (name != std::string::npos && dot < name) || dot + 1 == path.size())
        return "";
    return path.substr(dot);
}

// 0 means no override. It is atomic so that setting the limit on one thread does not race with
// reading it on another.
std::atomic<uint64_t> RiffLimitOverride{0};

// Counts the frames and what the encoding would clamp, and writes nothing.
class NullOutput final : public AudioOutput {
public:
    // Bytes is sized from Format, which works because members are initialised in the order of
    // their declaration, and Format is declared first. Doubles need the largest buffer, 4096 * 8 =
    // 32768 bytes.
    explicit NullOutput(const OutputRequest& request)
        : Channels(request.Channels), Format(request.SampleEncoding), Bytes(kStepSamples * size_t(EncodingBytes(Format)))
    {
        TargetPath = "";
    }
    bool Write(const double* interleaved, size_t frames, std::string*) override
    {
        // Works in pieces that fit the fixed buffer, whatever the block length: 5000 stereo frames
        // are 10000 samples, taken as 4096, 4096 and 1808.
        for (size_t samples = frames * size_t(Channels); samples > 0;) {
            const size_t step = samples < kStepSamples ? samples : kStepSamples;
            // The samples are really encoded and the bytes then overwritten by the next step,
            // since the encoder's return value is what supplies the clip count.
            ClippedSamples += encoding::EncodeLittleEndian(interleaved, step, Format, Bytes.data());
            interleaved += step;
            samples -= step;
        }
        FramesWritten += frames;
        return true;
    }
    bool Commit(std::string*) override { return true; }
    void Discard() override {}

private:
    static constexpr size_t kStepSamples = 4096;
    int Channels;
    Encoding Format;
    std::vector<uint8_t> Bytes;
};

// The shape must fit the header's fields.
bool CheckRequest(const OutputRequest& request, std::string* reason)
{
    // The first test that fails supplies the message. Channels are checked before they enter the
    // byte-rate product, which is computed in 64 bits so that it cannot wrap before it is compared
    // with the largest 32-bit value.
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

const char* ContainerName(Container container)
{
    for (const ContainerRow& row : kContainers)
        if (row.Value == container)
            return row.Name;
    return "WAV";
}

bool ContainerOfPath(const std::string& path, Container* container, std::string* reason)
{
    // The search uses the lowered extension, while the refusal below quotes it as the user typed
    // it. On failure *container is left as it was.
    const std::string extension = Lower(ExtensionOf(path));
    if (extension.empty()) {
        *container = Container::Wav;
        return true;
    }
    std::string offered;
    for (const ContainerRow& row : kContainers) {
        // A container this build cannot write is neither matched nor offered. Without libsndfile
        // ".flac" is thus refused like an unknown extension, and the list reads ".wav .rf64".
        if (!ContainerBuilt(row.Value))
            continue;
        for (const char* accepted : row.Extensions)
            if (accepted) {
                offered += (offered.empty() ? "" : " ") + std::string(accepted);
                if (extension == accepted) {
                    *container = row.Value;
                    return true;
                }
            }
    }
    if (reason)
        *reason = "cannot write '" + path + "': this build writes no files ending in '" + ExtensionOf(path) +
                  "'; it writes " + offered;
    return false;
}

bool ContainerTakes(Container container, Encoding encoding, std::string* reason)
{
    // FLAC is the only container with a restriction here; the others pass with every encoding.
    if (container != Container::Flac || encoding == Encoding::Pcm16 || encoding == Encoding::Pcm24)
        return true;
    if (reason)
        *reason = std::string("FLAC holds integer samples of 16 or 24 bits, not ") + EncodingName(encoding) +
                  ": give -b 16 or -b 24";
    return false;
}

int EncodingBytes(Encoding encoding) { return RowOf(encoding).Bytes; }

// The match is exact, so "PCM16" is refused, and *encoding is then left untouched.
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

// Only libsndfile can be absent: Default always resolves to some writer, and the writer of our own
// is in every build.
bool OutputBackendAvailable(OutputBackend backend) { return backend != OutputBackend::Sndfile || SndfileBuilt(); }

std::unique_ptr<AudioOutput> AudioOutput::Open(const OutputRequest& request, std::string* reason)
{
    return Open(OutputBackend::Default, request, reason);
}

// Settles the container, the encoding and the backend before touching the target, so that a
// request refused on those grounds creates no temporary file.
std::unique_ptr<AudioOutput> AudioOutput::Open(OutputBackend backend, const OutputRequest& request, std::string* reason)
{
    if (!CheckRequest(request, reason))
        return nullptr;
    const bool toStandardOutput = request.Path == "-";
    // Standard output overrides FileContainer, so even a request for FLAC is written as WAV there.
    const Container container = toStandardOutput ? Container::Wav : request.FileContainer;
    if (!ContainerBuilt(container)) {
        if (reason)
            *reason = "cannot write '" + request.Path + "': this build writes no " + ContainerName(container) + " files";
        return nullptr;
    }
    if (!ContainerTakes(container, request.SampleEncoding, reason)) {
        // ContainerTakes has just filled in the reason; the path is put in front so that the line
        // can be printed as it is.
        if (reason)
            *reason = "cannot write '" + request.Path + "': " + *reason;
        return nullptr;
    }
    const bool ownLayout = container == Container::Wav || container == Container::Rf64;
    // Default resolves to a backend that passes both refusals below: the writer of our own is
    // picked only for standard output, which is WAV, or in a build that got past ContainerBuilt
    // with WAV or RF64. Those refusals therefore only meet a backend the caller named.
    if (backend == OutputBackend::Default)
        backend = SndfileBuilt() && !toStandardOutput ? OutputBackend::Sndfile : OutputBackend::OwnWriter;
    if (backend == OutputBackend::OwnWriter && !ownLayout) {
        if (reason)
            *reason = std::string("the writer of our own lays out no ") + ContainerName(container) + " files";
        return nullptr;
    }
    if (backend == OutputBackend::Sndfile && (!SndfileBuilt() || request.Path == "-")) {
        if (reason)
            *reason = SndfileBuilt() ? "libsndfile does not write WAV to standard output" : "this build has no libsndfile";
        return nullptr;
    }
    std::unique_ptr<OutputFile> file = OutputFile::Open(request.Path, reason);
    if (!file)
        return nullptr;
    // The chosen writer takes over ownership of the open file.
    return backend == OutputBackend::Sndfile ? OpenSndfileWriter(request, std::move(file), reason)
                                             : OpenOwnWavWriter(request, std::move(file), reason);
}

std::unique_ptr<AudioOutput> AudioOutput::OpenNull(const OutputRequest& request)
{
    return std::unique_ptr<AudioOutput>(new NullOutput(request));
}

AudioOutput::~AudioOutput() = default;

namespace testhooks {

void SetRiffSizeLimit(uint64_t bytes) { RiffLimitOverride.store(bytes); }

// Returns the override if one is set, else the real limit. As 0 means none, storing 0 restores the
// real limit.
uint64_t RiffSizeLimit()
{
    const uint64_t limit = RiffLimitOverride.load();
    return limit ? limit : wav::kRiffSizeLimit;
}

} // namespace testhooks

} // namespace refhost::cli
