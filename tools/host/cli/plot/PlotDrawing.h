#pragma once

// Draws a render's picture with cairo: the title, one lane per channel with its waveform (and the
// plug-in's levels under it when there are any), the blocks in which the status pin rose, the loop
// points, the time axis and a legend.

#include <cairo.h>

#include <string>

#include "PlotLayout.h"
#include "PlotRecorder.h"

namespace refhost::cli {

// Draws the whole picture into `cr`, whose surface is layout.kWidth x layout.Height() pixels.
void DrawPlot(cairo_t* cr, const PlotRecorder& recorder, const PlotLayout& layout, const std::string& title);

} // namespace refhost::cli
