#pragma once

// The figures of `render --stat`, per channel of what was written: the peak, the RMS, the DC offset
// (the mean) and the samples the output's encoding clamps, as sound tools report them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Console.h"
#include "output/AudioOutput.h"

namespace refhost::cli {

class ChannelStats {
public:
    // `encoding`: the output's, whose clamping is counted (none for float and double).
    ChannelStats(int32_t channels, Encoding encoding);
    // Processing thread: one block as written, interleaved, full scale +-1.0. No allocation.
    void Add(const double* interleaved, size_t frames);
    // After the render: one line per channel on the console's results, or one "stat" event each
    // in JSON. Shown with --quiet too: the figures are what was asked for.
    void Report(const Console& console) const;

private:
    struct Sums {
        double Peak = 0.0;
        double Squares = 0.0;
        double Total = 0.0;
        uint64_t Clipped = 0; // clamped by the output's encoding
    };
    std::vector<Sums> PerChannel;
    double Scale = 0.0; // 2^(bits-1) of an integer encoding; 0 for float and double
    uint64_t Frames = 0;
};

} // namespace refhost::cli
