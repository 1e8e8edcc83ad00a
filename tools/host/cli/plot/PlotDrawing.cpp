/*
 * Paints the picture in layers, each over the one before: page, title, lanes with their grid,
 * signal, events, notes. The dB axis and the time ticks are worked out once for the whole
 * recording, so that the channels share their scales. Each channel is then reduced to one summary
 * per pixel column, which the waveform and the level pass both read. The steps are tied together
 * by the state of the cairo context: colour, font and line width stay in force until they are set
 * again, so text has to be measured while its own font is selected.
 */
#include "PlotDrawing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "PlotColumns.h"
#include "PlotPaint.h"
#include "PlotPalette.h"

namespace refhost::cli {

namespace {

using palette::Rgb;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The waveform keeps a few pixels off its lane's edges, so that full scale is still seen as a line.
constexpr double kWaveInset = 5.0;
constexpr double kLevelInset = 4.0;

// A step of 1, 2 or 5 times a power of ten that cuts `span` into at most `most` parts.
double NiceStep(double span, int most)
{
    // The span must be above zero because its logarithm is taken; TicksFor sees to that. For 30 s
    // in 12 parts raw is 2.5 and magnitude 1, so 1 and 2 are too small and 5 is returned.
    const double raw = span / most;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * magnitude >= raw)
            return m * magnitude;
    // Reached when raw is more than 5 times the magnitude: 100 s in 12 parts gives 8.33, and the
    // step becomes 10.
    return 10.0 * magnitude;
}

// Just enough decimals to write a step of 1, 2 or 5 times a power of ten: 0.5 gives 0.301 and so
// one, 0.02 gives 1.699 and so two. The 1e-9 absorbs rounding in the logarithm, which could
// otherwise turn 0.01 into three.
int DecimalsFor(double step) { return step >= 1.0 ? 0 : int(std::ceil(-std::log10(step) - 1e-9)); }

// ---- the frame: title, lanes, scales, time axis ----

struct TimeTicks {
    double Step = 1.0;
    double Seconds = 0.0;
    int    Decimals = 0;
};

TimeTicks TicksFor(const PlotRecorder& recorder)
{
    TimeTicks ticks;
    ticks.Seconds = double(recorder.Frames()) / recorder.Rate();
    // An empty recording would put zero into the logarithm. Its step of 1 s only serves the single
    // label at 0 s.
    ticks.Step = ticks.Seconds > 0.0 ? NiceStep(ticks.Seconds, 12) : 1.0;
    ticks.Decimals = DecimalsFor(ticks.Step);
    return ticks;
}

double XOfSeconds(const PlotLayout& layout, const PlotRecorder& recorder, double seconds)
{
    // An empty recording counts as one frame, as in PlotLayout::XOfFrame, so that the frame count
    // cannot make the divisor zero.
    const double total = double(std::max<uint64_t>(recorder.Frames(), 1)) / recorder.Rate();
    return layout.PlotLeft() + layout.PlotWidth() * seconds / total;
}

void DrawTitle(cairo_t* cr, const PlotRecorder& recorder, const PlotLayout& layout, const std::string& title)
{
    Font(cr, 12.0);
    const double seconds = double(recorder.Frames()) / recorder.Rate();
    const std::string shape = Format("%d %s, %u Hz, %.2f s in %llu blocks", recorder.Channels(),
                                     recorder.Channels() == 1 ? "channel" : "channels", recorder.Rate(), seconds,
                                     static_cast<unsigned long long>(recorder.Blocks()));
    // Measured and drawn before the larger bold font is selected, because TextWidth measures in
    // whatever font the context holds.
    const double shapeWidth = TextWidth(cr, shape);
    Text(cr, layout.kWidth - layout.kRight, 28, shape, palette::kQuietText, 1.0);
    Font(cr, 15.0, true);
    // What remains for the title after its left margin of 16 pixels and a gap of 32 before the
    // shape text.
    const double room = layout.kWidth - layout.kRight - shapeWidth - 32.0 - 16.0;
    // Cleaned before it is measured and cut: invalid UTF-8 puts a cairo context into an error
    // state in which later drawing has no effect.
    Text(cr, 16, 28, Elided(cr, ValidUtf8(title), room), palette::kText);
}

// The dB axis the level lanes share: from 0 dB (or the loudest level above it) down to -96 dB,
// or lower when the plug-in reported quieter blocks.
struct DbAxis {
    double Top = 0.0;
    double Bottom = -96.0;
};

DbAxis DbAxisFor(const PlotRecorder& recorder)
{
    double loudest = -kInfinity;
    double quietest = kInfinity;
    for (int channel = 0; channel < recorder.Channels(); ++channel) {
        for (size_t b = 0; b < recorder.BucketCount(); ++b) {
            const PlotRecorder::LevelRange& level = recorder.LevelAt(channel, b);
            if (!level.Present)
                continue;
            // A silent block's -inf must not stretch the axis, so only finite levels take part. If
            // there are none, the axis keeps its 0 to -96 dB.
            if (std::isfinite(level.High))
                loudest = std::max(loudest, level.High);
            if (std::isfinite(level.Low))
                quietest = std::min(quietest, level.Low);
        }
    }
    DbAxis axis;
    // Rounded up to a multiple of 12: a loudest level of +3 dB gives a top of 12.
    if (std::isfinite(loudest) && loudest > 0.0)
        axis.Top = std::ceil(loudest / 12.0) * 12.0;
    // Rounded down to a multiple of 24, but at most 240 dB under the top: -100 dB gives -120,
    // while -400 dB under a top of 0 gives -240.
    if (std::isfinite(quietest) && quietest < axis.Bottom)
        axis.Bottom = std::max(axis.Top - 240.0, std::floor(quietest / 24.0) * 24.0);
    return axis;
}

double YOfDb(const PlotLayout& layout, const DbAxis& axis, int channel, double db)
{
    const double top = layout.LevelTop(channel) + kLevelInset;
    const double height = layout.kLevelHeight - 2 * kLevelInset;
    // A NaN would pass through the clamp unchanged, so it is sent to the bottom explicitly; -inf
    // gets there by the clamp.
    const double clamped = std::isnan(db) ? axis.Bottom : std::clamp(db, axis.Bottom, axis.Top);
    // Y grows downwards. The insets leave 44 pixels, so on an axis from 0 to -96 dB a level of -48
    // lies 22 pixels below the top.
    return top + height * (axis.Top - clamped) / (axis.Top - axis.Bottom);
}

double YOfSample(const PlotLayout& layout, int channel, double value)
{
    const double middle = layout.WaveTop(channel) + layout.kWaveHeight / 2.0;
    // 62 pixels less the inset leaves 57: a sample of 0.5 lies 28.5 pixels above the middle, and
    // values beyond full scale are held at 57.
    const double half = layout.kWaveHeight / 2.0 - kWaveInset;
    return middle - half * std::clamp(value, -1.0, 1.0);
}

// The order matters: a lane's fill covers whatever is under it, so the time lines follow once the
// lanes are filled, and the zero lines go over the time lines.
void DrawLanes(cairo_t* cr, const PlotRecorder& recorder, const PlotLayout& layout, const DbAxis& db, const TimeTicks& ticks)
{
    const double left = layout.PlotLeft();
    const double right = layout.PlotRight();
    for (int channel = 0; channel < recorder.Channels(); ++channel) {
        const double top = layout.WaveTop(channel);
        Fill(cr, left, top, layout.PlotWidth(), layout.kWaveHeight, palette::kLane);
        for (double v : {0.5, -0.5})
            HairLine(cr, left, YOfSample(layout, channel, v), right, YOfSample(layout, channel, v), palette::kGrid);
        Font(cr, 13.0, true);
        Text(cr, 12, top + layout.kWaveHeight / 2.0 + 5, Format("ch %d", channel + 1), palette::kText);
        Font(cr, 10.0);
        for (double v : {1.0, 0.0, -1.0})
            Text(cr, left - 6, YOfSample(layout, channel, v) + 4, v > 0 ? "+1" : v < 0 ? "-1" : "0", palette::kQuietText, 1.0);

        if (layout.Levels) {
            const double levelTop = layout.LevelTop(channel);
            Fill(cr, left, levelTop, layout.PlotWidth(), layout.kLevelHeight, palette::kLane);
            const double middle = (db.Top + db.Bottom) / 2.0;
            HairLine(cr, left, YOfDb(layout, db, channel, middle), right, YOfDb(layout, db, channel, middle), palette::kGrid);
            Font(cr, 10.0);
            Text(cr, 12, levelTop + layout.kLevelHeight / 2.0 + 4, "level", palette::kQuietText);
            for (double v : {db.Top, middle, db.Bottom})
                Text(cr, left - 6, YOfDb(layout, db, channel, v) + 4, Format("%.0f dB", v), palette::kQuietText, 1.0);
        }
    }
    // The seconds: a faint line through every lane and a label under the last.
    Font(cr, 11.0);
    const double axisY = layout.LanesBottom();
    for (int i = 0;; ++i) {
        // Multiplied from the index, not summed, so that rounding errors do not build up along the
        // axis.
        const double seconds = i * ticks.Step;
        // Six steps of 0.05 s come out a hair above 0.3 s in floating point; the tolerance keeps
        // such a last mark. An empty recording gets the mark at 0 s and no other.
        if (seconds > ticks.Seconds + ticks.Step * 1e-6 || (ticks.Seconds <= 0.0 && i > 0))
            break;
        // The end of the recording maps to PlotRight(), one pixel past the last column, so its
        // mark is moved back into the lane.
        const double x = std::min(XOfSeconds(layout, recorder, seconds), right - 1);
        for (int channel = 0; channel < recorder.Channels(); ++channel) {
            const double top = layout.WaveTop(channel);
            // At 0 s the line would run along the lane's left edge, so only the tick and the label
            // are drawn.
            if (i == 0)
                continue;
            HairLine(cr, x, top, x, top + layout.kWaveHeight - 1, palette::kGrid);
            if (layout.Levels)
                HairLine(cr, x, layout.LevelTop(channel), x, layout.LevelTop(channel) + layout.kLevelHeight - 1, palette::kGrid);
        }
        HairLine(cr, x, axisY, x, axisY + 5, palette::kQuietText);
        const std::string label = Format("%.*f s", ticks.Decimals, seconds);
        // The first label starts at its mark, and one that would come within 4 pixels of the
        // picture's edge ends at its mark; the others are centred.
        const double align = i == 0 ? 0.0 : x + TextWidth(cr, label) / 2 > layout.kWidth - 4 ? 1.0 : 0.5;
        Text(cr, x, axisY + 19, label, palette::kQuietText, align);
    }
    for (int channel = 0; channel < recorder.Channels(); ++channel)
        HairLine(cr, left, YOfSample(layout, channel, 0.0), right, YOfSample(layout, channel, 0.0), palette::kZeroLine);
}

// ---- the signal ----

std::vector<ColumnSummary> ColumnsOf(const PlotRecorder& recorder, const PlotLayout& layout, int channel)
{
    // One summary per pixel: 1600 less the margins of 84 and 28 gives 1488. Index c therefore
    // belongs at x = PlotLeft() + c in the drawing loops.
    const int columns = layout.PlotWidth();
    std::vector<ColumnSummary> summaries;
    summaries.reserve(size_t(columns));
    for (int c = 0; c < columns; ++c)
        summaries.push_back(SummarizeColumn(recorder, channel, c, columns));
    return summaries;
}

// Per pixel column the extremes, and the RMS inside them. A column of exact silence gets no ink.
void DrawWaveform(cairo_t* cr, const std::vector<ColumnSummary>& summaries, const PlotLayout& layout, int channel)
{
    const int columns = int(summaries.size());
    Use(cr, palette::kEnvelope);
    for (int c = 0; c < columns; ++c) {
        const ColumnSummary& s = summaries[size_t(c)];
        if (!s.Any || (s.Min == 0.0 && s.Max == 0.0))
            continue;
        // The larger sample has the smaller y, so the maximum gives the top edge.
        double top = YOfSample(layout, channel, s.Max);
        double bottom = YOfSample(layout, channel, s.Min);
        if (bottom - top < 1.0) { // a quiet or constant column is still one pixel high
            const double middle = (top + bottom) / 2.0;
            top = middle - 0.5;
            bottom = middle + 0.5;
        }
        cairo_rectangle(cr, layout.PlotLeft() + c, top, 1.0, bottom - top);
    }
    // One fill paints all the collected columns and clears the path, so the RMS bars below start
    // from an empty one.
    cairo_fill(cr);

    Use(cr, palette::kRms);
    for (int c = 0; c < columns; ++c) {
        const ColumnSummary& s = summaries[size_t(c)];
        if (!s.Any)
            continue;
        // An offset signal's RMS can lie outside its extremes: the band is held inside them.
        const double high = std::min(s.Rms, s.Max);
        // With samples between 0.4 and 0.6 and an RMS of 0.5, low becomes 0.4 instead of -0.5, and
        // the band runs from 0.4 to 0.5.
        const double low = std::max(-s.Rms, s.Min);
        const double top = YOfSample(layout, channel, high);
        const double bottom = YOfSample(layout, channel, low);
        // A band under one pixel is left out, not widened: the envelope has already marked the
        // column, and silence stays without ink.
        if (bottom - top >= 1.0)
            cairo_rectangle(cr, layout.PlotLeft() + c, top, 1.0, bottom - top);
    }
    cairo_fill(cr);
}

// Per pixel column a band from the quietest to the loudest block level, and a line along the
// loudest. A silent block (-inf) reaches the bottom of the lane.
void DrawLevels(cairo_t* cr, const std::vector<ColumnSummary>& summaries, const PlotLayout& layout, const DbAxis& db, int channel)
{
    const int columns = int(summaries.size());
    Use(cr, palette::kLevelBand);
    for (int c = 0; c < columns; ++c) {
        const ColumnSummary& s = summaries[size_t(c)];
        if (!s.HasLevel)
            continue;
        const double top = YOfDb(layout, db, channel, s.LevelHigh);
        const double bottom = YOfDb(layout, db, channel, s.LevelLow);
        // Where the quietest and loudest levels agree the band has no height of its own, so it
        // gets one pixel.
        cairo_rectangle(cr, layout.PlotLeft() + c, top, 1.0, std::max(1.0, bottom - top));
    }
    cairo_fill(cr);

    Use(cr, palette::kLevelLine);
    cairo_set_line_width(cr, 1.3);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // True while the previous column had a level. A column without one ends the run, and the next
    // point starts afresh with a move, so no line bridges the gap.
    bool drawing = false;
    for (int c = 0; c < columns; ++c) {
        const ColumnSummary& s = summaries[size_t(c)];
        if (!s.HasLevel) {
            drawing = false;
            continue;
        }
        // The line runs through the middle of the pixel column, while the band's rectangle starts
        // at its left edge.
        const double x = layout.PlotLeft() + c + 0.5;
        const double y = YOfDb(layout, db, channel, s.LevelHigh);
        if (drawing)
            cairo_line_to(cr, x, y);
        else
            cairo_move_to(cr, x, y);
        drawing = true;
    }
    cairo_stroke(cr);
}

// ---- the events ----

// Labels go on one of two rows of the event strip, each to the right of its mark where there is
// room; a label that fits nowhere is left out, its mark stays.
class LabelRows {
public:
    // The row for a label of `width` starting at `x`, or -1.
    int Place(double x, double width)
    {
        for (int row = 0; row < 2; ++row) {
            // A row remembers only the end of its last label, which suffices because the marks
            // come sorted from left to right. A label 100 wide at 200 ends at 300, so the next in
            // that row must start at 308 or later.
            if (x >= End[row] + 8.0) {
                End[row] = x + width;
                return row;
            }
        }
        return -1;
    }

private:
    // Minus infinity lets the first label of a row start anywhere.
    double End[2] = {-kInfinity, -kInfinity};
};

// An event already turned into pixels. For a rise, X0 to X1 is the filled band; for a loop it is
// the width of the dashed line.
struct Mark {
    double      X0, X1;  // pixel columns [X0, X1)
    bool        IsRise;
    std::string Label;
};

std::vector<Mark> MarksOf(const PlotRecorder& recorder, const PlotLayout& layout)
{
    std::vector<Mark> marks;
    const double right = layout.PlotRight();
    for (const PlotRecorder::Rise& rise : recorder.Rises()) {
        // A short block is still a band three pixels wide.
        double x0 = std::floor(layout.XOfFrame(rise.Frame));
        // Rounded outwards to whole pixels: a block from 100.4 to 101.2 covers 100 to 102 and is
        // then widened to end at 103.
        double x1 = std::max(x0 + 3.0, std::ceil(layout.XOfFrame(rise.Frame + rise.Frames)));
        // At the right edge the band is shifted, not cut, and so keeps its width: 1571 to 1574
        // becomes 1569 to 1572.
        if (x1 > right) {
            x0 = std::max<double>(layout.PlotLeft(), x0 - (x1 - right));
            x1 = right;
        }
        marks.push_back({x0, x1, true, Format("status rose (block %llu)", static_cast<unsigned long long>(rise.Block))});
    }
    for (uint64_t frame : recorder.Loops()) {
        // Held one pixel inside both edges so that the line, two pixels wide, stays in the plot: a
        // loop at frame 0 covers 84 to 86.
        const double x = std::clamp(std::round(layout.XOfFrame(frame)), layout.PlotLeft() + 1.0, right - 1.0);
        marks.push_back({x - 1.0, x + 1.0, false, "loop"});
    }
    // The label rows need the marks from left to right. The stable sort keeps a rise ahead of a
    // loop with the same X0, as the rises were added first.
    std::stable_sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.X0 < b.X0; });
    return marks;
}

