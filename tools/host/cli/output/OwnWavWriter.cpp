// The WAV writer of our own: the header at once (its final form for an empty file; on standard
// output the final form when the length is known before the first frame, else the streaming form),
// the samples as they come, the sizes written back at Commit. An RF64 file is RF64 from its first
// frame on; a WAV file becomes RF64 only past the 32-bit sizes.

#include <string>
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
          RiffLimit(request.FileContainer == Container::Rf64 && request.Path != "-" ? 0 : testhooks::RiffSizeLimit()),
          Expected(request.ExpectedFrames), Bytes(kStepSamples * size_t(EncodingBytes(request.SampleEncoding)))
    {
        TargetPath = File->Target();
    }
    ~OwnWavWriter() override { Discard(); }

    bool Start(std::string* reason)
    {
        // A pipe's reader learns the shape now, and the length only when it is known already;
        // otherwise it reads to the end.
        const std::vector<uint8_t> header = File->Seekable() ? wav::FinalHeader(Shape, 0, RiffLimit)
                                          : Expected >= 0    ? wav::FinalHeader(Shape, uint64_t(Expected) * wav::FrameBytes(Shape))
                                                             : wav::StreamingHeader(Shape);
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
        const uint64_t dataBytes = FramesWritten * wav::FrameBytes(Shape);
        const uint8_t pad = 0;
        if (File->Seekable() && !File->Failed()) {
            if (dataBytes & 1)
                File->Append(&pad, 1);
            const std::vector<uint8_t> header = wav::FinalHeader(Shape, dataBytes, RiffLimit);
            File->WriteAt(0, header.data(), header.size());
        } else if (Expected >= 0 && !File->Failed()) {
            // The header a stream's reader has already taken holds the sizes: they must come true.
            if (FramesWritten != uint64_t(Expected))
                File->FailWith("its header announced " + std::to_string(Expected) + " frames, and " +
                               std::to_string(FramesWritten) + " were written");
            else if (dataBytes & 1)
                File->Append(&pad, 1);
        }
        // Without a known length a stream's reader takes everything to its end: no sizes, no pad byte.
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
    const uint64_t              RiffLimit; // past this RIFF size the file is RF64; 0: RF64 always
    const int64_t               Expected;  // the frames announced on a stream, -1 for none
    std::vector<uint8_t>        Bytes;     // one step's samples, encoded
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
