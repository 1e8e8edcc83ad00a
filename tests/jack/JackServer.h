#pragma once

// A JACK server of a test's own: `jackd` with the dummy driver (no sound card) under a private
// name, started for the test and stopped after it, its output kept in a log that tells which
// client each xrun was the fault of.

#include <string>
#include <sys/types.h>

namespace jacktest {

class JackServer {
public:
    // Starts `jackd -n NAME -r -d dummy -r RATE -p PERIOD` and waits until a client can join.
    // A name of this process's own keeps parallel tests apart.
    explicit JackServer(unsigned rate = 48000, unsigned period = 64);
    ~JackServer(); // Stop()
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    // Empty when the server answers; otherwise why not, with the end of its log.
    const std::string& Problem() const { return Failure; }
    const std::string& Name() const { return ServerName; }
    void Stop();

    // The periods the server counted against `client` so far: those it was still running or
    // waiting for when the next began, and those it finished too late.
    // "" counts them against every client.
    int XrunsOf(const std::string& client) const;
    std::string Log() const;

private:
    std::string ServerName;
    std::string LogPath;
    std::string Failure;
    pid_t Pid = -1;
};

} // namespace jacktest
