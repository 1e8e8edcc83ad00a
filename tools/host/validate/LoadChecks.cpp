// Loading and unloading: the first load of the module in a fresh process, loads again once it
// was unloaded, many cycles of modules and instances, and two instances side by side.

#include <cstring>

#include "Checks.h"
#include "Hosting.h"

namespace refhost::validate {

namespace {

// Not zero, so a terminator found in a buffer is one the module wrote, and a changed guard byte
// shows a write past the end.
constexpr uint8_t kUnwritten = 0xA5;
constexpr size_t kGuard = 32;

// A buffer the module writes a text of at most `size` bytes into, with guard bytes behind it.
struct TextBuffer {
    explicit TextBuffer(size_t size) : Size(size), Bytes(size + kGuard, kUnwritten) {}
    char* Data() { return reinterpret_cast<char*>(Bytes.data()); }
    // Searches the first Size bytes only: a terminator that landed in the guard does not count.
    bool Terminated() const { return std::memchr(Bytes.data(), 0, Size) != nullptr; }
    bool GuardIntact() const
    {
        for (size_t i = Size; i < Bytes.size(); ++i)
            if (Bytes[i] != kUnwritten)
                return false;
        return true;
    }
    size_t Size;
    std::vector<uint8_t> Bytes;
};

// Two separate findings, since a name can lack its terminator without running over, or run over
// with a terminator in place. The buffer must be of kEffectNameSize bytes, the size both messages
// quote.
void CheckName(CheckContext& check, const TextBuffer& name, const char* who)
{
    if (!name.Terminated())
        check.Fail(std::string(who) + " wrote a name without a terminator in its " + std::to_string(kEffectNameSize) + " bytes");
    if (!name.GuardIntact())
        check.Fail(std::string(who) + " wrote past the " + std::to_string(kEffectNameSize) + " bytes of the name");
}

} // namespace

void CheckLoad(CheckContext& check)
{
    // The first check of a fresh child: this is the module's first load in the process.
    auto module = check.LoadModule();
    if (!module)
        return;

    check.Step("GetInfoEffect");
    TextBuffer name{size_t(kEffectNameSize)};
    int32_t value = 0x5A5A5A5A;
    EffectInfo info;
    // A count the module leaves unwritten keeps the pattern 0xA5 in every byte; its top bit is
    // set, so as a signed number it is negative and fails the range tests below.
    std::memset(&info, kUnwritten, sizeof info);
    module->GetInfoEffect(name.Data(), &value, &info);
    CheckName(check, name, "GetInfoEffect");
    // At least one output is required, while an effect without inputs passes the next test.
    if (info.OutputCount < 1 || info.OutputCount > kMaxPins)
        check.Fail("GetInfoEffect announced " + std::to_string(info.OutputCount) + " output pins");
    if (info.InputCount < 0 || info.InputCount > kMaxPins)
        check.Fail("GetInfoEffect announced " + std::to_string(info.InputCount) + " input pins");
    check.Step("GetInfoEffect without an info record");
    // A buffer of its own, whose text is not looked at: this step asks only that the module
    // returns when the record is null.
    TextBuffer again{size_t(kEffectNameSize)};
    module->GetInfoEffect(again.Data(), &value, nullptr);

    auto host = check.NewInstance(*module, {}, "the first in the process");
    if (!host)
        return;
    check.Step("GetEffectName");
    TextBuffer effectName{size_t(kEffectNameSize)};
    host->GetEffectName(effectName.Data());
    CheckName(check, effectName, "GetEffectName");
    check.Step("RegisterParameters");
    host->RegisterParameters();
    check.TakeViolations(*host, "(the first instance)");
    check.Unload(host, "(the first instance)");
    check.Step("unloading the module");
    // Comes after the instance's unload, since the effect's code lives in the module.
    module.reset();
}

void CheckReload(CheckContext& check)
{
    // Loads after the first, each a module cycle (load, an instance, unload) or, every third, a
    // module kept loaded through two instance cycles.
    const int cycles = check.Scaled(4, 40);
    // Stops at the first failed cycle, as later ones would run on a process already found at
    // fault. Cycles 1 to 4 go: no file; file; no file and then a second instance with one; file.
    for (int cycle = 1; cycle <= cycles && !check.Failed(); ++cycle) {
        const std::string context = "cycle " + std::to_string(cycle) + " of " + std::to_string(cycles);
        auto module = check.LoadModule();
        if (!module)
            return;
        // Even cycles play the file and odd ones do not, so a reload is tried both ways.
        ShortLife(check, *module, context, cycle % 2 == 0);
        if (cycle % 3 == 0)
            ShortLife(check, *module, context + ", a second instance of the same load", true);
        // Once is enough. It comes after an instance has lived and gone, with the module still
        // loaded, and it is judged only by the call returning.
        if (cycle == 1) {
            check.Step("UnLoadEffect of a null effect");
            module->UnLoadEffect(nullptr);
        }
        check.Step("unloading the module (" + context + ")");
        module.reset();
    }
}

void CheckTwoInstances(CheckContext& check)
{
    auto module = check.LoadModule();
    if (!module)
        return;
    // Different lengths, so that a block length the module kept for all its effects, not for each,
    // would be wrong for one of the two.
    Settings longBlocks, shortBlocks;
    longBlocks.BlockLength = 256;
    shortBlocks.BlockLength = 64;
    auto first = check.NewInstance(*module, longBlocks, "the first of two");
    auto second = check.NewInstance(*module, shortBlocks, "the second of two");
    if (!first || !second)
        return;
    if (first->GetEffect() == second->GetEffect())
        check.Fail("LoadEffect returned the same effect twice");
    // Two effects without a dialog both give null and would compare equal, so the first window is
    // tested before the comparison.
    if (first->DialogWindow() && first->DialogWindow() == second->DialogWindow())
        check.Fail("two effects answer one dialog window");
    check.Step("RegisterParameters of both");
    first->RegisterParameters();
    second->RegisterParameters();
    // A stereo file for one and a mono file for the other, so the two do not play the same data.
    OfferFile(check, *first, check.Samples().Stereo);
    OfferFile(check, *second, check.Samples().Mono);

    const int blocks = check.Scaled(8, 64);
    check.Step("blocks of both at once, on two processing threads");
    first->Start();
    second->Start();
    // Both runs are begun before either is waited for, which lets them overlap; ProcessBlocks on
    // one and then the other would run them in turn.
    first->BeginProcessing(blocks);
    second->BeginProcessing(blocks);
    const ProcessReport firstRun = first->WaitProcessing();
    const ProcessReport secondRun = second->WaitProcessing();
    if (!firstRun.AllReturnedOne || !secondRun.AllReturnedOne)
        check.Fail("Process did not answer 1 while two instances ran");
    // Taken once both runs have been waited for, and before the first instance is unloaded, so
    // findings from the shared run are not mixed with those of the run alone.
    check.TakeViolations(*first, "(the first of two instances)");
    check.TakeViolations(*second, "(the second of two instances)");

    check.Step("Stop and unload the first; the second plays on");
    first->Stop();
    check.Unload(first, "(the first of two instances)");
    // The second was not stopped or started again in between: anything it shared with the first
    // and lost at that unload is met by these blocks.
    const ProcessReport alone = second->ProcessBlocks(blocks);
    second->Stop();
    if (!alone.AllReturnedOne)
        check.Fail("Process did not answer 1 once the other instance was gone");
    check.TakeViolations(*second, "(the second instance, once the first was gone)");
    check.Unload(second, "(the second of two instances)");
}

} // namespace refhost::validate
