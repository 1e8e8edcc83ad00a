#pragma once

// How a command sets the plug-in up to play a sample file: through its parameters, as a host's
// automation would, and what the plug-in made of it. The command line never judges a sample file by
// rules of its own; where the plug-in refuses one, the reason names the plug-in's rule that bit.

#include <cstdint>
#include <memory>
#include <string>

#include "Console.h"
#include "ReferenceHost.h"

namespace refhost::cli {

// What the user asked for.
struct PlaySetup {
    std::string Input;
    int32_t  Type = -1;             // FileType code; -1 = by the file's extension
    int32_t  Channels = 1;          // raw files
    bool     ChannelsGiven = false;
    uint32_t PinFlags = PIN_PLAY_BUFFER;
    int32_t  DeviceBits = 16;       // the host's device sample width, 16 or 32
    bool     Adjust = false;        // "Adjust Bits" switched on
    bool     NoAdjust = false;      // "Adjust Bits" switched off (else as the plug-in starts)
    bool     Loop = false;
};

// What the plug-in made of the file: its own answers, read back from it.
struct PlugInView {
    std::string Status;             // parameter 10
    std::string FileName;           // parameter 0
    int32_t Channels = 0;           // the channel pins it made
    int32_t HeaderChannels = -1;    // "NumChannel" of its probe, as its status list shows it; -1 unknown
    int64_t DataStart = -1;         // "StartData" of its probe; -1 unknown
    std::string Refused;            // its "Refused : ..." status line, without the label; "" none
    PinFormat Pins{};               // pin 0 as the host holds it, Buffer cleared
};

// The type of `setup.Input` by its extension when none is given, as the plug-in compares extensions:
// byte for byte. 0 when the type is known and the plug-in opens the file by its name; otherwise an
// exit status (2: the command line must say more or less, 1: the file's name does not fit the type)
// with a reason that names the rule (an extension in other letters, none at all).
int ResolveType(PlaySetup& setup, std::string& reason);

// UI thread of `host`, while no block runs. Sets the device width first (before the instance is
// made, through `settings`) — here: the type, the channel count of a raw file, Loop, Adjust, the file
// and pins of `blockLength` frames of the requested kind. False with a one-line reason that names
// what the plug-in refused and why.
bool SetUpPlugIn(Instance& host, const PlaySetup& setup, int32_t blockLength, PlugInView& view, std::string& reason);

// The host settings a setup asks for: block length and device width.
Settings HostSettingsFor(const PlaySetup& setup, int32_t blockLength);

// A loaded module and one instance of it, its parameters registered; the instance goes first.
struct HostedPlugIn {
    std::unique_ptr<Module> Library;
    std::unique_ptr<Instance> Host;
};
// UI thread. Loads `modulePath` ("" = the module beside the executable) and makes an instance with
// the host settings of `setup` at `blockLength`. False with a one-line reason.
bool HostPlugIn(const std::string& modulePath, const PlaySetup& setup, int32_t blockLength, HostedPlugIn& hosted,
                std::string& reason);

// After a command: the rules of the host interface that the module broke, each as a warning; a
// command that was done then ends with kContractBroken.
int ReportViolations(const Instance& host, const Console& console, int status);

// The FileType code of a type name ("wav", "i16", ...: the types' own extensions); -1 for none.
int32_t FileTypeOfName(const std::string& name);

// Pin flags of a --pins name ("playbuffer", "vector-f32", "scalar-i16", ...); 0 for none.
uint32_t PinFlagsOfName(const std::string& name);

// "Play Buffer", "Vector|Integer 16bit", ...; "none" for no flags.
std::string PinFlagsText(uint32_t flags);

} // namespace refhost::cli
