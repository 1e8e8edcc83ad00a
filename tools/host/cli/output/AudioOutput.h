#pragma once

// The command line's audio output: a WAV file written block by block as the samples come, or
// standard output. A file is written under a temporary name in the target's own folder and renamed
// over the target only by Commit, so that a failed, discarded or interrupted output leaves no
// partial or empty file behind and an existing target untouched. Nothing is kept in memory but one
// small buffer: the memory stays flat however long the output.
//
// Threads: one output is used by one thread at a time (Open, Write, Commit, Discard and the
// destructor are not safe against each other). The interrupt handlers (Interrupt.h) may run at any
// moment on any thread: they only remove the temporary file, which Write then goes on filling
// unnamed until the render loop sees InterruptRequested() and discards the output.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace refhost::cli {

// How the samples are stored.
enum class Encoding { Pcm16, Pcm24, Pcm32, Float, Double };

// "pcm16", "pcm24", "pcm32", "float", "double".
const char* EncodingName(Encoding encoding);
// The encoding of one of those names; false for any other text.
bool ParseEncoding(const std::string& name, Encoding* encoding);
// The encodings this build writes, in the order above (every build writes all five).
std::vector<Encoding> OfferedEncodings();
// Bytes of one stored sample: 2, 3, 4, 4, 8.
int EncodingBytes(Encoding encoding);

// The container around the samples. An output file's follows its extension (ContainerOfPath).
enum class Container { Wav, Rf64, W64, Aiff, Caf, Flac };

// "WAV", "RF64", "W64", "AIFF", "CAF", "FLAC".
const char* ContainerName(Container container);
// The container an output named `path` gets by its extension, compared without regard to case:
// .wav (and a name without an extension), .rf64, .w64, .aif/.aiff, .caf, .flac. False with a
// one-line reason naming the path and what this build writes, for any other extension or one this
// build cannot write (the win32 build writes WAV and RF64).
bool ContainerOfPath(const std::string& path, Container* container, std::string* reason);
// Whether `container` holds samples of `encoding` (FLAC: 16 and 24 bits); false with the reason.
bool ContainerTakes(Container container, Encoding encoding, std::string* reason);

// The most channels an output takes; the plug-in plays at most 8.
constexpr int kMaxOutputChannels = 64;

struct OutputRequest {
    std::string Path;                          // "-" = standard output
    int         Channels = 1;                  // 1 .. kMaxOutputChannels
    uint32_t    Rate = 44100;                  // frames per second, at least 1
    Encoding    SampleEncoding = Encoding::Pcm16;
    Container   FileContainer = Container::Wav; // standard output is always WAV
    // The frames that will be written, when that is known before the first: standard output then
    // gets a header with the exact sizes instead of the streaming one, and its Commit fails unless
    // exactly these were written. -1 = not known.
    int64_t     ExpectedFrames = -1;
};

// Who writes the WAV bytes. libsndfile natively; the writer of our own on win32, where libsndfile
// is not available, and for standard output everywhere, as libsndfile does not write WAV to a pipe.
// Both lay out a file the same way: the same chunks and samples byte for byte, but that libsndfile
// adds a padding chunk to float files of more than three channels (the room of its peak chunk).
enum class OutputBackend { Default, Sndfile, OwnWriter };
bool OutputBackendAvailable(OutputBackend backend);

class AudioOutput {
public:
    // Checks the target and opens it before anything is played: an existing target that is not a
    // regular file, or that the user may not write, is refused, a symbolic link is followed to the
    // file it names, and the temporary file is created (standard output gets its header at once).
    // Null with a one-line reason that names the path, fit to print as it is.
    static std::unique_ptr<AudioOutput> Open(const OutputRequest& request, std::string* reason);
    static std::unique_ptr<AudioOutput> Open(OutputBackend backend, const OutputRequest& request, std::string* reason);
    // An output that writes nothing: it counts the frames and the samples its encoding would clamp.
    static std::unique_ptr<AudioOutput> OpenNull(const OutputRequest& request);

    // Discards the output unless Commit succeeded.
    virtual ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Appends `frames` interleaved frames at full scale +-1.0. Integer encodings round v * 2^(bits-1)
    // to the nearest value of their own width (ties to even) and clamp it, so a 16-bit sample
    // s / 32768 is stored as exactly s in every integer encoding; every sample clamped, and every
    // NaN (stored as 0), is counted in Clipped(). Float and double never clip: doubles are stored as
    // they are, floats as the nearest float (an infinity beyond the float range). False with the
    // system's reason when the write fails; the output then refuses every further write and its
    // Commit fails, and the first reason is the one kept.
    virtual bool Write(const double* interleaved, size_t frames, std::string* reason) = 0;

    // Finishes the header with the sizes (RF64 once the file passes 4 GiB) and renames the temporary
    // file over the target. False with a reason, and nothing left behind, when that fails.
    virtual bool Commit(std::string* reason) = 0;

    // Removes everything it wrote. Standard output cannot take back what it sent: there Discard only
    // stops, leaving the sizes of the streamed header as they are.
    virtual void Discard() = 0;

    // The samples clamped so far, and the frames taken.
    uint64_t Clipped() const { return ClippedSamples; }
    uint64_t Frames() const { return FramesWritten; }

    // The file that Commit makes: the path given, or the file a symbolic link named; "-" for
    // standard output.
    const std::string& Target() const { return TargetPath; }

protected:
    AudioOutput() = default;

    // Kept by the backends as they write.
    uint64_t    ClippedSamples = 0;
    uint64_t    FramesWritten = 0;
    std::string TargetPath;
};

} // namespace refhost::cli
