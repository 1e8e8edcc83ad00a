#pragma once

// The colours of a render's picture: quiet greys and blues for the signal, one warm colour for
// the status pin and one violet for the loop points, so that the events stand out from the lanes.

#include <cstdint>

namespace refhost::cli::palette {

struct Rgb {
    uint8_t R, G, B;
};

constexpr Rgb kPage{251, 251, 249};
constexpr Rgb kLane{240, 242, 246};
constexpr Rgb kGrid{221, 225, 231};
constexpr Rgb kZeroLine{196, 202, 211};
constexpr Rgb kText{43, 47, 54};
constexpr Rgb kQuietText{107, 114, 128};

constexpr Rgb kEnvelope{62, 106, 158};     // min to max of each column
constexpr Rgb kRms{150, 182, 221};         // the RMS inside it, lighter
constexpr Rgb kLevelBand{178, 214, 194};   // the quietest to the loudest block level
constexpr Rgb kLevelLine{63, 122, 92};     // the loudest block level

constexpr Rgb kStatus{226, 132, 30};       // the block in which the status pin rose
constexpr double kStatusBandAlpha = 0.45;  // over the lanes, which stay readable through it
constexpr Rgb kStatusText{168, 88, 10};
constexpr Rgb kLoop{138, 92, 184};         // where the file started again

} // namespace refhost::cli::palette