void DrawEvents(cairo_t* cr, const PlotRecorder& recorder, const PlotLayout& layout)
{
    const double stripTop = layout.EventStripTop() + 4.0;
    const double lanesTop = layout.LanesTop();
    const double lanesBottom = layout.LanesBottom();
    const std::vector<Mark> marks = MarksOf(recorder, layout);
    // The bands first: a loop point usually lies inside the block whose status rose, and its line
    // stays visible over the band.
    for (const Mark& mark : marks) {
        if (mark.IsRise) {
            Fill(cr, mark.X0, stripTop, mark.X1 - mark.X0, lanesTop - stripTop, palette::kStatus);
            Fill(cr, mark.X0, lanesTop, mark.X1 - mark.X0, lanesBottom - lanesTop, palette::kStatus, palette::kStatusBandAlpha);
        }
    }
    for (const Mark& mark : marks) {
        if (!mark.IsRise) {
            Use(cr, palette::kLoop);
            cairo_set_line_width(cr, mark.X1 - mark.X0);
            const double dashes[] = {7.0, 4.0};
            cairo_set_dash(cr, dashes, 2, 0.0);
            // A stroke is centred on its path, so a line down the middle, X1 - X0 wide, covers
            // exactly the mark's columns.
            cairo_move_to(cr, (mark.X0 + mark.X1) / 2.0, stripTop);
            cairo_line_to(cr, (mark.X0 + mark.X1) / 2.0, lanesBottom);
            cairo_stroke(cr);
            // The dash pattern belongs to the context and would carry over to later strokes.
            cairo_set_dash(cr, nullptr, 0, 0.0);
        }
    }
    Font(cr, 11.0, true);
    LabelRows rows;
    for (const Mark& mark : marks) {
        const double width = TextWidth(cr, mark.Label);
        double x = mark.X1 + 4.0;
        // A label that would pass x = 1596 goes to the left of its mark and ends 4 pixels before
        // it.
        if (x + width > layout.kWidth - 4.0)
            x = mark.X0 - 4.0 - width;
        const int row = rows.Place(x, width);
        if (row >= 0)
            Text(cr, x, layout.EventStripTop() + 15.0 + row * 16.0, mark.Label,
                 mark.IsRise ? palette::kStatusText : palette::kLoop);
    }
}

