// Arbitrary bytes as a WAV file: the header walk must end (libFuzzer reports a hang), read
// nothing outside the file, and either refuse the file or describe data that starts inside it;
// the reads that follow must keep to the end-of-data rule.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "stream/WavClass.h"
#include "support/Scratch.h"

namespace {

// In this process's own scratch directory, which goes at exit.
const std::string& InputPath()
{
    static const std::string path = fuzzsupport::ProcessDirectory() + "/input.wav";
    return path;
}

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::PrepareScratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* out = std::fopen(InputPath().c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    WavClass reader;
    WavInfo info;
    if (reader.Open(InputPath().c_str(), info) != 0) {
        Check(!reader.IsOpen && !reader.File.IsOpen(), "a refused file stays open");
        return 0;
    }
    Check(info.BitsPerSample == 16 && reader.BytesPerSample == 2, "an open file is not 16-bit");
    Check(uint64_t(info.DataOffset) <= size, "the data starts beyond the end of the file");
    Check(info.DataOffset >= 28, "the data header lies inside the RIFF header");

    // Reads of sizes taken from the input's last byte, through the end and a rewind; the second
    // pass takes the blocks the file's buffer holds whole straight from it where it can.
    const uint32_t samples = 1 + (size ? data[size - 1] : 0);
    std::vector<int16_t> buffer(samples);
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t guard = 0; guard <= size / 2 + 2; ++guard) {
            if (pass == 1) {
                const int64_t at = reader.Position();
                if (const uint8_t* taken = reader.TakeBlock(samples)) {
                    const uint64_t bytes = uint64_t(samples) * 2;
                    Check(at >= int64_t(info.DataOffset) && uint64_t(at) + bytes <= uint64_t(info.DataOffset) + info.DataSize,
                          "a block taken from beyond the data");
                    Check(uint64_t(at) + bytes <= size && std::memcmp(taken, data + at, size_t(bytes)) == 0,
                          "a taken block is not the file's bytes");
                    Check(reader.Position() == at + int64_t(bytes) && !reader.AtEnd(), "a take moved the file wrongly");
                    continue;
                }
                Check(reader.Position() == at, "a refused take moved the file");
            }
            const int got = reader.ReadBlock(buffer.data(), samples);
            Check(got >= 0 && uint32_t(got) <= samples * 2, "a read delivered more than asked");
            const int64_t into = reader.Position() - int64_t(info.DataOffset);
            if (got > 0) {
                Check(into <= int64_t(info.DataSize), "samples delivered from beyond the data");
            }
            if (reader.AtEnd())
                break;
        }
        Check(reader.Rewind() == 0 && !reader.AtEnd() && reader.Position() == int64_t(info.DataOffset),
              "the rewind did not return to the data");
    }
    reader.Close();
    return 0;
}
