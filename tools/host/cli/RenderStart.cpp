/*
 * Turns the text of --start into a checked start point, and that point into one parameter value
 * with the frame it lands on. ParseStartPoint has to come first, because StartMoveFor casts
 * without checking and relies on its limits: a percentage of 0 to 100, or finite seconds that fit
 * an int32_t.
 */
#include "RenderStart.h"

#include <cmath>
#include <cstdlib>

namespace refhost::cli {

bool ParseStartPoint(const std::string& text, StartPoint& start, std::string& reason)
{
    // Cleared first, so an empty text succeeds with Given false and a refused one leaves no older
    // values behind.
    start = {};
    if (text.empty())
        return true;
    if (text.back() == '%') {
        const std::string digits = text.substr(0, text.size() - 1);
        int32_t value = 0;
        // At most three digits keeps value below 1000, so the sum cannot overflow.
        bool valid = !digits.empty() && digits.size() <= 3;
        for (const char c : digits) {
            valid = valid && c >= '0' && c <= '9';
            value = valid ? value * 10 + (c - '0') : 0;
        }
        if (!valid || value > 100) {
            reason = "--start takes seconds or a whole percentage from 0% to 100% (the plug-in's \"Position\"), not '" +
                     text + "'";
            return false;
        }
        start.Given = start.IsPercent = true;
        start.Percent = value;
        return true;
    }
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // The sign is tested on the text as well, because "-0" parses to a value that is not below
    // zero.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(seconds) || seconds < 0.0 || text[0] == '-' ||
        text[0] == '+' || seconds > 2147483647.0) {
        reason = "--start takes seconds from 0 or a percentage such as 25%, not '" + text + "'";
        return false;
    }
    start.Given = true;
    start.Seconds = seconds;
    return true;
}

StartMove StartMoveFor(const StartPoint& start, bool wav, uint32_t rate, int32_t blockFrames, uint64_t fileFrames)
{
    StartMove move;
    if (start.IsPercent) {
        // The plug-in's own arithmetic for "Position": the percentage of its length, rounded down.
        move.Parameter = 9;
        move.Value = start.Percent;
        move.Frame = uint64_t(double(start.Percent) / 100.0 * double(fileFrames));
        return move;
    }
    move.Parameter = 4;
    if (wav) {
        // 2.7 seconds at 48000 gives the value 2 and frame 96000.
        const double seconds = std::floor(start.Seconds);
        move.Value = int32_t(seconds);
        move.Frame = uint64_t(seconds) * rate;
    } else {
        // One second at 44100 in blocks of 256 is 172.27 blocks, so block 172 and frame 44032. The
        // frame is computed from the clamped value, so the two agree.
        const double blocks = std::floor(start.Seconds * double(rate) / double(blockFrames));
        move.Value = blocks > 2147483647.0 ? 2147483647 : int32_t(blocks);
        move.Frame = uint64_t(move.Value) * uint64_t(blockFrames);
    }
    return move;
}

} // namespace refhost::cli
