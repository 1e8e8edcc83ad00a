// Each operation a host may call on a thread of its choosing, called on a second thread while
// blocks run; and whenever that call holds the plug-in's lock, the UI thread is made to wait for
// the lock too, inside one of the dialog's own handlers (an action of the dialog found to take the
// lock, posted to it). A call that sends to the dialog while it holds the lock waits for ever
// then: the call, or the whole UI thread, hangs, and the watchdog reports it. Last, the effect is
// unloaded on a host thread while the UI thread does not pump, and its dialog must be gone once
// the UI thread has handled its messages.

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "Checks.h"
#include "DialogDriver.h"
#include "Hosting.h"
#include "Values.h"

namespace refhost::validate {

namespace {

// The posted actions after which the UI thread took the lock: each tried once, alone.
std::vector<DialogControl> LockingControls(CheckContext& check, Instance& host, const std::vector<DialogControl>& controls)
{
    std::vector<DialogControl> locking;
    for (const DialogControl& control : controls) {
        if (!platform::IsWindowEnabled(control.Window))
            continue;
        host.ClearTrace();
        check.Step("does " + DialogDriver(host.DialogWindow()).Post(control) + " take the lock?");
        host.PumpUI();
        for (const TraceEntry& entry : host.TraceOf(HOST_LOCK))
            if (entry.Thread == ThreadRole::Ui) {
                locking.push_back(control);
                break;
            }
    }
    return locking;
}

// The host's engine stops before Stop and runs again after Start: no block of a stopped effect.
enum class Engine { Runs, StopsBefore, StartsAfter };

struct Operation {
    std::string Name;
    std::function<void()> Call;
    Engine Blocks = Engine::Runs;
};

std::vector<Operation> Operations(CheckContext& check, Instance& host, Project& saved)
{
    std::vector<Operation> operations;
    for (const ParamCopy& param : Registered(host)) {
        for (ParameterValue& value : CoveringValues(param, check.Samples())) {
            auto bytes = std::make_shared<std::vector<uint8_t>>(std::move(value.Bytes));
            operations.push_back({"SetParameter " + std::to_string(param.Id) + " (\"" + param.Name + "\") = " + value.Shown,
                                  [&host, id = param.Id, bytes] { host.SetParameter(id, bytes->data()); }});
        }
    }
    operations.push_back({"GetParameter of every registered id", [&host] {
                              for (const ParamCopy& param : Registered(host)) {
                                  std::vector<uint8_t> buffer(ReadSize(param) + 64, 0);
                                  host.GetParameter(param.Id, buffer.data());
                              }
                          }});
    operations.push_back({"SaveSettings", [&host, &saved] { saved = host.SaveProject(); }});
    operations.push_back({"LoadSettings", [&host, &saved] { host.RestoreProject(saved); }});
    operations.push_back({"PinFormatChanged to vectors", [&host] {
                              PinFormat format = MakePin(PIN_VECTOR | PIN_INT16, 16);
                              host.PinFormatChanged(&format);
                          }});
    operations.push_back({"PinFormatChanged to play buffers", [&host] {
                              PinFormat format = MakePin(PIN_PLAY_BUFFER, host.BlockLength());
                              host.PinFormatChanged(&format);
                          }});
    operations.push_back({"GetPinFormat and GetPinName of every pin", [&host] {
                              for (int32_t pin = 0; pin < host.PinCount(); ++pin) {
                                  PinFormat record = host.PinRecord(pin);
                                  host.GetPinFormat(pin, 1, &record);
                                  char name[64] = {};
                                  host.GetPinName(pin, 0, name);
                              }
                          }});
    operations.push_back({"Notify", [&host] { host.Notify(0, 1); }});
    operations.push_back({"Stop", [&host] { host.Stop(); }, Engine::StopsBefore});
    operations.push_back({"Start", [&host] { host.Start(); }, Engine::StartsAfter});
    return operations;
}

} // namespace

void CheckHostThreads(CheckContext& check)
{
    auto module = check.LoadModule();
    if (!module)
        return;
    // A 32-bit device, so that more of a dialog's choices are open (integer samples of another
    // width than the device's can be adjusted).
    Settings settings;
    settings.BlockLength = 64;
    settings.SampleFormat = HOST_SAMPLES_32BIT;
    // Blocks run without end here, and the trace is not cleared between the operations: a trace
    // of their every question would outgrow a 32-bit process. What Process may not call is
    // checked all the same.
    settings.TraceProcessCallbacks = false;
    auto host = check.NewInstance(*module, settings);
    if (!host)
        return;
    check.Step("RegisterParameters");
    host->RegisterParameters();
    OfferFile(check, *host, check.Samples().Stereo);
    platform::WindowHandle dialog = host->DialogWindow();
    const bool hasDialog = dialog && platform::IsWindow(dialog);
    const auto answers = AnswerModals(check, *host);
    std::vector<DialogControl> locking;
    if (hasDialog) {
        platform::ShowWindow(dialog, true);
        locking = LockingControls(check, *host, FindControls(dialog));
        std::string found;
        for (const DialogControl& control : locking)
            found += (found.empty() ? "" : ", ") + Describe(control);
        check.Step("the dialog's actions that take the lock: " + (found.empty() ? std::string("none") : found));
    }
    check.Step("Start");
    host->Start();

    // Each time a host thread has taken the lock, the UI thread is set waiting for it.
    std::atomic<size_t> next{0};
    host->AfterHostThreadLock = [&] {
        if (locking.empty())
            return;
        DialogDriver(dialog).Post(locking[next++ % locking.size()]);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (!host->UiThreadWaitsForLock() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    };

    Project saved;
    const int repeats = check.Scaled(1, 3);
    std::vector<Operation> operations = Operations(check, *host, saved);
    auto blocks = std::make_unique<EndlessBlocks>(*host);
    for (int repeat = 0; repeat < repeats; ++repeat) {
        for (const Operation& operation : operations) {
            if (operation.Blocks == Engine::StopsBefore) {
                blocks->Finish(check);
                blocks.reset();
            }
            const std::string what = operation.Name + " on a host thread while " +
                                     (blocks ? "blocks run" : "no block runs") +
                                     (locking.empty() ? "" : " and the dialog waits for the lock");
            check.Step(what);
            if (!host->RunOnHostThread(operation.Call, check.OperationTimeout()))
                check.Abandon(what + " did not return within " + std::to_string(check.OperationTimeout().count()) +
                              " ms (a deadlock)");
            host->PumpUI();
            check.TakeViolations(*host, "[" + what + "]");
            if (operation.Blocks == Engine::StartsAfter)
                blocks = std::make_unique<EndlessBlocks>(*host);
        }
    }
    if (blocks)
        blocks->Finish(check);
    blocks.reset();
    host->AfterHostThreadLock = nullptr;

    // UnLoadEffect on a host thread while the UI thread is busy with anything but pumping.
    check.Step("Stop");
    host->Stop();
    check.Step("UnLoadEffect on a host thread while the UI thread does not pump");
    std::atomic<bool> returned{false};
    std::thread unloader([&] {
        host->Unload();
        returned = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + check.OperationTimeout();
    while (!returned && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!returned)
        check.Abandon("UnLoadEffect on a host thread did not return while the UI thread did not pump");
    unloader.join();
    check.Step("the UI thread handles its messages after the unload");
    host->PumpUI();
    check.TakeViolations(*host, "[UnLoadEffect on a host thread]");
    host.reset();
}

} // namespace refhost::validate
