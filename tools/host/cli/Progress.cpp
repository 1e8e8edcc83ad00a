/*
 * Redraws one terminal line in place as frames are counted, and erases it in Finish.
 */
#include "Progress.h"

#include <cstdio>

namespace refhost::cli {

ProgressLine::ProgressLine(std::ostream* terminal, double totalSeconds) : Terminal(terminal), Total(totalSeconds) {}

void ProgressLine::Update(uint64_t frames, uint32_t rate)
{
    if (!Terminal || rate == 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The first call draws at once; Drawn also guards LastDrawn, which means nothing before then.
    if (Drawn && now - LastDrawn < std::chrono::milliseconds(200))
        return;
    LastDrawn = now;
    Drawn = true;
    const double seconds = double(frames) / rate;
    char line[96];
    if (Total > 0.0)
        std::snprintf(line, sizeof line, "\r%10.1f s of %.1f s %4d%%", seconds, Total, int(seconds / Total * 100.0));
    else
        std::snprintf(line, sizeof line, "\r%10.1f s", seconds);
    *Terminal << line << std::flush;
}

void ProgressLine::Finish()
{
    if (Terminal && Drawn)
        *Terminal << "\r\033[K" << std::flush;
    // Lets a later Update draw immediately and makes a second Finish do nothing.
    Drawn = false;
}

} // namespace refhost::cli
