// The module as a host meets it: loaded through its three exports, every slot of the effect's
// table called through a plain array of function pointers, two instances side by side.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <utility>

#include "ReferenceHost.h"
#include "platform/Window.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using refhost::Instance;
using refhost::Module;

namespace {

// Loads the plug-in module and calls its exports and effect slots directly, comparing raw bytes,
// return values and the callbacks the host recorded with what a host expects. The tests load the
// module, create one or more instances with chosen settings, then call either through Slot or
// through the instance's own wrappers. The trace is shared by all the calls on an instance, so it
// is cleared before a call whose callbacks are to be counted. A failed load is recorded here
// without ending the test and a null pointer is returned, which is why callers assert on the
// module before using it.
std::unique_ptr<Module> LoadTheModule()
{
    std::string error;
    auto module = Module::Load(Module::DefaultPath(), &error);
    EXPECT_TRUE(module) << error;
    return module;
}

// The table as a host sees it: 26 plain entries, slot n at index n - 1.
template <class Fn> Fn Slot(KaEffect* effect, int number)
{
    // Ops is read as a bare array of pointers, so slot 26 is slots[25]. Neither the number nor Fn
    // is checked: the caller must name the function type that belongs to that slot, or the call
    // passes the wrong arguments.
    void* const* slots = reinterpret_cast<void* const*>(effect->Ops);
    return reinterpret_cast<Fn>(slots[number - 1]);
}

using DestroyFn        = void(TESSARON_STDCALL*)(KaEffect*);
using NameFn           = void(TESSARON_STDCALL*)(KaEffect*, char*);
using VoidFn           = void(TESSARON_STDCALL*)(KaEffect*);
using ProcessFn        = int32_t(TESSARON_STDCALL*)(KaEffect*, void*, PinFormat**, uint8_t*);
using PinNameFn        = uint8_t(TESSARON_STDCALL*)(KaEffect*, int32_t, int32_t, char*);
using CountFn          = int32_t(TESSARON_STDCALL*)(KaEffect*);
using QueryFn          = int32_t(TESSARON_STDCALL*)(KaEffect*, uint32_t, uint32_t);
using SetParameterFn   = void(TESSARON_STDCALL*)(KaEffect*, int32_t, void*, uint32_t);
using GetParameterFn   = int32_t(TESSARON_STDCALL*)(KaEffect*, int32_t, void*);
using GetPinFormatFn   = int32_t(TESSARON_STDCALL*)(KaEffect*, int32_t, int32_t, PinFormat*);
using DialogFn         = void*(TESSARON_STDCALL*)(KaEffect*);
using Reserved1Fn      = int32_t(TESSARON_STDCALL*)(KaEffect*, uint32_t);
using Reserved2Fn      = int32_t(TESSARON_STDCALL*)(KaEffect*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
using Reserved3Fn      = int32_t(TESSARON_STDCALL*)(KaEffect*, uint32_t, uint32_t);
using Reserved4Fn      = void(TESSARON_STDCALL*)(KaEffect*, uint32_t, uint32_t);
using NotifyFn         = void(TESSARON_STDCALL*)(KaEffect*, uint32_t, uint32_t);
using Reserved5Fn      = void(TESSARON_STDCALL*)(KaEffect*, uint32_t, uint32_t, uint32_t);
using PinChangedFn     = int32_t(TESSARON_STDCALL*)(KaEffect*, uint32_t, uint32_t, PinFormat*);
using Reserved6Fn      = int32_t(TESSARON_STDCALL*)(KaEffect*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                                     uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
using Reserved7Fn      = int32_t(TESSARON_STDCALL*)(KaEffect*, uint32_t, uint32_t, uint32_t, uint32_t);

// Keeps just the opcode and index of each trace entry, in the order sent, so that ElementsAre can
// compare a whole sequence and also fail on an extra callback. Data and Param are dropped and have
// to be checked on the trace itself.
std::vector<std::pair<int32_t, int32_t>> Calls(const std::vector<refhost::TraceEntry>& trace)
{
    std::vector<std::pair<int32_t, int32_t>> calls;
    for (const auto& entry : trace)
        calls.emplace_back(entry.Opcode, entry.Index);
    return calls;
}

// Enabled states the plug-in sent: (id, enabled), in order.
std::vector<std::pair<int32_t, int>> States(const Instance& host)
{
    std::vector<std::pair<int32_t, int>> states;
    // The filter comes first because Param is dereferenced without a check, and the loop relies on
    // a HOST_PARAM_STATE entry having one.
    for (const auto& entry : host.TraceOf(HOST_PARAM_STATE))
        states.emplace_back(entry.Param->Id, entry.Param->Enabled);
    return states;
}

TEST(Exports, GetInfoEffectFillsTheNameTheValueAndOnlyItsFieldsOfTheInfo)
{
    auto module = LoadTheModule();
    ASSERT_TRUE(module);
    char name[16];
    // Filling the buffers with 0xCC first makes bytes the module leaves alone recognisable
    // afterwards. The same trick is used in the tests below.
    std::memset(name, 0xCC, sizeof name);
    int32_t value = -1;
    // Raw storage stands in for an EffectInfo so that it can be read back as six 32-bit words:
    // words 0, 1 and 4 are written, and words 2, 3 and 5 must keep their fill.
    alignas(8) uint8_t info[24];
    std::memset(info, 0xCC, sizeof info);
    module->GetInfoEffect(name, &value, reinterpret_cast<EffectInfo*>(info));

    // Eight letters and four zeros make the 12 bytes compared, so index 12 is the first byte that
    // must stay untouched.
    EXPECT_EQ(std::memcmp(name, "Tessaron\0\0\0\0", 12), 0);
    EXPECT_EQ(uint8_t(name[12]), 0xCC) << "a 12-byte copy";
    EXPECT_EQ(value, 80);
    int32_t words[6];
    std::memcpy(words, info, sizeof words);
    EXPECT_EQ(words[0], 0); // no inputs
    EXPECT_EQ(words[1], 2); // one channel pin and the status pin
    EXPECT_EQ(uint32_t(words[2]), 0xCCCCCCCCu);
    EXPECT_EQ(uint32_t(words[3]), 0xCCCCCCCCu);
    EXPECT_EQ(words[4], 1);
    EXPECT_EQ(uint32_t(words[5]), 0xCCCCCCCCu);

    // The info pointer may be null: the name is still written. Clearing the buffer first means the
    // text seen here comes from this second call.
    std::memset(name, 0, sizeof name);
    module->GetInfoEffect(name, &value, nullptr);
    EXPECT_STREQ(name, "Tessaron");
    // Unloading a null effect is accepted and answers 1, the same answer as for a real one.
    EXPECT_EQ(module->UnLoadEffect(nullptr), 1);
}

TEST(Exports, ANewEffectHoldsTheBaseWordsAHostExpects)
{
    auto module = LoadTheModule();
    ASSERT_TRUE(module);
    refhost::Settings settings;
    // A distinctive value, so that finding it in the effect shows that the third load argument was
    // stored and not left at some default.
    settings.LoadArg3 = 0xA5A5F00D;
    auto host = Instance::Create(*module, settings);
    ASSERT_TRUE(host);
    const KaEffect* effect = host->GetEffect();
    EXPECT_EQ(effect->Host, &Instance::Callback);

    // The 32-bit host's offsets; natively the same fields sit where the compiler put them.
    struct Word { size_t host32; size_t native; uint32_t expected; };
    const Word words[] = {
        {24, offsetof(KaEffect, LoadArg2), host->Id()},
        {28, offsetof(KaEffect, Word28), 0},
        {32, offsetof(KaEffect, Word32), 0},
        {36, offsetof(KaEffect, LoadArg3), 0xA5A5F00D},
        {40, offsetof(KaEffect, Word40), 2},
    };
#if defined(_WIN32) && !defined(_WIN64)
    // On 32-bit Windows the literal offsets are used, so a field that moved in KaEffect makes the
    // test fail. Elsewhere offsetof follows the structure, and only the stored values are checked.
    constexpr bool host32 = true;
#else
    constexpr bool host32 = false;
#endif
    for (const Word& w : words)
        EXPECT_EQ(refhost::EffectWord(effect, host32 ? w.host32 : w.native), w.expected) << "offset " << w.host32;
    // Bypass is read as a single byte, unlike the 32-bit words above.
    EXPECT_EQ(refhost::EffectByte(effect, host32 ? 20 : offsetof(KaEffect, Bypass)), 0);

    // The handle is kept in a local because it is needed again after Unload, to show that the
    // window went with the effect.
    void* dialog = host->DialogWindow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(platform::IsWindow(dialog));
    EXPECT_FALSE(platform::IsWindowVisible(dialog));
    EXPECT_EQ(host->Unload(), 1);
    EXPECT_FALSE(platform::IsWindow(dialog));
    EXPECT_THAT(host->Violations(), IsEmpty());
}

// Every slot through the plain table, on two instances at once; the defaults of the slots the
// plug-in leaves alone pass the host's answers through unchanged.
TEST(Slots, AllTwentySixOnTwoInstancesSideBySide)
{
    auto module = LoadTheModule();
    ASSERT_TRUE(module);
    refhost::Settings settings;
    // Recognisable answers from the host: when 5 and 0x1234 come back out of the slots below, they
    // show the settings reaching the caller through the effect.
    settings.NumInputs = 5;
    settings.Query3Answer = 0x1234;
    settings.BlockLength = 64;
    auto first = Instance::Create(*module, settings);
    auto second = Instance::Create(*module, settings);
    ASSERT_TRUE(first && second);
    ASSERT_NE(first->GetEffect(), second->GetEffect());
    ASSERT_NE(first->DialogWindow(), second->DialogWindow());
    // Each callback reaches its own instance.
    first->SetPins({PinFormat{nullptr, PIN_PLAY_BUFFER, 0, {}, 64, 64, {}}, PinFormat{nullptr, PIN_PLAY_BUFFER, 0, {}, 64, 64, {}},
                    PinFormat{nullptr, STATUS_PIN_FLAGS, 0, {}, 1, 1, {}}});

    for (Instance* host : {first.get(), second.get()}) {
        SCOPED_TRACE(host == first.get() ? "first" : "second");
        KaEffect* e = host->GetEffect();
        // Read for each instance separately: the first was just given three pins, while the second
        // keeps those it was created with.
        const int32_t pins = host->PinCount();
        host->ClearTrace();

        // Registration sends one HOST_REGISTER_PARAM for each parameter, nine in all. The trace
        // was cleared just before, so nothing from creation is counted.
        Slot<VoidFn>(e, 26)(e);
        EXPECT_EQ(host->TraceOf(HOST_REGISTER_PARAM).size(), 9u);

        char name[16];
        std::memset(name, 0xCC, sizeof name);
        Slot<NameFn>(e, 2)(e, name);
        EXPECT_EQ(std::memcmp(name, "Tessaron\0\0\0\0", 12), 0);
        EXPECT_EQ(uint8_t(name[12]), 0xCC);

        char pinName[32] = {};
        EXPECT_EQ(Slot<PinNameFn>(e, 6)(e, 0, 0, pinName), 1);
        EXPECT_STREQ(pinName, "Out 0 ");

        EXPECT_EQ(Slot<CountFn>(e, 7)(e), 5);
        EXPECT_EQ(Slot<CountFn>(e, 8)(e), pins);
        // Slot 9 answers the same 5 whatever its arguments, including values with the top bit set,
        // and it does so without sending HOST_QUERY_2.
        for (auto args : {std::pair<uint32_t, uint32_t>{3, 4}, {0xFFFFFFFF, 0}, {0, 0x80000000}})
            EXPECT_EQ(Slot<QueryFn>(e, 9)(e, args.first, args.second), 5);
        EXPECT_THAT(host->TraceOf(HOST_QUERY_2), IsEmpty());
        // Cleared again so that the next check sees exactly one callback: the first argument, 3,
        // arrives as the index and the second, 4, as the data.
        host->ClearTrace();
        EXPECT_EQ(Slot<QueryFn>(e, 10)(e, 3, 4), 0x1234);
        EXPECT_THAT(Calls(host->Trace()), ElementsAre(std::make_pair(int32_t(HOST_QUERY_3), 3)));
        EXPECT_EQ(host->Trace()[0].Data, 4);

        // Ids 2 and 10 are not written; id 3 and 512 are not read.
        uint8_t byte = 1;
        host->ClearTrace();
        Slot<SetParameterFn>(e, 11)(e, 2, &byte, 0);
        Slot<SetParameterFn>(e, 11)(e, 10, &byte, 0);
        EXPECT_THAT(host->Trace(), IsEmpty());
        uint8_t untouched[8];
        // Reading an id the plug-in does not answer returns 0 and must leave the caller's buffer
        // as it was.
        std::memset(untouched, 0xCC, sizeof untouched);
        EXPECT_EQ(Slot<GetParameterFn>(e, 12)(e, 3, untouched), 0);
        EXPECT_EQ(Slot<GetParameterFn>(e, 12)(e, 512, untouched), 0);
        EXPECT_EQ(untouched[0], 0xCC);

        PinFormat record{};
        EXPECT_EQ(Slot<GetPinFormatFn>(e, 13)(e, 0, 1, &record), 1);
        EXPECT_EQ(record.Flags, PIN_PLAY_BUFFER);
        EXPECT_EQ(record.Count, 64);
        EXPECT_EQ(Slot<DialogFn>(e, 14)(e), host->DialogWindow());

        host->ClearTrace();
        // Each reserved slot is called with its full argument list and answers a constant. Under a
        // stdcall convention the callee removes the arguments, so a type with the wrong number of
        // them would upset the caller's stack.
        EXPECT_EQ(Slot<Reserved1Fn>(e, 15)(e, 7), 0);
        EXPECT_EQ(Slot<Reserved2Fn>(e, 16)(e, 1, 2, 3, 4, 5, 6, 7), 1);
        EXPECT_EQ(Slot<Reserved3Fn>(e, 17)(e, 1, 2), 1);
        Slot<Reserved4Fn>(e, 20)(e, 1, 2);
        Slot<Reserved5Fn>(e, 22)(e, 1, 2, 3);
        EXPECT_EQ(Slot<Reserved6Fn>(e, 24)(e, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11), 0);
        EXPECT_EQ(Slot<Reserved7Fn>(e, 25)(e, 1, 2, 3, 4), 0);
        EXPECT_THAT(host->Trace(), IsEmpty()) << "the reserved slots never call the host";

        // Chunks saved earlier would be counted with these. One save gives exactly three, of 4,
        // 1024 and 1 bytes, in that order.
        host->ClearSavedChunks();
        Slot<VoidFn>(e, 18)(e);
        const auto saved = host->SavedChunks();
        ASSERT_EQ(saved.size(), 3u);
        EXPECT_EQ(saved[0].size(), 4u);
        EXPECT_EQ(saved[1].size(), 1024u);
        EXPECT_EQ(saved[2].size(), 1u);
        // The chunks just saved are offered back, and a cursor of 3 shows that loading consumed
        // all of them.
        host->SetLoadChunks(saved);
        Slot<VoidFn>(e, 19)(e);
        EXPECT_EQ(host->LoadCursor(), 3u);

        host->ClearTrace();
        // A second argument of 1 makes the effect report parameter 5 as changed; the first
        // argument plays no part, as EffectNameAndNotify shows with more pairs.
        Slot<NotifyFn>(e, 21)(e, 0, 1);
        EXPECT_THAT(Calls(host->TraceOf(HOST_PARAM_CHANGED)), ElementsAre(std::make_pair(int32_t(HOST_PARAM_CHANGED), 5)));

        PinFormat offered{};
        offered.Flags = PIN_PLAY_BUFFER;
        offered.Length = offered.Count = 64;
        EXPECT_EQ(Slot<PinChangedFn>(e, 23)(e, 0, 0, &offered), 0);

        // Slot 3 starts the effect before slot 4 processes a block, and slot 5 stops it
        // afterwards.
        Slot<VoidFn>(e, 3)(e);
        std::vector<PinFormat> records;
        for (int32_t k = 0; k < host->PinCount(); ++k)
            records.push_back(host->PinRecord(k));
        // The pointers are taken only once records is complete, since a push_back could move its
        // elements and leave earlier pointers dangling.
        std::vector<PinFormat*> outputs;
        for (PinFormat& r : records)
            outputs.push_back(&r);
        uint8_t control = 1;
        // The input array may be null because the effect has no input pins; the outputs must cover
        // every pin, the status pin included.
        EXPECT_EQ(Slot<ProcessFn>(e, 4)(e, nullptr, outputs.data(), &control), 1);
        Slot<VoidFn>(e, 5)(e);
    }

    // Both handles are taken while the effects still exist. Destroying the first must close its
    // own window and leave the second one's open, which would fail if the instances shared a
    // dialog.
    void* dialogs[2] = {first->DialogWindow(), second->DialogWindow()};
    first->DestroyThroughSlot(); // slot 1, as UnLoadEffect would call it
    EXPECT_FALSE(platform::IsWindow(dialogs[0]));
    EXPECT_TRUE(platform::IsWindow(dialogs[1]));
    EXPECT_EQ(second->Unload(), 1);
    EXPECT_FALSE(platform::IsWindow(dialogs[1]));
    // The host objects outlive their effects, so their lock depth and violations can still be read
    // after both unloads.
    for (Instance* host : {first.get(), second.get()}) {
        EXPECT_EQ(host->TotalLockDepth(), 0);
        EXPECT_THAT(host->Violations(), IsEmpty());
    }
}

TEST(PinDescriptions, NamesEndInABlankForEveryPin)
{
    auto module = LoadTheModule();
    ASSERT_TRUE(module);
    auto host = Instance::Create(*module);
    // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int.
    // Its name is the longest: 4 + 11 + 1 = 16 characters, so the terminator is at index 16 and
    // index 17 must still be 0xCC, well inside the 24 bytes.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "Out 0 "}, {1, "Out 1 "}, {12, "Out 12 "}, {-3, "Out -3 "}, {-2147483647 - 1, "Out -2147483648 "}};
    for (const auto& c : cases) {
        char text[24];
        std::memset(text, 0xCC, sizeof text);
        EXPECT_EQ(host->GetPinName(c.first, 7, text), 1);
        const size_t length = std::strlen(c.second);
        EXPECT_EQ(std::string(text, length), c.second);
        EXPECT_EQ(text[length], 0);
        EXPECT_EQ(uint8_t(text[length + 1]), 0xCC) << "nothing written after the terminator";
    }
}

TEST(PinDescriptions, FormatsOfChannelPinsAndOfTheStatusPin)
{
    auto module = LoadTheModule();
    ASSERT_TRUE(module);
    refhost::Settings settings;
    settings.BlockLength = 300;
    auto host = Instance::Create(*module, settings);
    PinFormat channel{};
    channel.Flags = PIN_PLAY_BUFFER;
    channel.Length = channel.Count = 300;
    PinFormat status{};
    status.Flags = STATUS_PIN_FLAGS;
    status.Length = status.Count = 1;
    // Two channel pins put the status pin at index 2, the boundary the cases below test from both
    // sides.
    host->SetPins({channel, channel, status});

    struct Case { int32_t pin; int32_t selector; int32_t result; uint32_t flags; int32_t length; };
    // Pins below the status index, -1 included, are described as channels with the block length of
    // 300; index 2 and beyond, such as 5, as the status pin with length 1. Only selector 1 is
    // answered: 0 and 2 give -1.
    const Case cases[] = {
        {0, 1, 1, PIN_PLAY_BUFFER, 300}, {1, 1, 1, PIN_PLAY_BUFFER, 300}, {-1, 1, 1, PIN_PLAY_BUFFER, 300},
        {2, 1, 1, STATUS_PIN_FLAGS, 1},  {5, 1, 1, STATUS_PIN_FLAGS, 1},
        {0, 0, -1, 0, 0},                {2, 2, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("pin " + std::to_string(c.pin) + " selector " + std::to_string(c.selector));
        PinFormat record;
        std::memset(&record, 0xCC, sizeof record);
        // An arbitrary address that is only compared, never followed. It shows that describing a
        // pin leaves the caller's Buffer alone.
        void* const buffer = reinterpret_cast<void*>(uintptr_t(0x1234));
        record.Buffer = buffer;
        // The copy is taken after Buffer is set, so a refused call can be checked by comparing the
        // whole record, padding included.
        PinFormat before = record;
        host->ClearTrace();
        EXPECT_EQ(host->GetPinFormat(c.pin, c.selector, &record), c.result);
        if (c.result == -1) {
            EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
            EXPECT_THAT(host->Trace(), IsEmpty()) << "the host is not asked";
            continue;
        }
        EXPECT_EQ(record.Flags, c.flags);
        EXPECT_EQ(record.Length, c.length);
        EXPECT_EQ(record.Count, c.length);
        EXPECT_EQ(record.Reserved, 0);
        EXPECT_EQ(record.Buffer, buffer);
        // The padding and unused bytes must keep their fill even on success, so the effect has to
        // set the fields one by one and not overwrite the whole record.
        EXPECT_EQ(std::memcmp(record.Pad9, before.Pad9, sizeof record.Pad9), 0);
        EXPECT_EQ(std::memcmp(record.Unused, before.Unused, sizeof record.Unused), 0);
    }
}

TEST(PinDescriptions, EffectNameAndNotify)
{
    auto module = LoadTheModule();
    ASSERT_TRUE(module);
    auto host = Instance::Create(*module);
    char name[16];
    std::memset(name, 0xCC, sizeof name);
    host->GetEffectName(name);
    EXPECT_EQ(std::memcmp(name, "Tessaron\0\0\0\0", 12), 0);
    EXPECT_EQ(uint8_t(name[12]), 0xCC);

    // The pairs vary one argument at a time: {0, 1} and {7, 1} both report, while {1, 0} and {0,
    // 2} do not, so only the second argument being 1 counts.
    struct Case { uint32_t a, b; bool reportsPinType; };
    for (const Case& c : {Case{0, 1, true}, Case{7, 1, true}, Case{1, 0, false}, Case{0, 2, false}}) {
        host->ClearTrace();
        host->Notify(c.a, c.b);
        const auto trace = host->Trace();
        if (c.reportsPinType)
            EXPECT_THAT(Calls(trace), ElementsAre(std::make_pair(int32_t(HOST_PARAM_CHANGED), 5))) << c.a << "," << c.b;
        else
            EXPECT_THAT(trace, IsEmpty()) << c.a << "," << c.b;
    }
}

TEST(RunState, StartAndStopSendTheEnabledStatesOfTypeAndNumChannel)
{
    struct Case {
        int32_t type; // -1: as created (Wave16)
        std::vector<std::pair<int32_t, int>> start, stop;
        int typeAfter, channelsAfter;
    };
    // As created, parameter 7 is not disabled at the start because it already is; stopping enables
    // both and then disables 7 again. With type 2 both are disabled at the start and enabled at
    // the stop. The order inside each list matters, and the last state sent for an id is the one
    // expected afterwards.
    const Case cases[] = {
        {-1, {{6, 0}}, {{7, 1}, {6, 1}, {7, 0}}, 1, 0},
        {2, {{7, 0}, {6, 0}}, {{7, 1}, {6, 1}}, 1, 1},
    };
    auto module = LoadTheModule();
    ASSERT_TRUE(module);
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        auto host = Instance::Create(*module);
        host->RegisterParameters();
        if (c.type >= 0)
            host->SetInt(6, c.type);
        // Registering and setting the type may send states of their own; clearing here leaves only
        // those that Start sends.
        host->ClearTrace();
        host->Start();
        EXPECT_EQ(States(*host), c.start);
        EXPECT_TRUE(host->Running());
        host->ClearTrace();
        host->Start(); // a second start finds the states already sent
        EXPECT_THAT(States(*host), IsEmpty());
        host->ClearTrace();
        host->Stop();
        EXPECT_EQ(States(*host), c.stop);
        EXPECT_FALSE(host->Running());
        EXPECT_EQ(host->EnabledState(6), uint8_t(c.typeAfter));
        EXPECT_EQ(host->EnabledState(7), uint8_t(c.channelsAfter));
        for (const auto& entry : host->TraceOf(HOST_PARAM_STATE))
            EXPECT_EQ(entry.Index, 2);
        EXPECT_THAT(host->Violations(), IsEmpty());
    }
}

} // namespace
