/*
 * Wraps the cairo calls the picture needs and prepares text for them. Use sets the colour that
 * fills, lines and text are painted with, and Font the face and size that TextWidth, Text and
 * Elided work in, so Font has to be called before them. Text from outside goes through ValidUtf8
 * first, since Elided finds its cutting points by the UTF-8 byte patterns.
 */
#include "PlotPaint.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace refhost::cli {

void Use(cairo_t* cr, palette::Rgb colour, double alpha)
{
    cairo_set_source_rgba(cr, colour.R / 255.0, colour.G / 255.0, colour.B / 255.0, alpha);
}

void Fill(cairo_t* cr, double x, double y, double w, double h, palette::Rgb colour, double alpha)
{
    Use(cr, colour, alpha);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

void HairLine(cairo_t* cr, double x0, double y0, double x1, double y1, palette::Rgb colour)
{
    Use(cr, colour);
    cairo_set_line_width(cr, 1.0);
    // A line one pixel wide reaches half a pixel to each side of its path: at 100.5 it fills
    // column 100, at 100 it would blur over two.
    cairo_move_to(cr, std::floor(x0) + 0.5, std::floor(y0) + 0.5);
    cairo_line_to(cr, std::floor(x1) + 0.5, std::floor(y1) + 0.5);
    cairo_stroke(cr);
}

void Font(cairo_t* cr, double size, bool bold)
{
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

double TextWidth(cairo_t* cr, const std::string& text)
{
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    // The advance, not the inked width, so that spaces at the end count as well.
    return extents.x_advance;
}

void Text(cairo_t* cr, double x, double y, const std::string& text, palette::Rgb colour, double align)
{
    Use(cr, colour);
    cairo_move_to(cr, std::round(x - align * TextWidth(cr, text)), std::round(y));
    cairo_show_text(cr, text.c_str());
}

namespace {

// The length of the well-formed UTF-8 sequence at `at`, or 0: no overlong forms, no surrogates,
// nothing above U+10FFFF, and never past the end.
size_t SequenceAt(const std::string& text, size_t at)
{
    const auto byte = [&](size_t i) { return uint8_t(text[i]); };
    const uint8_t lead = byte(at);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After E0 a lower second byte would be an overlong form, and after ED a higher one a
        // surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length is tested first, so the bytes that follow are read only when they exist.
    if (text.size() - at < length || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

} // namespace

std::string ValidUtf8(const std::string& text)
{
    std::string valid;
    valid.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t length = SequenceAt(text, at);
        if (length == 0 || text[at] == '\0') {
            valid += '?';
            ++at;
        } else {
            valid.append(text, at, length);
            at += length;
        }
    }
    return valid;
}

std::string Elided(cairo_t* cr, const std::string& text, double width)
{
    if (TextWidth(cr, text) <= width)
        return text;
    std::string cut = text;
    // Drops one character per round. If nothing fits, "..." is returned alone, even where that is
    // wider than the width.
    while (!cut.empty()) {
        // Back to the start of the last character: continuation bytes are 10xxxxxx.
        size_t end = cut.size() - 1;
        while (end > 0 && (uint8_t(cut[end]) & 0xC0) == 0x80)
            --end;
        cut.erase(end);
        if (TextWidth(cr, cut + "...") <= width)
            break;
    }
    return cut + "...";
}

std::string Format(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    // Cuts the result at 255 characters and still terminates it, so longer text is shortened.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

} // namespace refhost::cli
