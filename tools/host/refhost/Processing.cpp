// Running blocks: Start/Stop frame a run, Process runs on the host's processing thread, each
// block under the host's lock, while the UI thread pumps the dialog's messages.

#include <chrono>
#include <cstring>

#include "HostContext.h"
#include "platform/Window.h"

namespace refhost {

void Instance::BeginProcessing(int blocks, const ProcessOptions& options)
{
    if (Worker.joinable())
        WaitProcessing();
    WorkerDone = false;
    WorkerReport = ProcessReport{};
    Worker = std::thread([this, blocks, options] {
        RunBlocks(blocks, options);
        WorkerDone = true;
    });
}

ProcessReport Instance::WaitProcessing()
{
    if (!Worker.joinable())
        return WorkerReport;
    while (!WorkerDone.load()) {
        {
            OperationScope scope(*this, "PumpMessages");
            platform::PumpMessages();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Worker.join();
    PumpUI();
    return WorkerReport;
}

ProcessReport Instance::ProcessBlocks(int blocks, const ProcessOptions& options)
{
    BeginProcessing(blocks, options);
    return WaitProcessing();
}

// The processing thread, under the host's lock: the records Process was given against the host's
// own, and the guard bytes on both sides of every pin's elements.
void Instance::CheckPinsAfterBlock(const PinFormat* records, size_t count, int block)
{
    for (size_t k = 0; k < Pins.size() && k < count; ++k) {
        Pin& pin = Pins[k];
        if (std::memcmp(&records[k], &pin.Format, sizeof(PinFormat)) != 0)
            Violation("Process changed the record of pin " + std::to_string(k));
        if (!GuardsIntact(pin))
            Violation(GuardDamage(pin, k, block));
    }
}

// The processing thread.
void Instance::RunBlocks(int blocks, ProcessOptions options)
{
    detail::ThisThread().ProcessingFor = this;
    ProcessReport report;
    std::vector<PinFormat> records;
    std::vector<PinFormat*> outputs;
    uint8_t control = options.Control.value_or(0);

    for (int block = 1; block <= blocks && Effect; ++block) {
        // Lockers on other threads get their turn between blocks.
        while (Waiters.load() > 0)
            std::this_thread::yield();
        std::lock_guard<std::recursive_mutex> guard(HostLock);

        // Process gets copies of the host's records, so that a write to them shows.
        records.clear();
        for (const Pin& pin : Pins)
            records.push_back(pin.Format);
        outputs.clear();
        for (PinFormat& record : records)
            outputs.push_back(&record);
        const uint8_t statusBefore = Pins.empty() || Pins.back().Bytes == 0 ? 0 : Pins.back().Elements()[0];
        control = options.Control.value_or(0);

        int32_t result = 0;
        {
            OperationScope scope(*this, "Process");
            // Read only to word a finding (a pin change while a block runs), which the lock orders.
            BlockRunning.store(true, std::memory_order_relaxed);
            if (options.AroundProcess)
                options.AroundProcess(true);
            result = scope.Call([&] {
                return Effect->Ops->Process(Effect, nullptr, options.NullOutputs ? nullptr : outputs.data(),
                                            options.Control ? &control : nullptr);
            });
            if (options.AroundProcess)
                options.AroundProcess(false);
            BlockRunning.store(false, std::memory_order_relaxed);
        }
        if (result != 1)
            report.AllReturnedOne = false;

        if (options.CheckEveryBlock || block == blocks)
            CheckPinsAfterBlock(records.data(), records.size(), block);
        const uint8_t statusAfter = Pins.empty() || Pins.back().Bytes == 0 ? 0 : Pins.back().Elements()[0];
        if (statusBefore == 0 && statusAfter != 0)
            report.StatusRose.push_back(block);
        report.BlocksRun = block;
        if (options.AfterBlock && !options.AfterBlock(block)) {
            if (!options.CheckEveryBlock && block != blocks)
                CheckPinsAfterBlock(records.data(), records.size(), block);
            break;
        }
    }
    WorkerReport = report;
    detail::ThisThread().ProcessingFor = nullptr;
}

// The caller's thread, which an audio engine owns. The host's lock is tried, not waited for (but
// for a patience a small part of the deadline): a host thread that holds it longer costs this
// block, and the caller plays silence instead of missing its deadline. Nothing here allocates: the records live in the instance, and a finding is the only
// path that builds a text.
HereBlock Instance::ProcessBlockHere(int32_t frames, BlockSink sink, void* context, uint8_t control, int64_t patienceNs)
{
    HereBlock here;
    std::unique_lock<std::recursive_mutex> guard(HostLock, std::try_to_lock);
    if (!guard.owns_lock() && patienceNs > 0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(patienceNs);
        while (!guard.try_lock() && std::chrono::steady_clock::now() < until) {
        }
    }
    if (!guard.owns_lock()) {
        here.Outcome = BlockOutcome::LockBusy;
        return here;
    }
    const size_t count = Pins.size();
    if (!Effect || count < 2 || count > size_t(kMaxPins))
        return here;
    for (size_t k = 0; k + 1 < count; ++k)
        if (Pins[k].Format.Count != frames) {
            here.Outcome = BlockOutcome::PinsDiffer;
            return here;
        }

    detail::CurrentCall& current = detail::ThisThread();
    Instance* const wasProcessingFor = current.ProcessingFor;
    current.ProcessingFor = this;
    // Process gets copies of the host's records, so that a write to them shows.
    for (size_t k = 0; k < count; ++k) {
        HereRecords[k] = Pins[k].Format;
        HereOutputs[k] = &HereRecords[k];
    }
    const uint8_t statusBefore = Pins.back().Bytes == 0 ? 0 : Pins.back().Elements()[0];
    const int block = ++HereBlocks;
    int32_t result = 0;
    {
        OperationScope scope(*this, "Process");
        BlockRunning.store(true, std::memory_order_relaxed);
        const auto began = std::chrono::steady_clock::now();
        result = scope.Call([&] { return Effect->Ops->Process(Effect, nullptr, HereOutputs, &control); });
        here.ProcessNanoseconds =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began).count();
        BlockRunning.store(false, std::memory_order_relaxed);
    }
    here.ReturnedOne = result == 1;
    CheckPinsAfterBlock(HereRecords, count, block);
    const uint8_t statusAfter = Pins.back().Bytes == 0 ? 0 : Pins.back().Elements()[0];
    here.StatusRose = statusBefore == 0 && statusAfter != 0;
    if (sink)
        sink(context, HereOutputs, int32_t(count - 1));
    here.Outcome = BlockOutcome::Ran;
    current.ProcessingFor = wasProcessingFor;
    return here;
}

} // namespace refhost
