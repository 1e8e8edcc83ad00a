#pragma once

// `tessaron-host render` (also `play`): runs the plug-in over a sample file block by block and
// streams what its channel pins delivered into an audio file, as it plays.

#include <cstdint>
#include <string>

#include "Console.h"
#include "PlaySetup.h"
#include "output/AudioOutput.h"

namespace refhost::cli {

// The slowest pace: a hundredth of real time. Slower would keep a render of a second for hours.
constexpr double kMinSpeed = 0.01;
constexpr double kMaxSpeed = 1000.0;

struct RenderOptions {
    PlaySetup Setup;
    std::string Output;               // "-" = standard output; "" with Null
    bool     Null = false;            // play without writing (-n)
    bool     Stat = false;            // figures per channel at the end
    std::string Start;                // "" = from the start; "SECONDS" or "PERCENT%"
    std::string ModulePath;           // "" = the module beside the executable
    int32_t  BlockLength = 256;
    int64_t  Blocks = 0;              // 0 = the whole file (or --loop-seconds)
    double   LoopSeconds = 0.0;       // > 0: play with Loop for this long
    Encoding Format = Encoding::Pcm16;
    uint32_t Rate = 0;                // 0 = the WAV header's rate, or 44100
    double   FullScale = 0.0;         // 0 = by the pin kind
    double   Speed = 0.0;             // > 0: blocks paced at this many times real time (kMinSpeed up)
    std::string Plot;                 // "" = no picture
};

// UI thread (the caller's): the dialog is pumped here while blocks run on the processing thread.
int Render(const RenderOptions& options, const Console& console);

} // namespace refhost::cli
