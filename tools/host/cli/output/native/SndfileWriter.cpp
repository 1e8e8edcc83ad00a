// libsndfile's writer behind AudioOutput: WAV in the layout of ours, and RF64, W64, AIFF, CAF and
// FLAC in libsndfile's own. libsndfile writes through our OutputFile (its virtual
// I/O), so that a failing write keeps the system's reason and the file stays ours to finish: the
// samples reach it as 32-bit integers already rounded to the encoding's width (libsndfile keeps
// their top bits, exactly), as floats or as doubles. The header is its own, in the chunks of ours:
// its peak chunk is off (it would hold the time of writing), and our reserved chunk is added, so
// that past 4 GiB Commit turns its 32-bit header into RF64 in place. (Where the peak chunk would
// have been larger than the reserved one, libsndfile fills the difference with a "PAD " chunk.)
// The other containers have 64-bit sizes of their own (RF64, W64, CAF) or none to pass (FLAC).

#include <sndfile.h>

#include <cstring>
#include <vector>

#include "../OutputBackends.h"
#include "../OutputTestHooks.h"
#include "../SampleEncoding.h"
#include "../WavLayout.h"

namespace refhost::cli {

namespace {

constexpr size_t kStepSamples = 16384;

int MajorFormat(Container container, const wav::Shape& shape)
{
    switch (container) {
    case Container::Wav:  return wav::IsExtensible(shape) ? SF_FORMAT_WAVEX : SF_FORMAT_WAV;
    case Container::Rf64: return SF_FORMAT_RF64;
    case Container::W64:  return SF_FORMAT_W64;
    case Container::Aiff: return SF_FORMAT_AIFF;
    case Container::Caf:  return SF_FORMAT_CAF;
    case Container::Flac: return SF_FORMAT_FLAC;
    }
    return SF_FORMAT_WAV;
}

int SubFormat(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Pcm16:  return SF_FORMAT_PCM_16;
    case Encoding::Pcm24:  return SF_FORMAT_PCM_24;
    case Encoding::Pcm32:  return SF_FORMAT_PCM_32;
    case Encoding::Float:  return SF_FORMAT_FLOAT;
    case Encoding::Double: return SF_FORMAT_DOUBLE;
    }
    return SF_FORMAT_PCM_16;
}

class SndfileWriter final : public AudioOutput {
public:
    SndfileWriter(const OutputRequest& request, std::unique_ptr<OutputFile> file)
        : File(std::move(file)), Shape{request.Channels, request.Rate, request.SampleEncoding},
          Layout(request.FileContainer)
    {
        TargetPath = File->Target();
        Io.get_filelen = [](void* self) { return sf_count_t(static_cast<SndfileWriter*>(self)->File->Size()); };
        Io.seek = [](sf_count_t offset, int whence, void* self) { return static_cast<SndfileWriter*>(self)->Seek(offset, whence); };
        Io.read = [](void*, sf_count_t, void*) { return sf_count_t(0); }; // a writer reads nothing
        Io.write = [](const void* bytes, sf_count_t count, void* self) {
            return static_cast<SndfileWriter*>(self)->WriteBytes(bytes, count);
        };
        Io.tell = [](void* self) { return sf_count_t(static_cast<SndfileWriter*>(self)->Position); };
    }

    ~SndfileWriter() override { Discard(); }

