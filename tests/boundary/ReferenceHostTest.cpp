// The reference host's own behaviour and checks, against a fake effect that breaks one rule at a
// time: a checker that misses a fault would let the plug-in's tests pass for the wrong reason.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "FakeEffect.h"

using fake::Fault;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using refhost::Instance;

namespace {

// Tests the host by making the callbacks an effect would make and comparing its answers, pin
// records, lock state, timings and reported violations with known values. In some tests the fake
// effect makes the calls itself, steered by a fault placed in the settings; in others Send makes
// them, naming the instance by its effect pointer. A structure goes through Send as an address in
// data, so it must outlive the call. Tests with threads wait for the processing or helper thread
// to finish before they read the results it produced.
int32_t Send(Instance& host, int32_t opcode, int32_t index = 0, intptr_t data = 0)
{
    return Instance::Callback(host.GetEffect(), opcode, index, data);
}

// Everything but the flags and the two lengths is zero, Buffer included, so the buffers seen in a
// pin record later are the host's own. Length and Count are always given the same value.
PinFormat Format(uint32_t flags, int32_t count)
{
    PinFormat format{};
    format.Flags = flags;
    format.Length = format.Count = count;
    return format;
}

// Puts all violations into one string so that a single HasSubstr can search them. An empty list
// gives an empty string, which is what the cases without a fault compare against.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const auto& line : lines)
        all += line + "\n";
    return all;
}

// One fault, the call that provokes it and the text the host must report. An empty expected text
// means that no violation at all may appear.
struct FaultCase {
    Fault fault;
    bool inProcess;        // triggered by one block rather than by Notify
    const char* expected;  // part of the violation the host must report
};

// Holds no state of its own: each case creates a fresh module and instance, so one fault cannot
// leak into the next case.
class HostChecks : public ::testing::TestWithParam<FaultCase> {};

// Provokes one fault, either with a block or with Notify, and checks both the report and the
// recovery. Without a fault the violations must be exactly empty; with one, the expected text need
// only be among them, as a fault may cause further reports.
TEST_P(HostChecks, ReportsTheBrokenRule)
{
    const FaultCase c = GetParam();
    auto module = fake::MakeModule();
    auto host = Instance::Create(*module, fake::WithFault(c.fault));
    ASSERT_TRUE(host);
    if (c.inProcess)
        host->ProcessBlocks(1);
    else
        host->Notify(0, 0);
    // Read before the final block below, which can provoke the same fault again in the cases that
    // act during Process.
    const std::string violations = Joined(host->Violations());
    if (c.expected[0] == '\0')
        EXPECT_EQ(violations, "");
    else
        EXPECT_THAT(violations, HasSubstr(c.expected));
    // Whatever the plug-in left behind, the host is usable again.
    EXPECT_EQ(host->TotalLockDepth(), 0);
    // A block cannot begin while the lock is held, so a lock not released after the fault would
    // keep this call from finishing.
    host->ProcessBlocks(1);
}

// Fault::None runs through both routes as a control, showing that a correct effect is not
// reported. For the stale index, three pins put the status pin at 2, so a new output belongs at
// index 2 and 1 is wrong.
INSTANTIATE_TEST_SUITE_P(Faults, HostChecks, ::testing::Values(
    FaultCase{Fault::None, false, ""},
    FaultCase{Fault::None, true, ""},
    FaultCase{Fault::LockHeldOnReturn, false, "HOST_LOCK still held (depth 1) when Notify returned"},
    FaultCase{Fault::UnbalancedUnlock, false, "HOST_UNLOCK without a matching HOST_LOCK"},
    FaultCase{Fault::StaleAddIndex, false, "HOST_ADD_OUTPUT with index 1 while there are 3 pins"},
    FaultCase{Fault::RemoveTooMany, false, "HOST_REMOVE_OUTPUT with no channel pin left"},
    FaultCase{Fault::ParamStateNotZeroed, false, "HOST_PARAM_STATE for id 6 with more than Enabled and Id set"},
    FaultCase{Fault::Throws, false, "a C++ exception crossed the boundary out of Notify"},
    FaultCase{Fault::UnterminatedLog, false, "HOST_LOG line of 280 characters or more"},
    FaultCase{Fault::ModalUnbalanced, false, "HOST_MODAL 1 without HOST_MODAL 0"},
    FaultCase{Fault::WritePastCount, true, "Process wrote 1 element past Count on pin 0 (Count 256) in block 1"},
    FaultCase{Fault::WriteBeforeBuffer, true, "Process wrote 1 element before the buffer on pin 0 (Count 256) in block 1"},
    FaultCase{Fault::ChangeRecord, true, "Process changed the record of pin 0"},
    FaultCase{Fault::LockInProcess, true, "Process called HOST_LOCK"},
    FaultCase{Fault::AddInProcess, true, "HOST_ADD_OUTPUT refused: Process may not change pins"}));