// ---- the notes: a legend, and what was left out ----

void DrawNotes(cairo_t* cr, const PlotRecorder& recorder, const PlotLayout& layout)
{
    const double y = layout.Height() - 11.0;
    Font(cr, 11.0);
    double x = layout.PlotLeft();
    // Each call draws at x and then moves x past its text, so the order of the calls is the order
    // of the legend.
    auto swatch = [&](Rgb colour, const std::string& text) {
        Fill(cr, x, y - 9.0, 14.0, 10.0, colour);
        Text(cr, x + 19.0, y, text, palette::kQuietText);
        x += 19.0 + TextWidth(cr, text) + 18.0;
    };
    swatch(palette::kEnvelope, "min to max");
    swatch(palette::kRms, "RMS");
    if (layout.Levels)
        swatch(palette::kLevelLine, "plug-in level, dB of the device's full scale");
    swatch(palette::kStatus, "status pin rose");
    swatch(palette::kLoop, "loop: the file starts again");

    std::string dropped;
    if (recorder.RisesNotKept())
        dropped = Format("%llu more status rises", static_cast<unsigned long long>(recorder.RisesNotKept()));
    // The "and" appears only when rises were dropped too, as in "+ 3 more status rises and 2 more
    // loop points not marked".
    if (recorder.LoopsNotKept())
        dropped += (dropped.empty() ? "" : " and ") +
                   Format("%llu more loop points", static_cast<unsigned long long>(recorder.LoopsNotKept()));
    if (!dropped.empty())
        Text(cr, layout.PlotRight(), y, "+ " + dropped + " not marked", palette::kStatusText, 1.0);
}

} // namespace

