#pragma once

// The recording read back one pixel column at a time: every bucket that overlaps the column's
// frames counts, so a column never loses a peak that fell into it.

#include <cstdint>

#include "PlotRecorder.h"

namespace refhost::cli {

struct ColumnSummary {
    bool   Any = false;        // recorded frames fall into the column
    double Min = 0.0;
    double Max = 0.0;
    double Rms = 0.0;
    bool   HasLevel = false;   // a block with the plug-in's levels overlaps it
    double LevelLow = 0.0;
    double LevelHigh = 0.0;
};

// Column `column` of `columns` spread over the whole recording, for one channel.
ColumnSummary SummarizeColumn(const PlotRecorder& recorder, int channel, int column, int columns);

} // namespace refhost::cli
