#pragma once

// A JACK server of a test's own: `jackd` with the dummy driver (no sound card) under a private
// name, started for the test and stopped after it, its output kept in a log that tells which
// client each xrun was the fault of. It runs with real-time scheduling where the machine grants it,
// so that other work on the machine delays neither its clock nor its clients' periods;
// TESSARON_JACK_REALTIME=0 asks for a server without (jackd -r).
//
// The server ends with the test however the test ends: it is told to stop (SIGTERM) when the
// thread that started it goes, so a test killed outright leaves no server running. Its name is
// one of a few fixed ones, each held through a lock file by the test (and the server) using it:
// the machine's JACK registry has room for eight servers, and only a later server of the same
// name frees the entry that a server which could not stop cleanly left behind.

#include <memory>
#include <string>
#include <sys/types.h>

#include "Spawn.h"

namespace jacktest {

class JackServer {
public:
    // Starts `jackd -n NAME -R -d dummy -r RATE -p PERIOD` (-r in place of -R where real-time
    // scheduling is refused) and waits until a client can join. The first free name of
    // kNames keeps parallel tests, and test runs of other clones, apart. The calling thread must
    // outlive the server.
    explicit JackServer(unsigned rate = 48000, unsigned period = 64);
    ~JackServer(); // Stop()
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    // Empty when the server answers; otherwise why not, with the end of its log.
    const std::string& Problem() const { return Failure; }
    const std::string& Name() const { return ServerName; }
    bool Realtime() const { return RealtimeGranted; }
    pid_t ProcessId() const { return Server ? pid_t(Server->Id()) : -1; }
    void Stop();

    // The periods the server counted against `client` so far: those it was still running or
    // waiting for when the next began, and those it finished too late. "" counts them against every
    // client.
    int XrunsOf(const std::string& client) const;
    // Those of them that its own work made late: it was still running, or finished too late. The
    // others it had been woken for but not yet given the processor: the machine's scheduling.
    int WorkXrunsOf(const std::string& client) const;
    // The periods the server's own clock thread began late: the machine held the whole server up,
    // and which clients it then found unfinished is chance.
    int LateClockPeriods() const;
    std::string Log() const;

    static constexpr int kNames = 8; // the servers JACK's registry holds

private:
    bool Start(unsigned rate, unsigned period, bool realtime);
    bool TakeName(int k);
    void ReleaseName();
    void CloseLog();
    bool Launch(unsigned rate, unsigned period, bool realtime);

    std::string ServerName;
    int NameLock = -1; // the lock file's descriptor, held while the name is this test's
    bool RealtimeGranted = false;
    int LogFd = -1; // the server's output, in a file without a name
    std::string Failure;
    std::unique_ptr<refhost::spawn::Process> Server; // null while none runs
};

} // namespace jacktest
