// The run of `tessaron-host jack`: the plug-in set up as `play` sets it up, its ports on the
// server, one block a period on the server's thread, the dialog pumped and the run watched here on
// the host's UI thread, the script's changes from a host thread, and a clean end.

#include "JackHost.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <thread>

#include "JackClient.h"
#include "PeriodEngine.h"
#include "PortWiring.h"
#include "FileVerdict.h"
#include "Script.h"
#include "ScriptRunner.h"
#include "host/PinFormat.h"
#include "output/Interrupt.h"

namespace refhost::jack {

namespace {

using cli::Console;
using cli::JsonValue;

constexpr double kMaxSeconds = 1e7;
constexpr size_t kMaxConnections = 64;

// ---- SIGINT ----

std::atomic<bool> Interrupted{false};

extern "C" void OnJackInterrupt(int)
{
    Interrupted.store(true);
}

// SIGINT ends the run instead of the process while it lasts.
class InterruptScope {
public:
    InterruptScope()
    {
        Interrupted.store(false);
        Previous = std::signal(SIGINT, OnJackInterrupt);
    }
    ~InterruptScope() { std::signal(SIGINT, Previous == SIG_ERR ? SIG_DFL : Previous); }
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

private:
    void (*Previous)(int) = SIG_DFL;
};

std::string Micros(int64_t nanoseconds)
{
    return std::to_string((nanoseconds + 500) / 1000) + " us";
}

bool CheckOptions(const Options& options, std::string& reason)
{
    if (!std::isfinite(options.Seconds) || options.Seconds < 0 || options.Seconds > kMaxSeconds) {
        reason = "--seconds takes a time from 0 to " + std::to_string(int64_t(kMaxSeconds)) + " seconds";
        return false;
    }
    if (options.Setup.PinFlags & PIN_SCALAR) {
        reason = "scalar pins hold one sample a block, and a port plays a period of them: give --pins playbuffer or vector-T";
        return false;
    }
    if (options.Connect.size() > kMaxConnections) {
        reason = "at most " + std::to_string(kMaxConnections) + " ports to connect";
        return false;
    }
    if (options.ClientName.empty()) {
        reason = "the client needs a name";
        return false;
    }
    return true;
}

// ---- The run ----

// The client's listener from its opening on: the engine needs the instance, which needs the
// server's period, which needs the client. Periods reach the engine once it exists (none runs
// before Activate); a server that leaves before is remembered.
class EventsForwarder final : public ClientEvents {
public:
    void Attach(PeriodEngine* engine) { Target.store(engine); }
    bool LeftEarly() const { return Early.load(); }

    void Period(uint32_t frames) override
    {
        if (PeriodEngine* target = Target.load(std::memory_order_acquire))
            target->Period(frames);
    }
    void PeriodChanged(uint32_t frames) override
    {
        if (PeriodEngine* target = Target.load())
            target->PeriodChanged(frames);
    }
    void Xrun() override
    {
        if (PeriodEngine* target = Target.load())
            target->Xrun();
    }
    void ServerGone() override
    {
        Early.store(true);
        if (PeriodEngine* target = Target.load())
            target->ServerGone();
    }

private:
    std::atomic<PeriodEngine*> Target{nullptr};
    std::atomic<bool> Early{false};
};

class JackRun {
public:
    JackRun(const Options& options, Module& module, const Console& console) : Opts(options), Owner(module), Out(console) {}
    ~JackRun() { Finish(); }

    // UI thread, all of it.
    int Go();

private:
    int Prepare();
    int Play();
    void ReportRises(bool& ended);
    void ReportXruns();
    void ReportNotes();
    void ApplyPeriod(uint32_t frames);
    void Finish();
    void Summary();
    std::string Seconds(uint64_t frames) const;
    int Failed(const std::string& what, int status = cli::kFailed);
    int Status(int status) const;

    const Options& Opts;
    Module& Owner;
    const Console& Out;

    // What the user asked for, checked, and the verdict on its file.
    cli::PlaySetup Setup;
    cli::FileVerdict Verdict;
    std::vector<ScriptStep> Steps;

    // The parts, in the order they are made; Finish takes them down in reverse.
    EventsForwarder Listener;
    std::unique_ptr<JackClient> Client;
    std::unique_ptr<Instance> Host;
    std::unique_ptr<PeriodEngine> Engine;
    std::unique_ptr<PortWiring> Wiring;
    std::unique_ptr<ScriptRunner> Runner;

