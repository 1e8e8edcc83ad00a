// The table of operations and the exports: every one of the 26 slots and the three exports is
// called once with sane arguments. On 32-bit Windows each goes through the strict call, which
// sees how many bytes of arguments the callee removed: every one must remove exactly its own.
// Every callback along the way must carry the effect LoadEffect returned (the host checks it).

#include <cstring>
#include <type_traits>

#include "Checks.h"
#include "Hosting.h"
#include "StrictCall.h"

namespace refhost::validate {

namespace {

template <class T> uint32_t Word(T* pointer) { return uint32_t(reinterpret_cast<uintptr_t>(pointer)); }
inline uint32_t Word(uint32_t value) { return value; }
inline uint32_t Word(int32_t value) { return uint32_t(value); }

std::string Slot(int number)
{
    return "slot " + std::to_string(number) + " (" + (number == 1 ? "the destructor" : EffectSlotName(number)) + ")";
}

#if defined(TESSARON_HAS_STRICT_CALL)
// What a strict call's answer says about the callee: 0 when it removed exactly its arguments.
void JudgeStack(CheckContext& check, const std::string& what, int32_t moved, size_t words)
{
    if (moved == 0)
        return;
    const int32_t removed = int32_t(words * 4) + moved;
    check.Fail(what + " removed " + std::to_string(removed) + " bytes of arguments, not its " +
               std::to_string(words * 4));
}
#endif

// Calls slot `number` of the effect's table with `args` after the effect, as the host's
// operation named after the slot. Answers the slot's result as a word.
template <class Fn, class... A>
uint32_t CallSlot(CheckContext& check, Instance& host, Fn EffectOps::*member, int number, A... args)
{
    KaEffect* const effect = host.GetEffect();
    uint32_t answer = 0;
    check.Step(Slot(number));
    host.CallAs(EffectSlotName(number), [&] {
#if defined(TESSARON_HAS_STRICT_CALL)
        const uint32_t words[] = {Word(effect), Word(args)...};
        const int32_t moved = StrictCall(reinterpret_cast<const void*>(effect->Ops->*member), words,
                                         int32_t(std::size(words)), &answer);
        JudgeStack(check, Slot(number), moved, std::size(words));
#else
        using Result = decltype((effect->Ops->*member)(effect, args...));
        if constexpr (std::is_void_v<Result>)
            (effect->Ops->*member)(effect, args...);
        else if constexpr (std::is_pointer_v<Result>)
            answer = uint32_t(reinterpret_cast<uintptr_t>((effect->Ops->*member)(effect, args...)));
        else
            answer = uint32_t((effect->Ops->*member)(effect, args...));
#endif
    });
    return answer;
}

// An id registration does not name, written and read with zero bytes.
int32_t UnnamedId(const Instance& host)
{
    int32_t id = 0x7FFF0001;
    while (host.FindParameter(id))
        ++id;
    return id;
}

// The slots but the destructor, in the order a host's session would meet them.
void CallEverySlot(CheckContext& check, Instance& host)
{
    char name[kEffectNameSize + 32] = {};
    char text[64] = {};
    std::vector<uint8_t> value(1024, 0);
    const int32_t unnamed = UnnamedId(host);
    PinFormat record = host.PinRecord(0);
    PinFormat offered = MakePin(PIN_PLAY_BUFFER, host.BlockLength());
    uint32_t w = 0;

    CallSlot(check, host, &EffectOps::RegisterParameters, 26);
    CallSlot(check, host, &EffectOps::GetEffectName, 2, name);
    CallSlot(check, host, &EffectOps::GetPinName, 6, int32_t(0), int32_t(0), text);
    if (!std::memchr(text, 0, sizeof text))
        check.Fail(Slot(6) + " wrote a pin name without a terminator in 64 bytes");
    CallSlot(check, host, &EffectOps::GetInputCount, 7);
    CallSlot(check, host, &EffectOps::GetOutputCount, 8);
    CallSlot(check, host, &EffectOps::HostQuery2, 9, uint32_t(1), uint32_t(2));
    CallSlot(check, host, &EffectOps::HostQuery3, 10, uint32_t(1), uint32_t(2));
    CallSlot(check, host, &EffectOps::SetParameter, 11, unnamed, value.data(), w);
    CallSlot(check, host, &EffectOps::GetParameter, 12, unnamed, value.data());
    void* const buffer = record.Buffer;
    CallSlot(check, host, &EffectOps::GetPinFormat, 13, int32_t(0), int32_t(1), &record);
    if (record.Buffer != buffer)
        check.Fail(Slot(13) + " changed the record's Buffer");
    CallSlot(check, host, &EffectOps::GetDialogWindow, 14);
    CallSlot(check, host, &EffectOps::Reserved1, 15, w);
    CallSlot(check, host, &EffectOps::Reserved2, 16, w, w, w, w, w, w, w);
    CallSlot(check, host, &EffectOps::Reserved3, 17, w, w);
    host.ClearSavedChunks();
    CallSlot(check, host, &EffectOps::SaveSettings, 18);
    host.SetLoadChunks(host.SavedChunks());
    CallSlot(check, host, &EffectOps::LoadSettings, 19);
    CallSlot(check, host, &EffectOps::Reserved4, 20, w, w);
    CallSlot(check, host, &EffectOps::Notify, 21, w, w);
    CallSlot(check, host, &EffectOps::Reserved5, 22, w, w, w);
    CallSlot(check, host, &EffectOps::PinFormatChanged, 23, w, w, &offered);
    CallSlot(check, host, &EffectOps::Reserved6, 24, w, w, w, w, w, w, w, w, w, w, w);
    CallSlot(check, host, &EffectOps::Reserved7, 25, w, w, w, w);

    // A block called by hand, on this thread while no other runs, into copies of the host's
    // records: their buffers are the host's own, whose guards the next block checks.
    CallSlot(check, host, &EffectOps::Start, 3);
    std::vector<PinFormat> records;
    for (int32_t pin = 0; pin < host.PinCount(); ++pin)
        records.push_back(host.PinRecord(pin));
    std::vector<PinFormat*> outputs;
    for (PinFormat& r : records)
        outputs.push_back(&r);
    uint8_t control = 1;
    void* const noInputs = nullptr;
    CallSlot(check, host, &EffectOps::Process, 4, noInputs, outputs.data(), &control);
    const ProcessReport after = host.ProcessBlocks(1);
    if (!after.AllReturnedOne)
        check.Fail("Process did not answer 1");
    CallSlot(check, host, &EffectOps::Stop, 5);
}

#if defined(TESSARON_HAS_STRICT_CALL)
// The exports and the destructor through the strict call. The effects they take come from a
// strict LoadEffect: effects the host knows nothing of, whose callbacks reach no instance (the
// check's own doing, not the module's).
void ExportsAndDestructor(CheckContext& check, Module& module)
{
    const StrayCallbackCount strayBefore = StrayCallbacks();
    const uint32_t callback = uint32_t(reinterpret_cast<uintptr_t>(&Instance::Callback));
    for (const bool throughSlot : {true, false}) {
        const std::string what = throughSlot ? Slot(1) : std::string("UnLoadEffect");
        check.Step("LoadEffect and " + what + " through the strict call");
        const uint32_t loadArgs[] = {callback, 0x7E5FFFFFu, 0};
        uint32_t made = 0;
        JudgeStack(check, "LoadEffect", StrictCall(reinterpret_cast<const void*>(module.LoadEffect), loadArgs, 3, &made), 3);
        if (!made) {
            check.Fail("LoadEffect returned no effect");
            break;
        }
        KaEffect* effect = reinterpret_cast<KaEffect*>(uintptr_t(made));
        const uint32_t effectArgs[] = {made};
        uint32_t result = 0;
        const void* fn = throughSlot ? reinterpret_cast<const void*>(effect->Ops->Destroy)
                                     : reinterpret_cast<const void*>(module.UnLoadEffect);
        JudgeStack(check, what, StrictCall(fn, effectArgs, 1, &result), 1);
    }
    check.ExcuseStrayCallbacks(StrayCallbacks().Count - strayBefore.Count);

    check.Step("GetInfoEffect through the strict call");
    char name[kEffectNameSize + 32] = {};
    int32_t value = 0;
    EffectInfo info{};
    const uint32_t infoArgs[] = {Word(name), Word(&value), Word(&info)};
    uint32_t ignored = 0;
    JudgeStack(check, "GetInfoEffect", StrictCall(reinterpret_cast<const void*>(module.GetInfoEffect), infoArgs, 3, &ignored), 3);
}
#else
// The destructor through slot 1, on an instance of its own; the exports are called as ever.
void ExportsAndDestructor(CheckContext& check, Module& module)
{
    auto doomed = check.NewInstance(module, {}, "for its destructor");
    if (!doomed)
        return;
    check.Step(Slot(1));
    doomed->DestroyThroughSlot();
    doomed->PumpUI();
    check.TakeViolations(*doomed, "(destroyed through slot 1)");
}
#endif

} // namespace

void CheckTable(CheckContext& check)
{
    auto module = check.LoadModule();
    if (!module)
        return;
    auto host = check.NewInstance(*module);
    if (!host)
        return;
    CallEverySlot(check, *host);
    check.TakeViolations(*host);
    ExportsAndDestructor(check, *module);
    check.Unload(host);
}

} // namespace refhost::validate
