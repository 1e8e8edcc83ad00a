/*
 * Builds the contents of the fixed sample files from a repeatable word sequence and installs them
 * when a fuzz process starts. PrepareScratch makes the shared directories, sweeps those of dead
 * processes, creates its own and only then stages and renames each file. ScratchSampleBytes picks
 * the encoding from the file's kind: nothing, bare samples, or a WAV assembled chunk by chunk
 * around them. A directory or file that cannot be made ends the process through Fail.
 */
#include "Scratch.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/WavBuilder.h"

namespace fuzzsupport {

namespace {

// ProcessDirectory puts the process id after this prefix and RemoveLeftovers parses it from there,
// so both must use the same one.
constexpr char kProcessDirectoryPrefix[] = "run-";

using testsupport::Bytes;
using testsupport::Put16;
using testsupport::Put32;

// The same samples on every run: a fixed sequence, different for each channel.
uint32_t SampleWord(uint32_t index)
{
    uint32_t x = index * 2654435761u + 0x9E3779B9u;
    x ^= x >> 15;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    return x;
}

Bytes Samples(const ScratchFile& file, bool floating)
{
    Bytes out;
    // Channels are interleaved: with two of them, index 7 is frame 3 of channel 1, counting from
    // 0.
    const uint32_t samples = uint32_t(file.Channels) * uint32_t(file.Frames);
    for (uint32_t i = 0; i < samples; ++i) {
        const uint32_t word = SampleWord(i);
        if (floating && file.SampleBytes == 4) {
            // Within the range the integer pins hold, with some values beyond 16 bits.
            const float value = float(int32_t(word) >> 14) / 4.0f;
            uint32_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            Put32(out, bits);
        } else if (floating && file.SampleBytes == 8) {
            // The shift leaves 20 signed bits, so values run from -65536 to 65535.875 in steps of
            // 0.125.
            const double value = double(int32_t(word) >> 12) / 8.0;
            uint64_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            Put32(out, uint32_t(bits));
            Put32(out, uint32_t(bits >> 32));
        } else {
            // Low byte first, keeping the lowest SampleBytes bytes: 0x12345678 at three bytes
            // becomes 78 56 34.
            for (int b = 0; b < file.SampleBytes; ++b)
                out.push_back(uint8_t(word >> (8 * b)));
        }
    }
    return out;
}

bool EndsWith(const char* text, const char* end)
{
    const size_t n = std::strlen(text), m = std::strlen(end);
    // The length test comes first because n - m would wrap for a text shorter than the ending.
    return n >= m && std::strcmp(text + n - m, end) == 0;
}

Bytes WavBytes(const ScratchFile& file)
{
    using testsupport::Chunk;
    // The header's width follows from Kind, but Samples writes SampleBytes per sample; the two
    // describe the same data only if Wav8Bit entries have 1 and the other WAV kinds 2.
    const uint16_t bits = file.Kind == SampleKind::Wav8Bit ? 8 : 16;
    const uint16_t channels = uint16_t(file.Channels);
    std::vector<Bytes> chunks;
    if (file.Kind == SampleKind::WavExtensible) {
        Bytes format = testsupport::FormatBody(channels, 8000, bits, 0xFFFE);
        Put16(format, 22);   // extension size
        Put16(format, bits); // valid bits
        // One bit per channel from the lowest up: 2 channels give 3, 6 give 0x3F, and more than 8
        // give an empty mask.
        Put32(format, channels <= 8 ? (1u << channels) - 1 : 0);
        static const uint8_t kPcmFormat[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        format.insert(format.end(), kPcmFormat, kPcmFormat + 16);
        chunks.push_back(Chunk("fmt ", format));
        Bytes frames;
        Put32(frames, uint32_t(file.Frames));
        chunks.push_back(Chunk("fact", frames));
    } else {
        chunks.push_back(Chunk("fmt ", testsupport::FormatBody(channels, 8000, bits)));
    }
    // Written the way the reader walks: without the pad byte a RIFF writer would add.
    if (file.Kind == SampleKind::WavOddChunk)
        chunks.push_back(Chunk("note", {'o', 'd', 'd'}));
    chunks.push_back(Chunk("data", Samples(file, false)));
    if (file.Kind == SampleKind::WavListAfter) {
        static const char kInfo[] = "INFOISFT\x06\0\0\0fuzz\0\0";
        chunks.push_back(Chunk("LIST", Bytes(kInfo, kInfo + sizeof kInfo - 1)));
    }
    return testsupport::Riff(chunks);
}

// Removes one directory of a process that is gone, and the files in it.
void RemoveDirectory(const std::string& path)
{
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                unlink((path + "/" + entry->d_name).c_str());
        }
        closedir(dir);
    }
    // Succeeds only on an empty directory; a subdirectory survives the unlink above and keeps its
    // parent, and neither failure is reported.
    rmdir(path.c_str());
}

void RemoveLeftovers()
{
    DIR* dir = opendir(kScratchRoot);
    if (!dir)
        return;
    const size_t prefix = std::strlen(kProcessDirectoryPrefix);
    std::vector<std::string> gone;
    while (dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, kProcessDirectoryPrefix, prefix) != 0)
            continue;
        const long pid = std::strtol(entry->d_name + prefix, nullptr, 10);
        // Signal 0 only probes for the process. Only ESRCH proves it gone; EPERM means it lives
        // under another user. A name without a number parses as 0 and is skipped, since kill would
        // take 0 as the caller's own process group.
        if (pid > 0 && kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            gone.push_back(std::string(kScratchRoot) + "/" + entry->d_name);
    }
    closedir(dir);
    for (const std::string& path : gone)
        RemoveDirectory(path);
}

