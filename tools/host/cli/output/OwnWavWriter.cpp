// The WAV writer of our own: the header at once (its final form for an empty file, or the
// streaming form on standard output), the samples as they come, the sizes written back at Commit.

#include <vector>

#include "OutputBackends.h"
#include "OutputTestHooks.h"
#include "SampleEncoding.h"
#include "WavLayout.h"

namespace refhost::cli {

namespace {

// Samples converted per step: the memory stays this small however much one Write brings.
constexpr size_t kStepSamples = 16384;

class OwnWavWriter final : public AudioOutput {
public:
    OwnWavWriter(const OutputRequest& request, std::unique_ptr<OutputFile> file)
        : File(std::move(file)), Shape{request.Channels, request.Rate, request.SampleEncoding},
          Bytes(kStepSamples * size_t(EncodingBytes(request.SampleEncoding)))
    {
        TargetPath = File->Target();
    }
    ~OwnWavWriter() override { Discard(); }

    bool Start(std::string* reason)
    {
        // A pipe's reader learns the shape now and never the length: it reads to the end.
        const std::vector<uint8_t> header = File->Seekable() ? wav::FinalHeader(Shape, 0) : wav::StreamingHeader(Shape);
        return File->Append(header.data(), header.size()) || Report(reason);
    }

    bool Write(const double* interleaved, size_t frames, std::string* reason) override
    {
        size_t samples = frames * size_t(Shape.Channels);
        while (samples > 0) {
            if (File->Failed())
                return Report(reason);
            const size_t step = samples < kStepSamples ? samples : kStepSamples;
            ClippedSamples += encoding::EncodeLittleEndian(interleaved, step, Shape.SampleEncoding, Bytes.data());
            if (!File->Append(Bytes.data(), step * size_t(EncodingBytes(Shape.SampleEncoding))))
                return Report(reason);
            interleaved += step;
            samples -= step;
        }
        if (File->Failed())
            return Report(reason);
        FramesWritten += frames;
        return true;
    }

    bool Commit(std::string* reason) override
    {
        // A stream's reader takes everything to its end: only a file gets its sizes and pad byte.
        if (File->Seekable() && !File->Failed()) {
            const uint64_t dataBytes = FramesWritten * wav::FrameBytes(Shape);
            const uint8_t pad = 0;
            if (dataBytes & 1)
                File->Append(&pad, 1);
            const std::vector<uint8_t> header = wav::FinalHeader(Shape, dataBytes, testhooks::RiffSizeLimit());
            File->WriteAt(0, header.data(), header.size());
        }
        return File->Commit(reason);
    }

    void Discard() override { File->Discard(); }

private:
    bool Report(std::string* reason)
    {
        if (reason)
            *reason = File->Failure();
        return false;
    }

    std::unique_ptr<OutputFile> File;
    const wav::Shape            Shape;
    std::vector<uint8_t>        Bytes; // one step's samples, encoded
};

} // namespace

std::unique_ptr<AudioOutput> OpenOwnWavWriter(const OutputRequest& request, std::unique_ptr<OutputFile> file, std::string* reason)
{
    std::unique_ptr<OwnWavWriter> writer(new OwnWavWriter(request, std::move(file)));
    if (!writer->Start(reason))
        return nullptr;
    return writer;
}

} // namespace refhost::cli
