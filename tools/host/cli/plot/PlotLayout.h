#pragma once

// Where the parts of a render's picture lie, in pixels from the top left: the title, the strip
// that labels the events, one lane per channel (its waveform, and under it the plug-in's levels
// when there are any), the time axis and the notes under it. Shared by the drawing and by the
// tests that look at its pixels.

#include <algorithm>
#include <cstdint>

namespace refhost::cli {

struct PlotLayout {
    static constexpr int kWidth = 1600;
    static constexpr int kLeft = 84;        // channel names and scales
    static constexpr int kRight = 28;
    static constexpr int kTitleHeight = 46;
    static constexpr int kEventStripHeight = 40;
    static constexpr int kWaveHeight = 124;
    static constexpr int kLevelGap = 8;     // between a waveform and its levels, for their scales
    static constexpr int kLevelHeight = 52;
    static constexpr int kLaneGap = 16;
    static constexpr int kAxisHeight = 34;
    static constexpr int kNotesHeight = 30;

    int      Channels = 1;
    bool     Levels = false;
    uint64_t Frames = 0;

    int PlotLeft() const { return kLeft; }
    int PlotWidth() const { return kWidth - kLeft - kRight; }
    int PlotRight() const { return PlotLeft() + PlotWidth(); }
    int EventStripTop() const { return kTitleHeight; }
    int LanesTop() const { return kTitleHeight + kEventStripHeight; }
    int ChannelHeight() const { return kWaveHeight + (Levels ? kLevelGap + kLevelHeight : 0) + kLaneGap; }
    int WaveTop(int channel) const { return LanesTop() + channel * ChannelHeight(); }
    int LevelTop(int channel) const { return WaveTop(channel) + kWaveHeight + kLevelGap; }
    int LanesBottom() const { return LanesTop() + Channels * ChannelHeight() - kLaneGap; }
    int Height() const { return LanesBottom() + kAxisHeight + kNotesHeight; }

    // The left edge of a frame on the time axis (an empty recording is one frame long).
    double XOfFrame(uint64_t frame) const
    {
        const double length = double(std::max<uint64_t>(Frames, 1));
        return PlotLeft() + double(PlotWidth()) * double(std::min(frame, std::max<uint64_t>(Frames, 1))) / length;
    }
};

} // namespace refhost::cli
