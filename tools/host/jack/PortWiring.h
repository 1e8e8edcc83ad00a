#pragma once

// The ports follow the plug-in's channel pins, and each input the user named is fed by its
// channel: the first by channel 0, the next by channel 1, and a list longer than the channels
// starts again from channel 0 (a mono file to both sides of a stereo output).
//
// Threads: any host thread (the UI thread at the start, the script's after a file change), one at
// a time under the wiring's own lock; never the server's real-time thread.

#include <mutex>
#include <string>
#include <vector>

#include "JackClient.h"
#include "PeriodEngine.h"

namespace refhost::jack {

class PortWiring {
public:
    // `targets` must outlive the wiring.
    PortWiring(PeriodEngine& engine, JackClient& client, const std::vector<std::string>& targets)
        : Engine(engine), Client(client), Targets(targets)
    {
    }

    // The ports and the connections as the channel pins are now. False with a reason when a port
    // or a connection cannot be made.
    bool Sync(std::string& reason);

private:
    PeriodEngine& Engine;
    JackClient& Client;
    const std::vector<std::string>& Targets;
    std::mutex Lock;
};

} // namespace refhost::jack