    // The run as it goes.
    uint32_t Rate = 0;
    bool Started = false;      // the plug-in's Start was called
    bool Loaded = false;       // the instance is to be unloaded
    uint64_t XrunsShown = 0;
    LockHoldReport Holds; // the plug-in's HOST_LOCK holds while it played, taken before its Stop
};

int JackRun::Failed(const std::string& what, int status)
{
    Finish();
    return Status(Out.Fail(what, status));
}

// The plug-in's broken rules, one warning each; they turn success into status 3.
int JackRun::Status(int status) const
{
    if (!Host)
        return status;
    auto violations = Host->Violations();
    if (Engine && Engine->BrokeReturn())
        violations.push_back("Process answered other than 1");
    for (const std::string& violation : violations)
        Out.Warn("check: " + violation);
    return violations.empty() || status != cli::kDone ? status : cli::kContractBroken;
}

int JackRun::Go()
{
    std::string reason;
    if (!CheckOptions(Opts, reason))
        return Out.Fail(reason, cli::kUsage);
    Setup = Opts.Setup;
    if (const int status = cli::ResolveType(Setup, reason))
        return Out.Fail(reason, status);
    if (!Opts.Script.empty()) {
        // The script is read whole: a FIFO or a device would hold the read.
        const cli::SampleFileFacts script = cli::InspectSampleFile(Opts.Script, false);
        if (script.NotRegular)
            return Out.Fail("cannot read the script '" + Opts.Script + "': " + script.NotReadable, cli::kUsage);
    }
    if (!Opts.Script.empty() && !LoadScript(Opts.Script, Setup.Type, Steps, reason))
        return Out.Fail(reason, cli::kUsage);
    const int prepared = Prepare();
    return prepared != cli::kDone ? prepared : Play();
}

// The client, the instance set up for the server's period, its ports. UI thread.
int JackRun::Prepare()
{
    std::string reason;
    Client = JackClient::Open(Opts.ClientName, Opts.Server, Listener, reason);
    if (!Client)
        return Out.Fail(reason);
    Rate = Client->Rate();
    const uint32_t period = Client->PeriodFrames();
    if (Rate == 0 || period == 0 || period > uint32_t(kMaxPinBytes / sizeof(double)))
        return Failed("the JACK server reports a period of " + std::to_string(period) + " frames at " +
                      std::to_string(Rate) + " Hz");

    // The one verdict on the file; a file it refuses never reaches the plug-in.
    Verdict = cli::JudgeFile(Setup);
    if (!Verdict.Plays)
        return Failed(Verdict.Rule);
    Host = Instance::Create(Owner, cli::HostSettingsFor(Setup, int32_t(period)), &reason);
    if (!Host)
        return Failed(reason);
    Loaded = true;
    Host->RegisterParameters();
    cli::PlugInView view;
    if (!cli::SetUpToPlay(*Host, Setup, int32_t(period), Verdict, view))
        return Failed(Verdict.Rule);

    Engine = std::make_unique<PeriodEngine>(*Host, *Client, Setup.Type, Setup.DeviceBits, period);
    Listener.Attach(Engine.get());
    Wiring = std::make_unique<PortWiring>(*Engine, *Client, Opts.Connect);
    if (!Engine->SyncPorts(reason))
        return Failed(reason);

    std::string ports;
    std::vector<JsonValue> portNames;
    for (int32_t k = 0; k < Engine->PortCount(); ++k) {
        ports += (k ? ", " : "") + Engine->PortFullName(k);
        portNames.emplace_back(Engine->PortFullName(k));
    }
    Out.Event("playing '" + view.FileName + "' into " + ports + ": " + std::to_string(view.Channels) + " channels, " +
                  cli::PinFlagsText(view.Pins.Flags) + " pins of " + std::to_string(period) + " frames at " +
                  std::to_string(Rate) + " Hz",
              "playing",
              {{"file", view.FileName}, {"client", Client->Name()}, {"ports", JsonValue::Array(portNames)},
               {"channels", int(view.Channels)}, {"pins", cli::PinFlagsText(view.Pins.Flags)},
               {"period", int64_t(period)}, {"rate", int64_t(Rate)}});
    if (Setup.Type == Wave16 && Verdict.Rate != 0 && Verdict.Rate != Rate)
        Out.Warn("the file's rate is " + std::to_string(Verdict.Rate) + " Hz and the server's " +
                     std::to_string(Rate) + " Hz: it plays at the server's",
                 {{"file_rate", int64_t(Verdict.Rate)}, {"server_rate", int64_t(Rate)}});
    return cli::kDone;
}

// Start, activate, connect, play until an end, finish. UI thread.
int JackRun::Play()
{
    std::string reason;
    Host->Start();
    Started = true;
    if (!Client->Activate(reason))
        return Failed(reason);
    if (!Wiring->Sync(reason))
        return Failed(reason);
    Runner = std::make_unique<ScriptRunner>(*Host, *Engine, Rate, Steps,
                                            [this](std::string& why) { return Wiring->Sync(why); });
    // Blocks run from the next period on, so the file's first block reaches every connection.
    const uint64_t wantedFrames = Opts.Seconds > 0 ? uint64_t(std::llround(Opts.Seconds * double(Rate))) : 0;
    // The summary's lock holds are those of the periods played: from here to the Stop.
    Host->ClearLockHolds();
    Engine->Begin(wantedFrames);
    Runner->Start();

    bool ended = false;
    std::string failure;
    while (!ended) {
        Host->PumpUI();
        ReportRises(ended);
        ReportXruns();
        ReportNotes();
        const uint32_t server = Engine->ServerFrames();
        if (server != Engine->PinFrames())
            ApplyPeriod(server);
        if (wantedFrames && Engine->FramesPlayed() >= wantedFrames)
            ended = true;
        if (Engine->Gone() || Listener.LeftEarly()) {
            failure = "the JACK server went away";
            ended = true;
        }
        // SIGINT while the run lasts, or the command line's own interrupts (SIGTERM, SIGHUP).
        if (Interrupted.load() || cli::InterruptRequested()) {
            if (wantedFrames && Engine->FramesPlayed() < wantedFrames)
                failure = "interrupted after " + Seconds(Engine->FramesPlayed()) + " of the " +
                          std::to_string(Opts.Seconds) + " s asked for";
            ended = true;
        }
        if (!ended)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    Finish();
    ReportXruns();
    ReportNotes();
    Summary();
    if (!failure.empty())
        return Status(Out.Fail(failure));
    return Status(cli::kDone);
}

std::string JackRun::Seconds(uint64_t frames) const
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", Rate ? double(frames) / double(Rate) : 0.0);
    return text;
}

// UI thread: each rise of the status pin; without Loop the first is the end of the file.
void JackRun::ReportRises(bool& ended)
{
    uint64_t block = 0;
    while (Engine->NextStatusRise(block)) {
        Out.Event("status rose in block " + std::to_string(block), "status_rose", {{"block", block}});
        if (Host->GetByte(1) == 0)
            ended = true;
    }
}

// UI thread: xruns as the server reported them to this client since the last look.
void JackRun::ReportXruns()
{
    const uint64_t xruns = Engine->Xruns();
    for (; XrunsShown < xruns; ++XrunsShown)
        Out.Event("xrun " + std::to_string(XrunsShown + 1) + " after " + Seconds(Engine->FramesPlayed()) +
                      ": the server reports a period that a client did not finish in time",
                  "xrun", {{"count", XrunsShown + 1}, {"frames", Engine->FramesPlayed()}});
}

// UI thread: what the script's changes did.
void JackRun::ReportNotes()
{
    if (!Runner)
        return;
    for (const ScriptRunner::Note& note : Runner->TakeNotes()) {
        const std::string where = "script line " + std::to_string(note.Step->Line) + " at " +
                                  Seconds(uint64_t(std::llround(note.Step->Seconds * double(Rate))));
        if (note.Problem)
            Out.Warn(where + ": " + note.Text, {{"line", note.Step->Line}});
        else
            Out.Event(where + ": " + note.Text, "change",
                      {{"line", note.Step->Line}, {"seconds", note.Step->Seconds}, {"change", note.Text}});
    }
}

// UI thread: the server's period became `frames`. The pins are set again and the plug-in reopens
// its stream for blocks of the new length; the position goes back to where it was, as near as the
// plug-in's block position tells it (a second of a WAV file, a block of a raw one). Periods play
// silence meanwhile.
void JackRun::ApplyPeriod(uint32_t frames)
{
    const uint32_t before = Engine->PinFrames();
    if (frames == 0 || frames > uint32_t(kMaxPinBytes / sizeof(double))) {
        Out.Warn("the server's period of " + std::to_string(frames) + " frames cannot be played: silence");
        Engine->SetPinFrames(frames);
        return;
    }
    Engine->Hold();
    int32_t position = Host->GetInt(4);
    Host->SetBlockLength(int32_t(frames));
    PinFormat format = Host->PinRecord(0);
    format.Buffer = nullptr;
    format.Length = format.Count = int32_t(frames);
    Host->PinFormatChanged(&format);
    if (Setup.Type != Wave16)
        position = int32_t(int64_t(position) * int64_t(before) / int64_t(frames));
    Host->SetInt(4, position);
    Engine->SetPinFrames(frames);
    Engine->Release();
    const PinFormat now = Host->PinRecord(0);
    if (now.Count != int32_t(frames))
        Out.Warn("the plug-in did not take pins of " + std::to_string(frames) + " frames: silence until it does");
    else
        Out.Event("the period is " + std::to_string(frames) + " frames now (it was " + std::to_string(before) +
                      "): pins set again",
                  "period", {{"frames", int64_t(frames)}, {"was", int64_t(before)}});
}

// UI thread: silence, no more periods, Stop, the ports, unload, leave. Safe at any stage.
void JackRun::Finish()
{
    if (Runner)
        Runner->Stop();
    if (Engine)
        Engine->Halt();
    if (Client)
        Client->Deactivate(); // no period runs after this
    if (Host && Started) {
        Holds = Host->LockHolds();
        Host->Stop();
        Started = false;
    }
    if (Engine)
        Engine->RemoveAllPorts();
    if (Host && Loaded) {
        Host->Unload();
        Loaded = false;
    }
    if (Client)
        Client->Close();
}

// The plug-in's HOST_LOCK holds by operation, longest first, as JSON:
// [{"operation":"SetParameter 0","holds":1,"longest_ns":..,"total_ns":..}, ...].
JsonValue HoldsByOperation(const LockHoldReport& holds)
{
    std::vector<JsonValue> rows;
    for (const OperationLockHolds& operation : holds.Operations)
        rows.push_back(JsonValue::Raw(cli::JsonObject({{"operation", operation.Operation},
                                                       {"holds", operation.Held.Holds},
                                                       {"longest_ns", operation.Held.LongestNs},
                                                       {"total_ns", operation.Held.TotalNs}})));
    return JsonValue::Array(rows);
}

void JackRun::Summary()
{
    if (!Engine)
        return;
    const LockHoldReport& holds = Holds;
    const uint64_t silent = Engine->LockBusyPeriods() + Engine->SettlingPeriods();
    const double periodUs = Rate ? 1e6 * double(Engine->PinFrames()) / double(Rate) : 0.0;
    Out.Event("played " + Seconds(Engine->FramesPlayed()) + ": " + std::to_string(Engine->BlocksRun()) + " blocks, " +
                  std::to_string(silent) + " periods of silence (" + std::to_string(Engine->LockBusyPeriods()) +
                  " with the host's lock taken, " + std::to_string(Engine->SettlingPeriods()) +
                  " setting pins); " + std::to_string(Engine->Xruns()) + " xruns; longest Process " +
                  Micros(Engine->LongestProcessNanoseconds()) + " of a " + std::to_string(int64_t(periodUs + 0.5)) +
                  " us period; " + holds.Line(),
              "summary",
              {{"frames", Engine->FramesPlayed()}, {"periods", Engine->Periods()}, {"blocks", Engine->BlocksRun()},
               {"lock_busy", Engine->LockBusyPeriods()}, {"settling", Engine->SettlingPeriods()},
               {"xruns", Engine->Xruns()}, {"longest_process_ns", Engine->LongestProcessNanoseconds()},
               {"status_rises_lost", Engine->LostStatusRises()}, {"lock_holds", holds.All.Holds},
               {"lock_longest_ns", holds.All.LongestNs}, {"lock_longest_during", holds.LongestDuring},
               {"lock_longest_thread", holds.LongestThread}, {"lock_total_ns", holds.All.TotalNs},
               {"lock_by_operation", HoldsByOperation(holds)}});
}

} // namespace

int Run(const Options& options, Module& module, cli::Console& console)
{
    InterruptScope interrupts;
    JackRun run(options, module, console);
    return run.Go();
}

int Run(const Options& options, cli::Console& console)
{
    std::string reason;
    auto module = Module::Load(options.ModulePath.empty() ? Module::DefaultPath() : options.ModulePath, &reason);
    if (!module)
        return console.Fail(reason);
    return Run(options, *module, console);
}

} // namespace refhost::jack
