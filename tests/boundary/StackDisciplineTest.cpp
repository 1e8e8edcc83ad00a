// Each of the 26 operations and the three exports removes exactly its own arguments from the
// stack, as the host's convention has the callee do. A strict host would notice at once: it calls
// them through a thunk that compares the stack pointer before the arguments were pushed with the
// one after the call (StrictCall, the reference host's, for the 32-bit target).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "ReferenceHost.h"
#include "StrictCall.h"

#if defined(TESSARON_HAS_STRICT_CALL)

namespace {

using ::testing::IsEmpty;
using refhost::Instance;
using refhost::Module;

uint32_t Word(const void* pointer) { return uint32_t(reinterpret_cast<uintptr_t>(pointer)); }

// A function of the other convention, which leaves its arguments to the caller: the thunk must
// see the words it left.
extern "C" int32_t __cdecl LeavesItsArguments(int32_t a, int32_t b) { return a + b; }

TEST(StackDiscipline, TheThunkSeesWhatACalleeLeavesBehind)
{
    const uint32_t args[] = {2, 3};
    uint32_t result = 0;
    EXPECT_EQ(StrictCall(reinterpret_cast<const void*>(&LeavesItsArguments), args, 2, &result), -8);
    EXPECT_EQ(result, 5u);
}

TEST(StackDiscipline, EveryOperationAndExportRemovesExactlyItsArguments)
{
    auto module = Module::Load(Module::DefaultPath());
    ASSERT_TRUE(module);
    auto host = Instance::Create(*module);
    ASSERT_TRUE(host);
    KaEffect* effect = host->GetEffect();
    const uint32_t self = Word(effect);

    char name[16] = {};
    char text[32] = {};
    uint8_t value[1024] = {};
    PinFormat record{};
    PinFormat vectorWithoutType{};
    vectorWithoutType.Flags = PIN_VECTOR; // not a format the effect takes: nothing changes
    int32_t infoValue = 0;
    EffectInfo info{};

    // Slot number (1-based), then the words after the effect. Slot 1, the destructor, goes last,
    // on an effect of its own.
    const struct {
        int Slot;
        std::vector<uint32_t> Words;
    } calls[] = {
        {2, {Word(name)}},
        {3, {}},
        {4, {0, 0, 0}}, // no outputs: the block ends at once
        {5, {}},
        {6, {3, 0, Word(text)}},
        {7, {}},
        {8, {}},
        {9, {1, 2}},
        {10, {1, 2}},
        {11, {77, Word(value), 0}}, // an id that names nothing
        {12, {77, Word(value)}},
        {13, {0, 0, Word(&record)}}, // selector 0: answered -1
        {14, {}},
        {15, {1}},
        {16, {1, 2, 3, 4, 5, 6, 7}},
        {17, {1, 2}},
        {18, {}},
        {19, {}},
        {20, {1, 2}},
        {21, {0, 0}},
        {22, {1, 2, 3}},
        {23, {0, 0, Word(&vectorWithoutType)}},
        {24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {25, {1, 2, 3, 4}},
        {26, {}},
    };
    const void* const* table = reinterpret_cast<const void* const*>(effect->Ops);
    for (const auto& call : calls) {
        SCOPED_TRACE("slot " + std::to_string(call.Slot));
        std::vector<uint32_t> args = {self};
        args.insert(args.end(), call.Words.begin(), call.Words.end());
        uint32_t result = 0;
        EXPECT_EQ(StrictCall(table[call.Slot - 1], args.data(), int32_t(args.size()), &result), 0);
    }

    // The exports, and the destructor of the table.
    const uint32_t infoArgs[] = {Word(name), Word(&infoValue), Word(&info)};
    uint32_t result = 0;
    EXPECT_EQ(StrictCall(reinterpret_cast<const void*>(module->GetInfoEffect), infoArgs, 3, &result), 0);
    EXPECT_EQ(infoValue, 80);
    for (const int slotOrExport : {1, 0}) {
        SCOPED_TRACE(slotOrExport == 1 ? "slot 1" : "UnLoadEffect");
        const uint32_t loadArgs[] = {Word(reinterpret_cast<const void*>(&Instance::Callback)), 0x7E5FFFFFu, 0};
        uint32_t made = 0;
        EXPECT_EQ(StrictCall(reinterpret_cast<const void*>(module->LoadEffect), loadArgs, 3, &made), 0);
        ASSERT_NE(made, 0u);
        KaEffect* other = reinterpret_cast<KaEffect*>(uintptr_t(made));
        const uint32_t otherArgs[] = {made};
        const void* fn = slotOrExport == 1 ? reinterpret_cast<const void* const*>(other->Ops)[0]
                                           : reinterpret_cast<const void*>(module->UnLoadEffect);
        EXPECT_EQ(StrictCall(fn, otherArgs, 1, &result), 0);
    }
    host->Unload();
    EXPECT_THAT(host->Violations(), IsEmpty());
}

} // namespace

#endif