TEST(HostPins, BuffersHoldCountElementsOfTheFlagsWidth)
{
    // Bytes are Count times the element width: 100 play-buffer elements of 8 bytes make 800, but
    // with the 16-bit flag added only 200, and three 64-bit floats make 24.
    struct Case { uint32_t flags; int32_t count; size_t bytes; };
    const Case cases[] = {
        {PIN_PLAY_BUFFER, 100, 800},
        {PIN_PLAY_BUFFER | PIN_INT16, 100, 200}, // the data-type bit wins
        {PIN_VECTOR, 100, 0},                    // no data type: nothing to hold
        {PIN_VECTOR | PIN_FLOAT32, 100, 400},
        {PIN_SCALAR | PIN_INT8, 1, 1},
        {PIN_VECTOR | PIN_FLOAT64, 3, 24},
    };
    auto module = fake::MakeModule();
    auto host = Instance::Create(*module);
    for (const Case& c : cases) {
        PinFormat format = Format(c.flags, c.count);
        // Each case replaces the format of the same pin 0, so the buffer must be resized both up
        // and down, and the record must point to the current one.
        EXPECT_EQ(Send(*host, HOST_SET_PIN_FORMAT, 0, intptr_t(&format)), 1);
        EXPECT_EQ(host->PinBytes(0), c.bytes) << "flags " << c.flags;
        EXPECT_EQ(host->PinRecord(0).Buffer, host->PinBuffer(0));
        EXPECT_EQ(host->PinRecord(0).Flags, c.flags);
    }
    EXPECT_THAT(host->Violations(), IsEmpty());
}

TEST(HostPins, AddGoesBeforeTheStatusPinAndRemoveTakesTheLastChannelPin)
{
    auto module = fake::MakeModule();
    auto host = Instance::Create(*module, refhost::Settings{});
    ASSERT_EQ(host->PinCount(), 2);
    EXPECT_EQ(host->PinRecord(1).Flags, STATUS_PIN_FLAGS);

    PinFormat vector16 = Format(PIN_VECTOR | PIN_INT16, 10);
    PinFormat vector32 = Format(PIN_VECTOR | PIN_FLOAT32, 20);
    // A new pin goes in at the status pin's index and pushes it up: from two pins, index 1 gives
    // play, 16-bit, status; then index 2 gives play, 16-bit, float, status. The index therefore
    // has to follow the pin count after each addition.
    EXPECT_EQ(Send(*host, HOST_ADD_OUTPUT, 1, intptr_t(&vector16)), 1);
    EXPECT_EQ(Send(*host, HOST_ADD_OUTPUT, 2, intptr_t(&vector32)), 1);
    ASSERT_EQ(host->PinCount(), 4);
    EXPECT_EQ(Send(*host, HOST_NUM_OUTPUTS), 4);
    EXPECT_EQ(host->PinRecord(0).Flags, PIN_PLAY_BUFFER);
    EXPECT_EQ(host->PinRecord(1).Flags, PIN_VECTOR | PIN_INT16);
    EXPECT_EQ(host->PinRecord(2).Flags, PIN_VECTOR | PIN_FLOAT32);
    EXPECT_EQ(host->PinRecord(3).Flags, STATUS_PIN_FLAGS);
    EXPECT_EQ(host->PinBytes(2), 80u);

    // The format passed is the 16-bit one, although the float pin is the one that goes: the last
    // channel pin is removed whatever format comes with the call.
    EXPECT_EQ(Send(*host, HOST_REMOVE_OUTPUT, 2, intptr_t(&vector16)), 1);
    ASSERT_EQ(host->PinCount(), 3);
    EXPECT_EQ(host->PinRecord(1).Flags, PIN_VECTOR | PIN_INT16);
    EXPECT_EQ(host->PinRecord(2).Flags, STATUS_PIN_FLAGS);

    // HOST_GET_PIN_FORMAT hands out pin 0's record as the host holds it, Buffer included.
    PinFormat got;
    // With every byte set beforehand, the comparison of whole records below fails if the host
    // leaves any byte of its record uncopied, padding included.
    std::memset(&got, 0xCC, sizeof got);
    EXPECT_EQ(Send(*host, HOST_GET_PIN_FORMAT, 0, intptr_t(&got)), 1);
    const PinFormat pin0 = host->PinRecord(0);
    EXPECT_EQ(std::memcmp(&got, &pin0, sizeof got), 0);
    EXPECT_THAT(host->Violations(), IsEmpty());
}

