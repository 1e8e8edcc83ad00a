#pragma once

// The few ways the picture puts paint and text on its surface: fills, crisp hairlines, labels in
// one sans-serif face, and text made safe for cairo (which takes UTF-8 only, while a file name in
// a title may be any bytes).

#include <cairo.h>

#include <string>

#include "PlotPalette.h"

namespace refhost::cli {

void Use(cairo_t* cr, palette::Rgb colour, double alpha = 1.0);
void Fill(cairo_t* cr, double x, double y, double w, double h, palette::Rgb colour, double alpha = 1.0);
// A horizontal or vertical line on pixel centres, so that it stays one crisp pixel wide.
void HairLine(cairo_t* cr, double x0, double y0, double x1, double y1, palette::Rgb colour);

void Font(cairo_t* cr, double size, bool bold = false);
double TextWidth(cairo_t* cr, const std::string& text);
// `align` 0 puts the text's start at x, 1 its end, 0.5 its middle; y is the baseline. `text` must
// be UTF-8 (ValidUtf8).
void Text(cairo_t* cr, double x, double y, const std::string& text, palette::Rgb colour, double align = 0.0);

// `text` with every byte that is not part of a well-formed UTF-8 sequence replaced by '?'.
std::string ValidUtf8(const std::string& text);
// UTF-8 `text`, cut at a character and ended with "..." where it is wider than `width`.
std::string Elided(cairo_t* cr, const std::string& text, double width);

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace refhost::cli
