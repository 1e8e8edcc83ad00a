#include "HostedEffect.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "FuzzClock.h"
#include "ModuleAddress.h"
#include "Scratch.h"
#include "platform/Window.h"
#include "platform/headless/HeadlessTesting.h"

namespace fuzzsupport {

namespace {

std::unique_ptr<refhost::Module>& TheModule()
{
    static std::unique_ptr<refhost::Module> module;
    return module;
}

[[noreturn]] void Report(const std::vector<std::string>& findings)
{
    // The same line repeats for every block or every refused pin: each is printed once.
    std::fprintf(stderr, "==tessaron-fuzz== %zu problem(s) of the plug-in:\n", findings.size());
    std::set<std::string> seen;
    for (const std::string& line : findings) {
        if (seen.insert(line).second && seen.size() <= 20)
            std::fprintf(stderr, "  %s\n", line.c_str());
    }
    if (seen.size() > 20)
        std::fprintf(stderr, "  ... and %zu other lines\n", seen.size() - 20);
    std::abort();
}

// A channel pin per channel, eight channels at most: one change of the effect asks for eight
// pins at the most, each request after a fresh look at the pin count, and never adds a ninth
// channel pin. The longest run of requests to add pins, with nothing but those looks between.
size_t LongestRunOfPinAdds(const std::vector<refhost::TraceEntry>& trace)
{
    size_t longest = 0, run = 0;
    for (const refhost::TraceEntry& entry : trace) {
        if (entry.Opcode == HOST_ADD_OUTPUT)
            longest = std::max(longest, ++run);
        else if (entry.Opcode != HOST_NUM_OUTPUTS)
            run = 0;
    }
    return longest;
}

constexpr size_t kMostChannelPins = 8;

// The most channel pins any pin the effect added left; the host's own rewiring aside.
int32_t MostChannelPinsAdded(const std::vector<refhost::TraceEntry>& trace)
{
    int32_t most = 0;
    for (const refhost::TraceEntry& entry : trace)
        if (entry.Opcode == HOST_ADD_OUTPUT && entry.Result == 1)
            most = std::max(most, entry.PinCountAfter - 1);
    return most;
}

} // namespace

void ReportFinding(const std::string& line)
{
    Report({line});
}

void LoadModuleOnce()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    PrepareScratch();
    std::string error;
    TheModule() = refhost::Module::Load(refhost::Module::DefaultPath(), &error);
    if (!TheModule()) {
        std::fprintf(stderr, "fuzz: %s\n", error.c_str());
        std::exit(2);
    }
    RememberModule(reinterpret_cast<const void*>(TheModule()->LoadEffect));
}

refhost::Settings FuzzSettings(int32_t blockLength, int32_t sampleFormat)
{
    refhost::Settings settings;
    settings.BlockLength = blockLength;
    settings.SampleFormat = sampleFormat;
    settings.TraceProcessCallbacks = false;
    return settings;
}

HostedEffect::HostedEffect(const refhost::Settings& settings, bool registerParameters)
{
    FuzzClock::Reset();
    platform::headless::ResetCommonDialogs();
    WindowsBefore = platform::headless::WindowCount();
    std::string error;
    Instance = refhost::Instance::Create(*TheModule(), settings, &error);
    if (!Instance)
        Report({"Instance::Create: " + error});
    if (registerParameters)
        Instance->RegisterParameters();
}

HostedEffect::~HostedEffect()
{
    Finish();
}

namespace {

// The end of a run of blocks, told by the processing thread as it exits: its thread-local
// objects go after the host has marked the run done.
struct RunEnd {
    std::mutex Lock;
    std::condition_variable Ended;
    bool Done = false;
};

struct RunEndNotice {
    std::shared_ptr<RunEnd> End;
    ~RunEndNotice()
    {
        if (!End)
            return;
        std::lock_guard<std::mutex> guard(End->Lock);
        End->Done = true;
        End->Ended.notify_all();
    }
};

// Longer than any run of blocks takes; a run still going then waits on this thread, which the
// host's own wait below serves.
constexpr std::chrono::seconds kLongestRun{10};

} // namespace

void HostedEffect::RunBlocks(int blocks, bool controlByteSet)
{
    if (blocks <= 0)
        return;
    // What the host's calls posted to the dialog (a committed edit, a seek) runs now, as the
    // user-interface thread's message loop would run it, and not beside a block.
    Instance->PumpUI();

    auto end = std::make_shared<RunEnd>();
    refhost::ProcessOptions options;
    options.Control = uint8_t(controlByteSet ? 1 : 0);
    options.AfterBlock = [end](int) {
        thread_local RunEndNotice notice;
        notice.End = end;
        FuzzClock::Advance(kBlockStepMs);
        return true;
    };
    // This thread waits for the whole run before it pumps the dialog's messages: the progress
    // posts of the blocks then run after the last block, in their order, whatever the timing.
    // The host's wait then finds the run done and only collects it.
    Instance->BeginProcessing(blocks, options);
    {
        std::unique_lock<std::mutex> lock(end->Lock);
        end->Ended.wait_for(lock, kLongestRun, [&] { return end->Done; });
    }
    Instance->WaitProcessing();
}

refhost::DialogDriver& HostedEffect::User()
{
    if (!Actions) {
        platform::ShowWindow(Instance->DialogWindow(), true);
        Actions = std::make_unique<refhost::DialogDriver>(testsupport::DialogUser(Instance->DialogWindow()));
    }
    return *Actions;
}

void HostedEffect::Finish()
{
    if (!Instance)
        return;
    if (Instance->Running())
        Instance->Stop();
    const bool lockHeld = Instance->TotalLockDepth() != 0;
    const std::vector<refhost::TraceEntry> trace = Instance->Trace();
    const size_t pinsAsked = LongestRunOfPinAdds(trace);
    const int32_t channelPins = MostChannelPinsAdded(trace);
    Actions.reset();
    Instance->Unload();
    std::vector<std::string> findings = Instance->Violations();
    if (lockHeld)
        findings.push_back("HOST_LOCK held at the end of the input");
    if (pinsAsked > kMostChannelPins)
        findings.push_back("one change asked for " + std::to_string(pinsAsked) + " channel pins, more than " +
                           std::to_string(kMostChannelPins));
    if (size_t(channelPins) > kMostChannelPins)
        findings.push_back("a pin the effect added made " + std::to_string(channelPins) + " channel pins, more than " +
                           std::to_string(kMostChannelPins));
    Instance.reset();
    platform::headless::ResetCommonDialogs();
    const size_t windows = platform::headless::WindowCount();
    if (windows != WindowsBefore)
        findings.push_back(std::to_string(windows) + " windows after the effect was unloaded, " +
                           std::to_string(WindowsBefore) + " before it was loaded");
    if (!findings.empty())
        Report(findings);
}

} // namespace fuzzsupport

// libFuzzer's start-up call of every hosted target, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::LoadModuleOnce();
    return 0;
}