// A pin holds what a real host gives one; beyond it the host says no through its answer, and
// only a negative Count is the plug-in's fault.
TEST(HostPins, RefusesThroughItsAnswerAFormatNoRealHostWouldGive)
{
    auto module = fake::MakeModule();
    auto host = Instance::Create(*module);
    const PinFormat before = host->PinRecord(0);
    // A play-buffer element takes 8 bytes, so this is the highest Count whose buffer still fits
    // the limit.
    const int32_t largest = int32_t(refhost::kMaxPinBytes / 8);
    // One negative Count, the largest 32-bit value, whose size in bytes would overflow 32-bit
    // arithmetic, and one element more than the limit allows.
    for (int32_t count : {-1, 0x7FFFFFFF, largest + 1}) {
        PinFormat format = Format(PIN_PLAY_BUFFER, count);
        EXPECT_EQ(Send(*host, HOST_SET_PIN_FORMAT, 0, intptr_t(&format)), 0) << count;
        EXPECT_EQ(host->PinRecord(0).Count, before.Count) << count;
        EXPECT_EQ(host->PinBytes(0), size_t(before.Count) * 8) << count;
        // PinCount() - 1 is the correct place for a new output, so it is the format that is
        // refused here and not the index.
        EXPECT_EQ(Send(*host, HOST_ADD_OUTPUT, host->PinCount() - 1, intptr_t(&format)), 0) << count;
        EXPECT_EQ(host->PinCount(), 2) << count;
    }
    EXPECT_EQ(host->Violations().size(), 2u); // the negative Count, set and added
    // The limit itself is accepted. The byte count equals kMaxPinBytes only while that constant is
    // a multiple of 8, since largest comes from an integer division.
    PinFormat widest = Format(PIN_PLAY_BUFFER, largest);
    EXPECT_EQ(Send(*host, HOST_SET_PIN_FORMAT, 0, intptr_t(&widest)), 1);
    EXPECT_EQ(host->PinBytes(0), refhost::kMaxPinBytes);
}

TEST(HostPins, RefusedChangesLeaveThePinsAsTheyWere)
{
    auto module = fake::MakeModule();
    refhost::Settings settings;
    // The host now turns down every pin change, so the valid formats and indexes below are
    // answered with 0 and both pins remain.
    settings.AcceptPinChanges = false;
    auto host = Instance::Create(*module, settings);
    PinFormat format = Format(PIN_PLAY_BUFFER, 8);
    EXPECT_EQ(Send(*host, HOST_ADD_OUTPUT, 1, intptr_t(&format)), 0);
    EXPECT_EQ(Send(*host, HOST_REMOVE_OUTPUT, 0, intptr_t(&format)), 0);
    EXPECT_EQ(host->PinCount(), 2);
}