void DrawPlot(cairo_t* cr, const PlotRecorder& recorder, const PlotLayout& layout, const std::string& title)
{
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
    Fill(cr, 0, 0, layout.kWidth, layout.Height(), palette::kPage);
    const DbAxis db = DbAxisFor(recorder);
    const TimeTicks ticks = TicksFor(recorder);
    DrawTitle(cr, recorder, layout, title);
    DrawLanes(cr, recorder, layout, db, ticks);
    for (int channel = 0; channel < recorder.Channels(); ++channel) {
        const std::vector<ColumnSummary> columns = ColumnsOf(recorder, layout, channel);
        DrawWaveform(cr, columns, layout, channel);
        if (layout.Levels)
            DrawLevels(cr, columns, layout, db, channel);
    }
    // Drawn after the last channel, because the marks run through all lanes and have to lie over
    // the signal.
    DrawEvents(cr, recorder, layout);
    DrawNotes(cr, recorder, layout);
    // Without frames the column summaries come back empty and the lanes show just their grid. The
    // note sits 8 pixels above the middle, so that the zero line does not run along its baseline.
    if (recorder.Frames() == 0) {
        Font(cr, 13.0);
        Text(cr, layout.PlotLeft() + layout.PlotWidth() / 2.0, layout.WaveTop(0) + layout.kWaveHeight / 2.0 - 8,
             "no blocks were recorded", palette::kQuietText, 0.5);
    }
}

} // namespace refhost::cli
