// A round trip past 4 GiB, through the executable: render writes RF64, and a render of that file
// through the plug-in gives the same samples back (but the last, partial block it drops without
// loop). About 9 GB of disk and a minute or two: labelled "large", run by CI apart from the suite.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HostRun.h"
#include "OutputReadBack.h"
#include "support/ScratchDir.h"
#include "support/WavBuilder.h"

namespace {

constexpr uint64_t kFourGiB = uint64_t(1) << 32;

// Where the samples of a WAV or RF64 file lie, from its first bytes.
struct DataRange {
    bool Rf64 = false;
    uint64_t Offset = 0, Bytes = 0;
};

DataRange RangeOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> head(4096);
    in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
    head.resize(size_t(in.gcount()));
    const outputtest::WavFile file = outputtest::ParseWav(head);
    return {file.Rf64, file.DataOffset, file.Rf64 ? file.Ds64DataSize : file.DataBytes};
}

TEST(LargeRoundTrip, RenderToRf64BeyondFourGiBAndBackGivesTheSameSamples)
{
    testsupport::ScratchDir dir;
    const std::filesystem::space_info space = std::filesystem::space(dir.Path());
    if (space.available < uint64_t(10) << 30)
        GTEST_SKIP() << "needs 10 GB of free disk in " << dir.Path() << ", has " << (space.available >> 20) << " MiB";

    // Thirty seconds of stereo at 48 kHz that never repeats within itself.
    constexpr uint32_t kRate = 48000;
    std::vector<int16_t> samples(size_t(kRate) * 30 * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t((i * 2654435761u) >> 16);
    const std::string source = dir.File("source.wav"), big = dir.File("big.wav"), back = dir.File("back.wav");
    testsupport::WriteBytes(source, testsupport::SimpleWav(2, kRate, samples));

    // 22500 s of 4-byte frames: 4.32 GB of samples.
    const clitest::HostRun there = clitest::RunHost({"-q", "render", source, "--loop-seconds", "22500", "--block", "4096", "-o", big}, 3600);
    ASSERT_EQ(there.Status, 0) << there.Text;
    const DataRange first = RangeOf(big);
    ASSERT_TRUE(first.Rf64);
    ASSERT_EQ(first.Bytes, uint64_t(22500) * kRate * 4);
    ASSERT_GT(first.Offset + first.Bytes, kFourGiB);

    const clitest::HostRun again = clitest::RunHost({"-q", "render", big, "--block", "4096", "-o", back}, 3600);
    ASSERT_EQ(again.Status, 0) << again.Text;
    const DataRange second = RangeOf(back);
    ASSERT_TRUE(second.Rf64);
    const uint64_t frames = first.Bytes / 4;
    EXPECT_EQ(second.Bytes, frames / 4096 * 4096 * 4) << "all but the last, partial block";

    // Compared as they stream, a MiB at a time.
    std::ifstream a(big, std::ios::binary), b(back, std::ios::binary);
    a.seekg(std::streamoff(first.Offset));
    b.seekg(std::streamoff(second.Offset));
    std::vector<char> x(1 << 20), y(1 << 20);
    for (uint64_t done = 0; done < second.Bytes;) {
        const size_t n = size_t(std::min<uint64_t>(x.size(), second.Bytes - done));
        a.read(x.data(), std::streamsize(n));
        b.read(y.data(), std::streamsize(n));
        ASSERT_TRUE(a.good() && b.good()) << "at byte " << done;
        ASSERT_EQ(std::memcmp(x.data(), y.data(), n), 0) << "a sample differs within the MiB at data byte " << done;
        done += n;
    }
    a.close();
    b.close();
    std::filesystem::remove(big);
    std::filesystem::remove(back);
}

} // namespace
