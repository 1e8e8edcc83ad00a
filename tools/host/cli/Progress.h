#pragma once

// The progress line of long work, on a terminal only: "  12.0 s of 240.0 s   5%", redrawn in place
// at most five times a second and cleared at the end.

#include <chrono>
#include <cstdint>
#include <ostream>

namespace refhost::cli {

class ProgressLine {
public:
    // `terminal`: where to draw, or null for no line at all. `totalSeconds`: 0 when unknown.
    ProgressLine(std::ostream* terminal, double totalSeconds);
    // The thread that does the work. Cheap when nothing is drawn.
    void Update(uint64_t frames, uint32_t rate);
    void Finish();

private:
    std::ostream* Terminal;
    double Total;
    std::chrono::steady_clock::time_point LastDrawn{};
    bool Drawn = false;
};

} // namespace refhost::cli