    bool Start(std::string* reason)
    {
        SF_INFO info = {};
        info.samplerate = int(Shape.Rate);
        info.channels = Shape.Channels;
        info.format = MajorFormat(Layout, Shape) | SubFormat(Shape.SampleEncoding);
        if (!sf_format_check(&info))
            return Report(reason, "libsndfile does not write this shape of file");
        Sound = sf_open_virtual(&Io, SFM_WRITE, &info, this);
        if (!Sound)
            return Report(reason, sf_strerror(nullptr));
        // Two runs of the same output give the same bytes.
        sf_command(Sound, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
        if (Layout != Container::Wav)
            return true;
        static const char kZeros[28] = {};
        SF_CHUNK_INFO reserved = {};
        std::memcpy(reserved.id, "JUNK", 4);
        reserved.id_size = 4;
        reserved.datalen = sizeof kZeros;
        reserved.data = const_cast<char*>(kZeros);
        const int status = sf_set_chunk(Sound, &reserved);
        if (status != SF_ERR_NO_ERROR)
            return Report(reason, sf_error_number(status));
        return true;
    }

    bool Write(const double* interleaved, size_t frames, std::string* reason) override
    {
        if (!Sound)
            return Report(reason, "the output was finished already");
        size_t samples = frames * size_t(Shape.Channels);
        while (samples > 0) {
            const size_t step = samples < kStepSamples ? samples : kStepSamples / size_t(Shape.Channels) * size_t(Shape.Channels);
            sf_count_t written;
            switch (Shape.SampleEncoding) {
            case Encoding::Double:
                written = sf_write_double(Sound, interleaved, sf_count_t(step));
                break;
            case Encoding::Float:
                Floats.resize(kStepSamples);
                encoding::EncodeFloat(interleaved, step, Floats.data());
                written = sf_write_float(Sound, Floats.data(), sf_count_t(step));
                break;
            default:
                Integers.resize(kStepSamples);
                ClippedSamples += encoding::EncodeTopAligned(interleaved, step, Shape.SampleEncoding, Integers.data());
                written = sf_write_int(Sound, Integers.data(), sf_count_t(step));
                break;
            }
            if (written != sf_count_t(step) || File->Failed())
                return Report(reason, sf_strerror(Sound));
            interleaved += step;
            samples -= step;
        }
        FramesWritten += frames;
        return true;
    }

    bool Commit(std::string* reason) override
    {
        if (!Sound)
            return File->Commit(reason);
        // libsndfile writes its header with the sizes as it closes.
        const int status = sf_close(Sound);
        Sound = nullptr;
        if (status != 0 && !File->Failed())
            File->FailWith(sf_error_number(status));
        if (Layout != Container::Wav)
            return File->Commit(reason);
        const uint64_t dataBytes = FramesWritten * wav::FrameBytes(Shape);
        const std::vector<uint8_t>& head = File->Head();
        // Its sizes are 32 bits: past them the header becomes RF64 in the room it left.
        const uint64_t dataStart = wav::DataStart(head.data(), head.size());
        if (!File->Failed() && (dataStart == 0 || wav::RiffSize(dataStart, dataBytes) > testhooks::RiffSizeLimit())) {
            std::vector<uint8_t> rf64;
            if (wav::ToRf64(head.data(), head.size(), dataBytes, FramesWritten, &rf64))
                File->WriteAt(0, rf64.data(), rf64.size());
            else
                File->FailWith("the header libsndfile wrote leaves no room for 64-bit sizes");
        }
        return File->Commit(reason);
    }

    void Discard() override
    {
        // The file goes first, so that what libsndfile writes as it closes goes nowhere.
        File->Discard();
        if (Sound)
            sf_close(Sound);
        Sound = nullptr;
    }

private:
    sf_count_t Seek(sf_count_t offset, int whence)
    {
        const sf_count_t base = whence == SEEK_CUR ? sf_count_t(Position) : whence == SEEK_END ? sf_count_t(File->Size()) : 0;
        if (offset < -base)
            return -1;
        Position = uint64_t(base + offset);
        return sf_count_t(Position);
    }

    sf_count_t WriteBytes(const void* bytes, sf_count_t count)
    {
        if (count < 0 || !File->WriteAt(Position, bytes, size_t(count)))
            return 0;
        Position += uint64_t(count);
        return count;
    }

    // The reason of the file's failure when it failed, libsndfile's own otherwise.
    bool Report(std::string* reason, const char* sndfileReason)
    {
        if (!File->Failed())
            File->FailWith(sndfileReason);
        if (reason)
            *reason = File->Failure();
        return false;
    }

    std::unique_ptr<OutputFile> File;
    const wav::Shape            Shape;
    const Container             Layout;
    SF_VIRTUAL_IO               Io = {};
    SNDFILE*                    Sound = nullptr;
    uint64_t                    Position = 0; // libsndfile's place in the file

    // One step's samples, converted for libsndfile.
    std::vector<int32_t> Integers;
    std::vector<float>   Floats;
};

} // namespace

bool SndfileBuilt() { return true; }

std::unique_ptr<AudioOutput> OpenSndfileWriter(const OutputRequest& request, std::unique_ptr<OutputFile> file, std::string* reason)
{
    std::unique_ptr<SndfileWriter> writer(new SndfileWriter(request, std::move(file)));
    if (!writer->Start(reason))
        return nullptr;
    return writer;
}

} // namespace refhost::cli
