#pragma once

// `tessaron-host jack`: the plug-in inside a JACK graph. A client of a running JACK server that
// loads the module through its exports, as the reference host does, gives it one output port per
// channel pin (named after the plug-in's pin names) and runs one block of the plug-in in each of
// the server's periods, with the period as the block length. A period whose host lock another
// thread holds, or whose pins are being set for a new period length, plays silence instead of
// waiting. The dialog is pumped on the calling thread, which is the host's user-interface thread;
// a script's changes come from a host thread of their own. Reports the status pin's rises, the
// xruns the server reports, the longest Process call and how long the plug-in held the host's lock.
//
// A run ends after `Seconds` of playing, at the end of the file when the plug-in does not loop, or
// on SIGINT; then the ports fall silent, the plug-in is stopped and unloaded and the client leaves.
// Without a running server it says so in one line and fails; it never starts one.
//
// Exit statuses (cli::ExitStatus): 0 done (an interrupt is the end asked for when no time was
// given), 1 failed (no server, the server left, the module, the file, a connection, an interrupt
// before the time given), 2 usage (options, the script), 3 the plug-in broke a rule of the host.

#include <string>
#include <vector>

#include "Console.h"
#include "PlaySetup.h"
#include "ReferenceHost.h"

namespace refhost::jack {

struct Options {
    cli::PlaySetup Setup;         // file, type, channels, pins, device, adjust, loop
    std::string ModulePath;       // "" = the module beside the executable (Module::DefaultPath())
    std::string Server;           // "" = the default server
    double Seconds = 0;           // 0 = until the end (without loop) or SIGINT
    std::vector<std::string> Connect; // input ports; channel k of the file goes to port k, and a
                                      // list longer than the channels starts again from channel 0
                                      // (a mono file to both sides of a stereo output)
    std::string Script;           // "" = none; see Script.h for the format
    std::string ClientName = "tessaron";
};

// Calling thread: the host's user-interface thread for the whole run.
int Run(const Options&, cli::Console&);

// The same with a module the caller has loaded (a test's in-process effect); ModulePath is not
// read. The module must outlive the call.
int Run(const Options&, Module& module, cli::Console&);

} // namespace refhost::jack