void RemoveProcessDirectory()
{
    RemoveDirectory(ProcessDirectory());
}

bool MakeDirectory(const char* path)
{
    return mkdir(path, 0755) == 0 || errno == EEXIST;
}

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "fuzz scratch: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(2);
}

} // namespace

std::vector<uint8_t> ScratchSampleBytes(const ScratchFile& file)
{
    switch (file.Kind) {
    case SampleKind::Empty:
        return {};
    case SampleKind::Raw:
        return Samples(file, EndsWith(file.Name, ".f32") || EndsWith(file.Name, ".f64") || EndsWith(file.Name, ".flt")
                                 || EndsWith(file.Name, ".dat"));
    default:
        return WavBytes(file);
    }
}

std::string ScratchPath(const char* name)
{
    return std::string(kScratchFiles) + "/" + name;
}

const std::string& ProcessDirectory()
{
    static const std::string path = std::string(kScratchRoot) + "/" + kProcessDirectoryPrefix + std::to_string(getpid());
    return path;
}

bool WriteScratchFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose runs first so that the file is closed even after a short write; it can also fail
    // itself when flushing buffered bytes.
    return std::fclose(out) == 0 && written;
}

void PrepareScratch()
{
    if (!MakeDirectory(kScratchRoot) || !MakeDirectory(kScratchFiles))
        Fail(std::string("cannot create ") + kScratchFiles);
    RemoveLeftovers();
    if (!MakeDirectory(ProcessDirectory().c_str()))
        Fail("cannot create " + ProcessDirectory());
    // Registered after ProcessDirectory has built its static string, so the handler runs before
    // that string is destroyed. Fail's exit runs it too, but abort does not; a later start's
    // RemoveLeftovers then clears the directory.
    std::atexit(RemoveProcessDirectory);

    for (const ScratchFile& file : kScratchFileList) {
        const std::string staged = ProcessDirectory() + "/" + file.Name;
        if (!WriteScratchFile(staged, ScratchSampleBytes(file)) || rename(staged.c_str(), ScratchPath(file.Name).c_str()) != 0)
            Fail("cannot write " + ScratchPath(file.Name));
    }
}

} // namespace fuzzsupport
