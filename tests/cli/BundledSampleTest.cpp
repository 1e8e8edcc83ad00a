// The main job: tessaron-host plays the bundled sample through the plug-in, and what the channel pins
// delivered, read back by libsndfile, equals the source sample for sample up to the block in which
// the status pin rose.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Cli.h"

namespace {

struct Decoded {
    int channels = 0;
    int rate = 0;
    std::vector<short> samples; // interleaved
};

Decoded Decode(const std::string& path)
{
    Decoded d;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return d;
    d.channels = info.channels;
    d.rate = info.samplerate;
    d.samples.resize(size_t(info.frames) * size_t(info.channels));
    sf_readf_short(file, d.samples.data(), info.frames);
    sf_close(file);
    return d;
}

TEST(BundledSample, PlaysBackEqualToTheSourceUpToTheBlockWhereTheStatusRose)
{
    const std::string output = (std::filesystem::temp_directory_path() / "tessaron-sample-out.wav").string();
    std::filesystem::remove(output);
    constexpr int kBlock = 512;

    std::ostringstream out, err;
    const int status = refhost::cli::Run({"play", TESSARON_SAMPLE, "--block", std::to_string(kBlock), "--format", "pcm16",
                                          "-o", output}, out, err);
    ASSERT_EQ(status, 0) << err.str();

    const Decoded source = Decode(TESSARON_SAMPLE);
    const Decoded played = Decode(output);
    ASSERT_EQ(source.channels, 2);
    ASSERT_EQ(played.channels, source.channels);
    EXPECT_EQ(played.rate, source.rate);

    // Without loop the file's last, partial block is dropped: the status rises in the block that
    // met the end, and everything before that block is the source itself.
    const size_t sourceFrames = source.samples.size() / 2;
    const size_t riseBlock = sourceFrames / kBlock + 1; // 1-based: the block whose read met the end
    EXPECT_NE(out.str().find("status rose in block " + std::to_string(riseBlock)), std::string::npos) << out.str();

    const size_t wholeFrames = (riseBlock - 1) * kBlock;
    ASSERT_GE(played.samples.size(), wholeFrames * 2);
    for (size_t i = 0; i < wholeFrames * 2; ++i)
        ASSERT_EQ(played.samples[i], source.samples[i]) << "frame " << i / 2 << " channel " << i % 2;
    std::filesystem::remove(output);
}

} // namespace
