// The main job: tessaron-host plays the bundled sample through the plug-in, and what the channel pins
// delivered, read back by libsndfile, equals the source sample for sample up to the block in which
// the status pin rose.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Cli.h"
#include "SndfileDecode.h"
#include "support/ScratchDir.h"

namespace {

using clitest::Decoded;
using clitest::DecodeWithSndfile;

TEST(BundledSample, PlaysBackEqualToTheSourceUpToTheBlockWhereTheStatusRose)
{
    const std::string output = testsupport::RunningTestDir() + "sample-out.wav";
    constexpr int kBlock = 512;

    std::ostringstream out, err;
    const int status = refhost::cli::Run({"play", TESSARON_SAMPLE, "--block", std::to_string(kBlock), "--format", "pcm16",
                                          "-o", output}, out, err);
    ASSERT_EQ(status, 0) << err.str();

    const Decoded source = DecodeWithSndfile(TESSARON_SAMPLE, 1.0);
    const Decoded played = DecodeWithSndfile(output, 1.0);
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
}

} // namespace
