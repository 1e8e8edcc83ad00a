/*
 * Wraps a JACK client so that callers see strings, numbers and opaque handles, with failures given
 * as a reason text. Open joins the server, wires the library's callbacks to one ClientEvents
 * object and hands back an inactive client. Ports are then added, Activate starts the periods, and
 * connections follow. Close deactivates before it releases the library's client and clears the
 * pointer, after which the methods that test it fail, do nothing or return empty values.
 */
#include "JackClient.h"

#include <cerrno>

#include <jack/jack.h>

namespace refhost::jack {

namespace {

jack_client_t* As(void* client) { return static_cast<jack_client_t*>(client); }
jack_port_t* As(PortHandle port) { return reinterpret_cast<jack_port_t*>(port); }

// The library prints its own lines for every failed attempt; the caller says what failed, once.
void Quiet(const char*) {}

int OnProcess(jack_nframes_t frames, void* events)
{
    // `events` is the ClientEvents pointer that Open registered, so the cast back must name that
    // same type. JACK takes a nonzero return as an error, hence the constant 0.
    static_cast<ClientEvents*>(events)->Period(frames);
    return 0;
}

int OnBufferSize(jack_nframes_t frames, void* events)
{
    static_cast<ClientEvents*>(events)->PeriodChanged(frames);
    return 0;
}

int OnXrun(void* events)
{
    static_cast<ClientEvents*>(events)->Xrun();
    return 0;
}

void OnShutdown(jack_status_t, const char*, void* events)
{
    static_cast<ClientEvents*>(events)->ServerGone();
}

std::string ServerLabel(const std::string& server)
{
    return server.empty() ? "the default JACK server" : "the JACK server '" + server + "'";
}

} // namespace

// With the server "studio" the command reads `jackd -n studio -r ...`; with an empty name the -n
// part is left out.
std::string NoServerText(const std::string& server)
{
    return "no answer from " + ServerLabel(server) + " (it is never started for you); without a sound card start one with: jackd" +
           (server.empty() ? std::string() : " -n " + server) + " -r -d dummy -r 48000 -p 64";
}

std::unique_ptr<JackClient> JackClient::Open(const std::string& name, const std::string& server, ClientEvents& events,
                                             std::string& reason)
{
    jack_set_error_function(Quiet);
    jack_set_info_function(Quiet);
    int options = JackNoStartServer;
    // JackServerName tells jack_client_open to read one more argument, so this flag and the
    // four-argument call below must depend on the same condition.
    if (!server.empty())
        options |= JackServerName;
    jack_status_t status{};
    jack_client_t* client = server.empty() ? jack_client_open(name.c_str(), jack_options_t(options), &status)
                                           : jack_client_open(name.c_str(), jack_options_t(options), &status, server.c_str());
    if (!client) {
        // Server failure is tested first, since the other texts presume a server that answered.
        if (status & (JackServerFailed | JackServerError))
            reason = NoServerText(server);
        else if (status & JackNameNotUnique)
            reason = "the client name '" + name + "' is taken on " + ServerLabel(server);
        else
            reason = ServerLabel(server) + " refused the client '" + name + "' (status 0x" +
                     std::to_string(unsigned(status)) + ")";
        return nullptr;
    }
    // From here the object owns the client: the early return below destroys it, and its destructor
    // closes the client. The callbacks are set now because JACK takes them only while the client
    // is inactive.
    std::unique_ptr<JackClient> self(new JackClient());
    self->Client = client;
    if (jack_set_process_callback(client, OnProcess, &events) != 0 ||
        jack_set_buffer_size_callback(client, OnBufferSize, &events) != 0 ||
        jack_set_xrun_callback(client, OnXrun, &events) != 0) {
        reason = ServerLabel(server) + " did not take the client's callbacks";
        return nullptr;
    }
    jack_on_info_shutdown(client, OnShutdown, &events);
    return self;
}

JackClient::~JackClient()
{
    Close();
}

std::string JackClient::Name() const
{
    const char* name = Client ? jack_get_client_name(As(Client)) : nullptr;
    return name ? name : "";
}

uint32_t JackClient::Rate() const
{
    return Client ? uint32_t(jack_get_sample_rate(As(Client))) : 0;
}

uint32_t JackClient::PeriodFrames() const
{
    return Client ? uint32_t(jack_get_buffer_size(As(Client))) : 0;
}

namespace {

PortHandle AddPort(void* client, const std::string& name, unsigned long flags, std::string& reason)
{
    // The last argument, a buffer size, is ignored by JACK for its built-in audio type.
    jack_port_t* port = client ? jack_port_register(As(client), name.c_str(), JACK_DEFAULT_AUDIO_TYPE, flags, 0) : nullptr;
    if (!port)
        reason = "the JACK server did not register the port '" + name + "'";
    return reinterpret_cast<PortHandle>(port);
}

} // namespace

PortHandle JackClient::AddOutput(const std::string& name, std::string& reason)
{
    return AddPort(Client, name, JackPortIsOutput, reason);
}

PortHandle JackClient::AddInput(const std::string& name, std::string& reason)
{
    return AddPort(Client, name, JackPortIsInput, reason);
}

void JackClient::RemovePort(PortHandle port)
{
    if (Client && port)
        jack_port_unregister(As(Client), As(port));
}

std::string JackClient::FullName(PortHandle port) const
{
    const char* name = port ? jack_port_name(As(port)) : nullptr;
    return name ? name : "";
}

float* JackClient::Buffer(PortHandle port, uint32_t frames)
{
    // To be fetched anew in each period: JACK may hand out a different address next time, so the
    // pointer must not be kept.
    return static_cast<float*>(jack_port_get_buffer(As(port), frames));
}

bool JackClient::Activate(std::string& reason)
{
    if (!Client || jack_activate(As(Client)) != 0) {
        reason = "the JACK server did not activate the client";
        return false;
    }
    Active = true;
    return true;
}

void JackClient::Deactivate()
{
    // Active keeps a second call, or a Close that follows, from deactivating twice.
    if (Client && Active)
        jack_deactivate(As(Client));
    Active = false;
}

bool JackClient::Connect(const std::string& from, const std::string& to, std::string& reason)
{
    const int result = Client ? jack_connect(As(Client), from.c_str(), to.c_str()) : -1;
    // JACK reports a connection that is already there as EEXIST. The -1 of a closed client matches
    // neither value and falls through to the reason.
    if (result == 0 || result == EEXIST)
        return true;
    reason = "cannot connect '" + from + "' to '" + to + "': no such input port, or the server refused";
    return false;
}

bool JackClient::Connected(const std::string& from, const std::string& to) const
{
    jack_port_t* port = Client ? jack_port_by_name(As(Client), from.c_str()) : nullptr;
    return port && jack_port_connected_to(port, to.c_str()) != 0;
}

void JackClient::Disconnect(const std::string& from, const std::string& to)
{
    if (Client)
        jack_disconnect(As(Client), from.c_str(), to.c_str());
}

bool JackClient::SetPeriod(uint32_t frames, std::string& reason)
{
    if (!Client || jack_set_buffer_size(As(Client), frames) != 0) {
        reason = "the JACK server did not take a period of " + std::to_string(frames) + " frames";
        return false;
    }
    return true;
}

void JackClient::Close()
{
    if (!Client)
        return;
    Deactivate();
    jack_client_close(As(Client));
    // The destructor calls Close again; the null pointer makes that second call return at once.
    Client = nullptr;
}

} // namespace refhost::jack
