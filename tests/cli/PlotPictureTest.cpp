// The picture --plot writes, read back with cairo's PNG reader: a known render (loud first half,
// silence after, a status rise and a loop point in the silence) must show ink exactly where the
// signal was loud and hold the event colours in the columns of the events. A path that cannot be
// written gives a reason and leaves nothing behind.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "PlotLayout.h"
#include "PlotPalette.h"
#include "PlotRecorder.h"
#include "support/ScratchDir.h"

namespace {

using refhost::cli::PlotLayout;
using refhost::cli::PlotRecorder;
namespace palette = refhost::cli::palette;

constexpr int kChannels = 2;
constexpr uint32_t kRate = 1000;
constexpr size_t kFrames = 10000;
constexpr size_t kBlock = 100;
constexpr size_t kLoudFrames = 5000;
constexpr uint64_t kRiseBlock = 76; // frames 7500 to 7599
constexpr uint64_t kLoopFrame = 6000;
constexpr double kPi = 3.14159265358979323846;

// A picture read back from its file.
class Picture {
public:
    explicit Picture(const std::string& path) : Surface(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Picture() { cairo_surface_destroy(Surface); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool Ok() const { return cairo_surface_status(Surface) == CAIRO_STATUS_SUCCESS; }
    int Width() const { return cairo_image_surface_get_width(Surface); }
    int Height() const { return cairo_image_surface_get_height(Surface); }
    palette::Rgb At(int x, int y) const
    {
        const unsigned char* row = cairo_image_surface_get_data(Surface) + size_t(y) * size_t(cairo_image_surface_get_stride(Surface));
        uint32_t pixel;
        std::memcpy(&pixel, row + size_t(x) * 4, 4);
        return {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)};
    }

private:
    cairo_surface_t* Surface;
};

bool Near(palette::Rgb a, palette::Rgb b, int tolerance = 24)
{
    return std::abs(a.R - b.R) <= tolerance && std::abs(a.G - b.G) <= tolerance && std::abs(a.B - b.B) <= tolerance;
}
// The waveform's ink: its envelope or the RMS inside it.
bool IsInk(palette::Rgb p) { return Near(p, palette::kEnvelope) || Near(p, palette::kRms); }
// The status band over anything in the lanes is warm: red well above blue.
bool IsStatusBand(palette::Rgb p) { return p.R >= p.G && p.R > p.B + 50; }
bool IsLoop(palette::Rgb p) { return p.R > p.G + 25 && p.B > p.G + 50; }

// Two channels: a sine of 0.8 and a square of 0.5 for the first half, then silence; the plug-in's
// levels for every block; the status pin rising in block 76 and the file starting again at frame 6000.
PlotRecorder KnownRender()
{
    PlotRecorder recorder(kChannels, kRate);
    std::vector<double> block(kBlock * kChannels);
    for (size_t start = 0; start < kFrames; start += kBlock) {
        for (size_t j = 0; j < kBlock; ++j) {
            const size_t frame = start + j;
            const bool loud = frame < kLoudFrames;
            block[j * 2] = loud ? 0.8 * std::sin(2.0 * kPi * double(frame) / 50.0) : 0.0;
            block[j * 2 + 1] = loud ? ((frame / 10) % 2 ? 0.5 : -0.5) : 0.0;
        }
        const double loudLevels[] = {-3.0, -6.0};
        const double silentLevels[] = {-INFINITY, -INFINITY};
        const uint64_t number = start / kBlock + 1;
        recorder.AddBlock(block.data(), kBlock, number == kRiseBlock, start < kLoudFrames ? loudLevels : silentLevels);
        if (start + kBlock == kLoopFrame)
            recorder.MarkLoop(kLoopFrame);
    }
    return recorder;
}

PlotLayout LayoutOf(const PlotRecorder& recorder)
{
    PlotLayout layout;
    layout.Channels = recorder.Channels();
    layout.Levels = recorder.HasLevels();
    layout.Frames = recorder.Frames();
    return layout;
}

TEST(PlotPicture, ShowsTheSignalWhereItWasLoudAndTheEventsInTheirColours)
{
    const PlotRecorder recorder = KnownRender();
    const std::string path = testsupport::RunningTestDir() + "render.png";
    std::string reason;
    ASSERT_TRUE(recorder.WritePng(path, "known.wav, block 100, Play Buffer", &reason)) << reason;

    const Picture picture(path);
    ASSERT_TRUE(picture.Ok());
    const PlotLayout layout = LayoutOf(recorder);
    ASSERT_TRUE(layout.Levels);
    ASSERT_EQ(picture.Width(), PlotLayout::kWidth);
    ASSERT_EQ(picture.Height(), layout.Height());

    const int riseX0 = int(std::floor(layout.XOfFrame((kRiseBlock - 1) * kBlock)));
    const int riseX1 = int(std::ceil(layout.XOfFrame(kRiseBlock * kBlock)));
    const int loopX = int(std::round(layout.XOfFrame(kLoopFrame)));
    auto isEventColumn = [&](int x) { return (x >= riseX0 - 1 && x <= riseX1) || (x >= loopX - 2 && x <= loopX + 1); };

    // Ink in every column of the loud half, none anywhere in the silent half, in every channel.
    const int loudFrom = int(std::ceil(layout.XOfFrame(100)));
    const int loudTo = int(std::floor(layout.XOfFrame(kLoudFrames - 100)));
    const int silentFrom = int(std::ceil(layout.XOfFrame(kLoudFrames + 100)));
    const int silentTo = layout.PlotRight();
    for (int channel = 0; channel < kChannels; ++channel) {
        SCOPED_TRACE(testing::Message() << "channel " << channel + 1);
        const int top = layout.WaveTop(channel);
        const int bottom = top + PlotLayout::kWaveHeight;
        int inkless = 0;
        for (int x = loudFrom; x < loudTo; ++x) {
            bool ink = false;
            for (int y = top; y < bottom && !ink; ++y)
                ink = IsInk(picture.At(x, y));
            inkless += ink ? 0 : 1;
        }
        EXPECT_EQ(inkless, 0) << "columns without ink in the loud half";
        int stray = 0;
        for (int x = silentFrom; x < silentTo; ++x)
            for (int y = top; y < bottom; ++y)
                stray += IsInk(picture.At(x, y)) ? 1 : 0;
        EXPECT_EQ(stray, 0) << "ink in the silent half";

        // The plug-in's levels: their line runs through every column of the loud half.
        int lineless = 0;
        for (int x = loudFrom; x < loudTo; ++x) {
            bool line = false;
            for (int y = layout.LevelTop(channel); y < layout.LevelTop(channel) + PlotLayout::kLevelHeight && !line; ++y)
                line = Near(picture.At(x, y), palette::kLevelLine, 30);
            lineless += line ? 0 : 1;
        }
        EXPECT_EQ(lineless, 0) << "columns without the level line";
    }

    // The status band: solid in the event strip, warm through every lane, over the whole block.
    for (int x = riseX0 + 1; x < riseX1 - 1; ++x) {
        EXPECT_TRUE(Near(picture.At(x, layout.LanesTop() - 3), palette::kStatus, 2)) << "strip, column " << x;
        int cold = 0;
        for (int y = layout.LanesTop(); y < layout.LanesBottom(); ++y)
            cold += IsStatusBand(picture.At(x, y)) ? 0 : 1;
        EXPECT_EQ(cold, 0) << "column " << x;
    }
    // The loop line: dashed, so most of the rows of its two columns are violet.
    for (int x : {loopX - 1, loopX}) {
        int violet = 0;
        for (int y = layout.LanesTop(); y < layout.LanesBottom(); ++y)
            violet += IsLoop(picture.At(x, y)) ? 1 : 0;
        EXPECT_GT(violet, (layout.LanesBottom() - layout.LanesTop()) / 2) << "column " << x;
    }
    // And neither colour anywhere else in the lanes.
    int elsewhere = 0;
    for (int x = layout.PlotLeft(); x < layout.PlotRight(); ++x) {
        if (isEventColumn(x))
            continue;
        for (int y = layout.LanesTop(); y < layout.LanesBottom(); ++y) {
            const palette::Rgb p = picture.At(x, y);
            elsewhere += IsStatusBand(p) || IsLoop(p) ? 1 : 0;
        }
    }
    EXPECT_EQ(elsewhere, 0);
}

TEST(PlotPicture, AnEmptyRecordingUnderATitleThatIsNotUtf8StillGivesItsLanes)
{
    const PlotRecorder recorder(3, 44100);
    const std::string path = testsupport::RunningTestDir() + "empty.png";
    std::string reason;
    // A file name is any bytes; cairo takes only UTF-8.
    ASSERT_TRUE(recorder.WritePng(path, "caf\xe9 \xff\xfe.wav, \xe2\x82 nothing played", &reason)) << reason;
    const Picture picture(path);
    ASSERT_TRUE(picture.Ok());
    EXPECT_EQ(picture.Height(), LayoutOf(recorder).Height());
    EXPECT_TRUE(Near(picture.At(PlotLayout::kLeft + 10, LayoutOf(recorder).WaveTop(2) + 3), palette::kLane, 0));
}

TEST(PlotPicture, APathThatCannotBeWrittenGivesAReasonAndLeavesNothing)
{
    const std::string dir = testsupport::RunningTestDir();
    std::filesystem::create_directory(dir + "folder");
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"a missing folder", dir + "no/such/folder/plot.png"},
        {"a folder in the way", dir + "folder"},
    };
    const PlotRecorder recorder = KnownRender();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string reason;
        EXPECT_FALSE(recorder.WritePng(c.path, "title", &reason));
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(reason.find('\n'), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(c.path + ".partial"));
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir + "folder"));
}

} // namespace
