#pragma once

// Where `render --start` begins: seconds into the file, or a percentage of it ("25%"). The plug-in
// is moved there through its parameters, as a host's automation would move it: a percentage
// through "Position", seconds through the stream position, which counts whole seconds of a WAV
// file and whole blocks of a raw one. So a time is taken down to the position the plug-in can reach.

#include <cstdint>
#include <string>

namespace refhost::cli {

struct StartPoint {
    bool    Given = false;
    bool    IsPercent = false;
    int32_t Percent = 0;   // 0 to 100
    double  Seconds = 0.0; // finite, not negative
};

// False with a reason for a text that is neither (NaN, infinity, a sign, a fraction of a percent).
bool ParseStartPoint(const std::string& text, StartPoint& start, std::string& reason);

// Where the plug-in goes for `start`: the value of the parameter to write (9 for a percentage, 4
// for a position) and the frame of the file it lands on. `wav`: the position counts seconds at
// `rate`; otherwise blocks of `blockFrames`. `fileFrames` is the file's length in frames.
struct StartMove {
    int32_t Parameter = 0;
    int32_t Value = 0;
    uint64_t Frame = 0;
};
StartMove StartMoveFor(const StartPoint& start, bool wav, uint32_t rate, int32_t blockFrames, uint64_t fileFrames);

} // namespace refhost::cli
