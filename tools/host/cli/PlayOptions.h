#pragma once

// The options of `tessaron-host play`, checked and in range.

#include <cstdint>
#include <string>
#include <vector>

#include "WavWriter.h"

namespace refhost::cli {

struct PlayOptions {
    std::string Input;
    std::string Output;
    std::string ModulePath;        // "" = the module beside the executable
    int32_t  Type = -1;            // FileType code; -1 = from the file's extension
    int32_t  Channels = 1;         // raw files
    bool     ChannelsGiven = false;
    int32_t  BlockLength = 256;
    uint32_t PinFlags = 2;         // PIN_PLAY_BUFFER
    bool     PinsGiven = false;
    int64_t  Blocks = 0;           // 0 = the whole file
    double   LoopSeconds = 0.0;    // > 0: play with Loop for this long
    OutputFormat Format = OutputFormat::Pcm16;
    uint32_t Rate = 0;             // 0 = the WAV header's rate, or 44100
    int32_t  DeviceBits = 16;      // the host's device sample width (16 or 32)
    bool     Adjust = false;       // "Adjust Bits"
    double   FullScale = 0.0;      // 0 = by the device width (1.0 for float files)
    double   Speed = 0.0;          // > 0: blocks paced at this many times real time; 0 = at once
};

// Parses the arguments after "play"; false with a one-line reason for anything unknown,
// missing or out of range.
bool ParsePlayOptions(const std::vector<std::string>& args, PlayOptions& options, std::string& reason);

// The FileType code of a type name ("wav", "i16", ...) or of a path's extension; -1 for none.
int32_t FileTypeOfName(const std::string& name);
int32_t FileTypeOfPath(const std::string& path);

// Pin flags of a --pins name ("playbuffer", "vector-f32", "scalar-i16", ...); 0 for none.
uint32_t PinFlagsOfName(const std::string& name);

} // namespace refhost::cli