TEST(HostLock, NestsOnOneThreadAndKeepsBlocksOut)
{
    auto module = fake::MakeModule();
    auto host = Instance::Create(*module);
    Send(*host, HOST_LOCK);
    Send(*host, HOST_LOCK);
    EXPECT_EQ(host->LockDepth(), 2);
    // Starts the blocks on the processing thread and returns at once, leaving this thread free to
    // watch them wait for the lock.
    host->BeginProcessing(3);
    // The processing thread cannot enter a block while the lock is held.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The pause gives the processing thread time to reach the lock. On a slow machine it could
    // hide a fault, but it cannot make a correct host fail.
    EXPECT_EQ(fake::Of(*host).ProcessCalls.load(), 0);
    Send(*host, HOST_UNLOCK);
    // The first unlock only takes the depth from 2 to 1, so no block may have run yet; the second
    // one frees the lock.
    EXPECT_EQ(fake::Of(*host).ProcessCalls.load(), 0);
    Send(*host, HOST_UNLOCK);
    const refhost::ProcessReport report = host->WaitProcessing();
    EXPECT_EQ(report.BlocksRun, 3);
    EXPECT_EQ(fake::Of(*host).ProcessCalls.load(), 3);
    EXPECT_EQ(host->LockDepth(), 0);
    EXPECT_THAT(host->Violations(), IsEmpty());
}

