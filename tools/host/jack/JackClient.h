#pragma once

// A client of a running JACK server: the one file that speaks to the JACK library. It never starts
// a server: without one, opening fails with a reason that says so.
//
// Threads: Open, the ports, Activate, Connect and Close belong to the thread that opened the client
// (or any non-real-time thread, one at a time). Buffer runs on the server's real-time thread, inside
// the process callback. The callbacks are called by the JACK library on its own threads, each
// documented below.

#include <cstdint>
#include <memory>
#include <string>

namespace refhost::jack {

// A port of this client. Opaque: the JACK library's own handle.
using PortHandle = struct JackPortOpaque*;

// What the server tells the client. Called on the library's threads.
class ClientEvents {
public:
    virtual ~ClientEvents() = default;
    // The real-time thread, once a period: `frames` is the period. No allocation, no lock that a
    // non-real-time thread may hold, no system call that waits.
    virtual void Period(uint32_t frames) = 0;
    // The library's notification thread: the period will be `frames` from now on. Must return soon.
    virtual void PeriodChanged(uint32_t /*frames*/) {}
    // The notification thread: the server reports a period that some client did not finish in time.
    virtual void Xrun() {}
    // A thread of the library: the server went away or threw the client out. No call on the client
    // but Close is of use afterwards.
    virtual void ServerGone() {}
};

class JackClient {
public:
    // Opens a client called `name` on the server `server` ("" = the default server), never starting
    // one. `events` must outlive the client. Null with a one-line reason when no server answers.
    static std::unique_ptr<JackClient> Open(const std::string& name, const std::string& server, ClientEvents& events,
                                            std::string& reason);
    ~JackClient(); // Close()
    JackClient(const JackClient&) = delete;
    JackClient& operator=(const JackClient&) = delete;

    std::string Name() const;  // as the server gave it (it may add a number to a taken one)
    uint32_t Rate() const;     // frames per second
    uint32_t PeriodFrames() const;

    // Ports: "Out 0" becomes "<client>:Out 0". Null with a reason on failure.
    PortHandle AddOutput(const std::string& name, std::string& reason);
    PortHandle AddInput(const std::string& name, std::string& reason);
    // Not while the real-time thread may still use the port's buffer.
    void RemovePort(PortHandle port);
    std::string FullName(PortHandle port) const;

    // Real-time thread, in Period: the port's samples for this period.
    static float* Buffer(PortHandle port, uint32_t frames);

    bool Activate(std::string& reason);
    // Returns once the process callback has returned for the last time.
    void Deactivate();
    // Connects `from` (an output, "client:port") to `to` (an input). An existing connection counts
    // as made.
    bool Connect(const std::string& from, const std::string& to, std::string& reason);
    // Whether this client's output `from` feeds `to`.
    bool Connected(const std::string& from, const std::string& to) const;
    void Disconnect(const std::string& from, const std::string& to);
    // Asks the server for another period; the server calls PeriodChanged on every client.
    bool SetPeriod(uint32_t frames, std::string& reason);
    void Close();

private:
    JackClient() = default;
    void* Client = nullptr; // the library's client
    bool Active = false;
};

// The one line for a failed Open when nothing answered at `server`, and the command that starts a
// server without a sound card.
std::string NoServerText(const std::string& server);

} // namespace refhost::jack