TEST(HostLock, APinChangeWhileABlockRunsIsReportedAndWaitsForTheBlock)
{
    auto module = fake::MakeModule();
    auto host = Instance::Create(*module);
    fake::Effect& effect = fake::Of(*host);
    // Set before processing starts, so that the fake effect stays inside its first block until the
    // flag is cleared.
    effect.HoldProcess = true;
    host->BeginProcessing(1);
    // Waits until the block is really running; a change sent earlier could go through with nothing
    // to report.
    while (!effect.InProcess.load())
        std::this_thread::yield();
    PinFormat format = Format(PIN_VECTOR | PIN_INT32, 4);
    // Sent from a second thread because the call waits for the block to end. Made on this thread
    // it would never return, as this is the thread that clears HoldProcess.
    std::thread other([&] { Send(*host, HOST_SET_PIN_FORMAT, 0, intptr_t(&format)); });
    // The violation is expected while the change is still waiting, so it is polled for with the
    // block held. After 2000 rounds of at least a millisecond the loop gives up, and a missing
    // report fails the last expectation instead of hanging the test.
    for (int i = 0; i < 2000 && host->Violations().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The change waits for the block: releasing the block lets it through.
    effect.HoldProcess = false;
    // The helper thread uses the local format and must be finished before the pin and the
    // violations are read.
    other.join();
    host->WaitProcessing();
    EXPECT_EQ(host->PinRecord(0).Flags, PIN_VECTOR | PIN_INT32);
    EXPECT_THAT(Joined(host->Violations()), HasSubstr("HOST_SET_PIN_FORMAT while a block runs"));
}

// A hold runs from the outermost HOST_LOCK to the unlock that lets it go, nested locks inside it,
// and counts for the thread and the operation it began in; a lock left held at an operation's end
// ends its hold there. The trace's outer unlock carries the hold, the inner one nothing.
TEST(HostLock, MeasuresEachHoldPerThreadAndPerOperation)
{
    // The process-wide record gathers holds from every instance, so those left by earlier tests
    // have to go before the total of 3 below can be exact.
    refhost::ClearProcessLockHolds();
    auto module = fake::MakeModule();
    auto host = Instance::Create(*module);
    host->Notify(0, 0); // a balanced lock on the UI thread
    // Runs on a host thread other than the UI thread, under the operation name given to CallAs.
    // The sleep lies between the inner lock and unlock, yet it counts for the one outer hold.
    ASSERT_TRUE(host->RunOnHostThread([&] {
        host->CallAs("PinFormatChanged", [&] {
            Send(*host, HOST_LOCK);
            Send(*host, HOST_LOCK);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            Send(*host, HOST_UNLOCK);
            Send(*host, HOST_UNLOCK);
        });
    }));
    // A second instance whose Notify returns with the lock held, to show that such a hold is still
    // ended and counted.
    auto leaves = Instance::Create(*module, fake::WithFault(Fault::LockHeldOnReturn));
    leaves->Notify(0, 0);

    const refhost::LockHoldReport holds = host->LockHolds();
    // Two holds, not three: Notify's balanced pair is one, and the nested pair on the host thread
    // is one.
    EXPECT_EQ(holds.All.Holds, 2u);
    ASSERT_EQ(holds.Threads.size(), 2u);
    EXPECT_EQ(holds.Threads[0].Thread, "UI thread");
    EXPECT_EQ(holds.Threads[0].LongestDuring, "Notify");
    EXPECT_EQ(holds.Threads[1].Thread, "host thread 1");
    // The 20 ms sleep is the lower bound, in nanoseconds. Only lower bounds are checked, since a
    // busy machine can stretch a hold.
    EXPECT_GE(holds.Threads[1].Held.LongestNs, 20'000'000);
    ASSERT_EQ(holds.Operations.size(), 2u);
    // Longest first: whichever it is, the report's longest hold is its.
    EXPECT_EQ(holds.Operations[0].Held.LongestNs, holds.All.LongestNs);
    EXPECT_EQ(holds.Operations[0].Operation, holds.LongestDuring);
    EXPECT_GE(holds.All.TotalNs, holds.Threads[1].Held.LongestNs);
    EXPECT_THAT(holds.Line(), HasSubstr("; 2 holds, "));

    std::vector<int64_t> unlocks;
    // Notify unlocked on this instance too, so entries are chosen by operation to leave just the
    // two unlocks of the nested pair.
    for (const refhost::TraceEntry& entry : host->TraceOf(HOST_UNLOCK))
        if (std::string(entry.During) == "PinFormatChanged")
            unlocks.push_back(entry.HeldNanoseconds);
    ASSERT_EQ(unlocks.size(), 2u);
    // The inner unlock comes first and carries 0; the outer one carries the whole hold, sleep
    // included.
    EXPECT_EQ(unlocks[0], 0);
    EXPECT_GE(unlocks[1], 20'000'000);

    const refhost::LockHoldReport left = leaves->LockHolds();
    EXPECT_EQ(left.All.Holds, 1u);
    EXPECT_EQ(left.LongestDuring, "Notify");
    // The process's holds are both instances', also once they are gone.
    host.reset();
    // Two holds from the first instance and one from the second. Asking after each reset shows
    // that the totals neither drop nor double when an instance goes away.
    EXPECT_EQ(refhost::ProcessLockHolds().All.Holds, 3u);
    leaves.reset();
    const refhost::LockHoldReport all = refhost::ProcessLockHolds();
    EXPECT_EQ(all.All.Holds, 3u);
    // Expects the longest hold of the process to be the first instance's, which contains the 20 ms
    // sleep; the second instance's hold has no such delay.
    EXPECT_EQ(all.All.LongestNs, holds.All.LongestNs);
}

TEST(HostProcessing, RunsOnItsOwnThreadAndReportsTheStatusRising)
{
    auto module = fake::MakeModule();
    auto host = Instance::Create(*module);
    fake::Of(*host).StatusPattern = 0b11010; // status 1 in blocks 2, 4 and 5
    // Drops the callbacks made during creation, so that the HOST_NUM_OUTPUTS entries counted below
    // come from the blocks alone.
    host->ClearTrace();
    refhost::ProcessOptions options;
    std::thread::id processingThread;
    // Returning false ends the run: blocks 1 to 5 continue and block 6 stops it, so six of the
    // nine requested blocks run. The callback also notes which thread it is on, which is read only
    // after ProcessBlocks has returned.
    options.AfterBlock = [&](int block) {
        processingThread = std::this_thread::get_id();
        return block < 6;
    };
    const refhost::ProcessReport report = host->ProcessBlocks(9, options);
    EXPECT_EQ(report.BlocksRun, 6);
    EXPECT_NE(processingThread, std::this_thread::get_id());
    // Only changes from 0 to 1 are listed: block 4 is one, but block 5 follows with the status
    // still at 1 and is left out.
    EXPECT_THAT(report.StatusRose, ElementsAre(2, 4));
    EXPECT_TRUE(report.AllReturnedOne);
    const auto asked = host->TraceOf(HOST_NUM_OUTPUTS);
    // The fake effect asks for the number of outputs once a block, so six blocks leave six
    // entries, each marked with the operation and thread it came from.
    ASSERT_EQ(asked.size(), 6u);
    for (const refhost::TraceEntry& entry : asked) {
        EXPECT_STREQ(entry.During, "Process");
        EXPECT_EQ(entry.Thread, refhost::ThreadRole::Processing);
    }
}

TEST(HostParameters, KeepsDeepCopiesOfWhatWasRegistered)
{
    auto module = fake::MakeModule();
    auto host = Instance::Create(*module);
    host->RegisterParameters();
    ASSERT_EQ(host->Parameters().size(), 3u);

    const refhost::ParamCopy* position = host->FindParameter(9);
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->Name, "Position");
    EXPECT_EQ(position->AuxFlag, 1);
    EXPECT_EQ(position->DetailKind, PARAM_DETAIL_RANGE);
    EXPECT_EQ(position->RangeHigh, 100.0);
    EXPECT_EQ(position->RangeLow, 0.0);
    EXPECT_EQ(position->RangeFlag, 1);

    const refhost::ParamCopy* list = host->FindParameter(7);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Entries.size(), 3u);
    EXPECT_EQ(list->Entries[0].Text, "three");
    EXPECT_EQ(list->Entries[0].Value, 30);
    EXPECT_EQ(list->Entries[2].Text, "one");
    // The texts are copies, but the value pointer is kept as registered and still points into the
    // fake effect's own array.
    EXPECT_EQ(list->Entries[2].ValuePointer, &fake::Of(*host).ListValues[2]);

    const refhost::ParamCopy* loop = host->FindParameter(1);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->OnLabel, "On");
    EXPECT_EQ(loop->OffLabel, "Off");
    // The enabled state is kept per parameter id: 7 was registered disabled and 1 enabled.
    EXPECT_EQ(host->EnabledState(7), uint8_t(0));
    EXPECT_EQ(host->EnabledState(1), uint8_t(1));
    EXPECT_THAT(host->Violations(), IsEmpty());
}

TEST(HostParameters, AListSentWithoutItsIndexIsReported)
{
    auto module = fake::MakeModule();
    auto host = Instance::Create(*module, fake::WithFault(Fault::ListWithIndex0));
    host->RegisterParameters();
    // ElementsAre with one matcher also requires that nothing else is reported for the other
    // parameters.
    EXPECT_THAT(host->Violations(), ElementsAre(HasSubstr("HOST_REGISTER_PARAM of id 7 with index 0")));
}

TEST(HostProject, ChunksComeBackInOrderIntoAFreshInstance)
{
    auto module = fake::MakeModule();
    auto first = Instance::Create(*module);
    first->RegisterParameters();
    PinFormat vector = Format(PIN_VECTOR | PIN_INT16, 10);
    // An added pin makes the layout differ from that of a new instance, so the three pins found
    // after restoring can only come from the project.
    Send(*first, HOST_ADD_OUTPUT, 1, intptr_t(&vector));
    const refhost::Project saved = first->SaveProject();
    ASSERT_EQ(saved.Chunks.size(), 3u);
    EXPECT_EQ(saved.Chunks[0], (std::vector<uint8_t>{1, 2, 3, 4}));

    refhost::Project decoded;
    // The project goes through its encoded form and back, so the restore also depends on every
    // chunk, pin and value surviving the encoding.
    const std::vector<uint8_t> bytes = refhost::EncodeProject(saved);
    ASSERT_TRUE(refhost::DecodeProject(bytes.data(), bytes.size(), decoded));

    auto second = Instance::Create(*module);
    second->RestoreProject(decoded);
    // The fresh effect must have received the same chunks in the same order, and the cursor of 3
    // shows that none was left over.
    EXPECT_EQ(fake::Of(*second).Loaded, saved.Chunks);
    EXPECT_EQ(second->LoadCursor(), 3u);
    ASSERT_EQ(second->PinCount(), 3);
    EXPECT_EQ(second->PinRecord(1).Flags, PIN_VECTOR | PIN_INT16);
    EXPECT_EQ(second->PinBytes(1), 20u);
    // The values the host held: the fake answers 7 for its "Loop".
    ASSERT_EQ(second->HeldValues().size(), 3u);
    EXPECT_EQ(second->HeldValues()[2].Id, 1);
    EXPECT_EQ(second->HeldValues()[2].Bytes, std::vector<uint8_t>{7});
    EXPECT_THAT(second->Violations(), IsEmpty());
}

TEST(HostProject, AChunkAskedForInAnotherSizeIsReported)
{
    auto module = fake::MakeModule();
    auto host = Instance::Create(*module, fake::WithFault(Fault::LoadWrongSize));
    // Chunk 0 holds 4 bytes while the faulty effect asks for 5. The other two chunks have sizes
    // that draw no report, so exactly one violation is expected.
    host->SetLoadChunks({{1, 2, 3, 4}, std::vector<uint8_t>(1024, 0), {1}});
    host->LoadSettings();
    EXPECT_THAT(host->Violations(), ElementsAre(HasSubstr("HOST_LOAD_DATA asked 5 bytes of chunk 0, which holds 4")));
    // No more data than the chunk held is delivered.
    EXPECT_EQ(fake::Of(*host).Loaded[0], (std::vector<uint8_t>{1, 2, 3, 4, 0xEE}));
}

TEST(HostProject, ADamagedFileIsRefusedWhereverItIsCut)
{
    refhost::Project project;
    project.BlockLength = 128;
    project.SampleFormat = 2;
    project.Pins = {Format(PIN_PLAY_BUFFER, 128), Format(STATUS_PIN_FLAGS, 1)};
    // Each kind of content is present, with chunks of different lengths, so the cuts below fall
    // inside every part of the encoding.
    project.Values = {{9, {1, 0, 0, 0}}};
    project.Chunks = {{1, 2, 3, 4}, {5}};
    const std::vector<uint8_t> bytes = refhost::EncodeProject(project);

    refhost::Project back;
    ASSERT_TRUE(refhost::DecodeProject(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.BlockLength, 128);
    EXPECT_EQ(back.Pins.size(), 2u);
    EXPECT_EQ(back.Pins[1].Flags, STATUS_PIN_FLAGS);
    EXPECT_EQ(back.Chunks, project.Chunks);

    // Tries every proper prefix, from no bytes at all to one byte short of the whole. Each must be
    // refused with a reason, so no cut may pass as a shorter but valid project.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        std::string error;
        EXPECT_FALSE(refhost::DecodeProject(bytes.data(), cut, back, &error)) << cut;
        EXPECT_FALSE(error.empty());
    }
    std::vector<uint8_t> longer = bytes;
    // One byte too many is refused as well: the data must end exactly where the project does.
    longer.push_back(0);
    EXPECT_FALSE(refhost::DecodeProject(longer.data(), longer.size(), back));
    // A chunk claiming more bytes than the file holds.
    std::vector<uint8_t> lying = bytes;
    // The last chunk holds the single byte 5 at the very end, so stepping back five bytes lands in
    // the length stored before it and makes it far larger than 1.
    lying[lying.size() - 5] = 0xFF;
    EXPECT_FALSE(refhost::DecodeProject(lying.data(), lying.size(), back));
}

} // namespace
