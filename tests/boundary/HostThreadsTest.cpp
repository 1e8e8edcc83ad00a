// Every operation a host may call on a thread of its choosing, called on a second thread while
// blocks run and the dialog works: each call completes even when the UI thread, at every moment
// the call holds the plug-in's lock, is itself waiting for that lock inside one of the dialog's
// handlers (a thread that sent to the dialog while holding the lock would wait for ever). And what
// such calls must never do to a running stream: change how much a block reads, write past a pin.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ReferenceHost.h"
#include "params/SampleFiles.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "resource.h"
#include "stream/FileType.h"
#include "support/Watchdog.h"

using ::testing::IsEmpty;
using refhost::Instance;
using refhost::Module;

namespace {

using paramtest::ScratchDir;
using paramtest::WriteWav;

constexpr uint32_t kEditCommit = platform::msg::App + 1;
constexpr uint32_t kSeekPercent = platform::msg::App + 101;

// A deadlock leaves threads blocked for good, holding the host's lock: nothing after it could
// run, so the test ends the process with the finding instead of hanging until a timeout.
[[noreturn]] void EndWithDeadlock(const std::string& what)
{
    std::fprintf(stderr, "DEADLOCK: %s did not return\n", what.c_str());
    std::fflush(stderr);
    std::_Exit(3);
}

void FailOnDeadlock(bool finished, const std::string& what)
{
    if (!finished)
        EndWithDeadlock(what);
}

// The dialog's handlers that take the lock, as the UI thread runs them when their message comes.
struct Handler {
    const char* Name;
    uint32_t Message;
    platform::WParam W;
};
const Handler kLockingHandlers[] = {
    {"the position bar's seek", kSeekPercent, 50},
    {"the pin settings", kEditCommit, IDC_LENGTH},
    {"Adjust Bits", platform::msg::Command, platform::MakeCommandWParam(IDC_ADJUST_BITS, platform::notify::ButtonClicked)},
};

// A 32-bit device, so that every handler has something to do (Adjust Bits is available for
// Wave16), a stereo WAV playing, and blocks running on the processing thread until Finish.
class HostThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        TheModule = Module::Load(Module::DefaultPath());
        ASSERT_TRUE(TheModule);
        refhost::Settings settings;
        settings.SampleFormat = HOST_SAMPLES_32BIT;
        settings.BlockLength = 64;
        Host = Instance::Create(*TheModule, settings);
        ASSERT_TRUE(Host);
        Host->RegisterParameters();
        Stereo = Files.File("stereo.wav");
        Six = Files.File("six.wav");
        WriteWav(Stereo, 2, 20000);
        WriteWav(Six, 6, 20000);
        Host->SetText(0, Stereo);
        Host->Start();
        ASSERT_EQ(Host->PinCount(), 3);
        refhost::ProcessOptions options;
        options.AfterBlock = [this](int) { return !Finishing.load(); };
        Host->BeginProcessing(1 << 30, options);
    }

    void TearDown() override
    {
        Host->AfterHostThreadLock = nullptr;
        Finishing = true;
        if (Host && Host->Processing())
            Host->WaitProcessing();
        Host.reset();
    }

    // Runs `call` on a host thread. Each time it takes the lock, one of the dialog's locking
    // handlers is posted and the call waits, holding the lock, until the UI thread waits for it.
    void OnHostThreadAgainstTheDialog(const std::string& what, const std::function<void()>& call)
    {
        SCOPED_TRACE(what);
        std::atomic<size_t> next{0};
        Host->AfterHostThreadLock = [&] {
            const Handler& handler = kLockingHandlers[next++ % std::size(kLockingHandlers)];
            platform::PostMessage(Host->DialogWindow(), handler.Message, handler.W, 0);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (!Host->UiThreadWaitsForLock() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
        };
        bool finished;
        {
            // The UI thread itself may be the one that waits for good (for the lock, inside a
            // handler), so the watch is kept on a thread of its own.
            testsupport::Watchdog watch(what, std::chrono::seconds(30));
            finished = Host->RunOnHostThread(call, std::chrono::seconds(20));
        }
        Host->AfterHostThreadLock = nullptr;
        FailOnDeadlock(finished, what);
        Host->PumpUI();
        EXPECT_THAT(Host->Violations(), IsEmpty());
        Host->ClearViolations();
    }

    ScratchDir Files;
    std::string Stereo, Six;
    std::unique_ptr<Module> TheModule;
    std::unique_ptr<Instance> Host;
    std::atomic<bool> Finishing{false};
};

TEST_F(HostThreads, EverySetParameterCompletesWhileTheDialogWaitsForTheLock)
{
    PinFormat vector{};
    vector.Flags = PIN_VECTOR | PIN_FLOAT32;
    vector.Length = vector.Count = 32;
    PinFormat playBuffer{};
    playBuffer.Flags = PIN_PLAY_BUFFER;
    playBuffer.Length = playBuffer.Count = 64;
    const struct {
        const char* Name;
        std::function<void(Instance&)> Write;
    } writes[] = {
        {"0: a six-channel file", [&](Instance& h) { h.SetText(0, Six); }},
        {"0: back to the stereo file", [&](Instance& h) { h.SetText(0, Stereo); }},
        {"8: a directory", [&](Instance& h) { h.SetText(8, Files.File("")); }},
        {"0: a missing file", [&](Instance& h) { h.SetText(0, "missing.wav"); }},
        {"1: loop on", [](Instance& h) { h.SetByte(1, 1); }},
        {"3: bypass", [](Instance& h) { h.SetByte(3, 1); }},
        {"3: play", [](Instance& h) { h.SetByte(3, 0); }},
        {"4: a block position", [](Instance& h) { h.SetInt(4, 1); }},
        {"5: vector pins", [&](Instance& h) { h.SetPinFormatParam(vector); }},
        {"5: play buffers", [&](Instance& h) { h.SetPinFormatParam(playBuffer); }},
        {"6: Integer16", [](Instance& h) { h.SetInt(6, Integer16); }},
        {"7: three channels", [](Instance& h) { h.SetInt(7, 2); }},
        {"7: beyond the list", [](Instance& h) { h.SetInt(7, 9); }},
        {"6: Wave16", [](Instance& h) { h.SetInt(6, Wave16); }},
        {"0: the stereo file again", [&](Instance& h) { h.SetText(0, Stereo); }},
        {"9: a percentage", [](Instance& h) { h.SetInt(9, 40); }},
        {"64: adjust on", [](Instance& h) { h.SetByte(64, 1); }},
        {"64: adjust off", [](Instance& h) { h.SetByte(64, 0); }},
        {"512: no progress", [](Instance& h) { h.SetInt(512, 0); }},
        {"-1: metering on", [](Instance& h) { h.SetInt(-1, 1); }},
        {"-2: a gain", [](Instance& h) { h.SetDouble(-2, 0.5); }},
        {"2, 10 and an unknown id", [](Instance& h) { h.SetByte(2, 1); h.SetText(10, "x"); h.SetInt(77, 1); }},
    };
    for (const auto& write : writes)
        OnHostThreadAgainstTheDialog(std::string("SetParameter ") + write.Name, [&] { write.Write(*Host); });
}

TEST_F(HostThreads, ReadsSavesRestoresPinChangesAndRunsCompleteWhileTheDialogWaitsForTheLock)
{
    OnHostThreadAgainstTheDialog("GetParameter of every id", [&] {
        for (int32_t id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 64, 512, -1, -2, -3, -4, -5, 77}) {
            uint8_t buffer[1024] = {};
            Host->GetParameter(id, buffer);
        }
    });

    refhost::Project project;
    OnHostThreadAgainstTheDialog("SaveSettings", [&] { project = Host->SaveProject(); });
    ASSERT_EQ(project.Chunks.size(), 3u);
    OnHostThreadAgainstTheDialog("LoadSettings", [&] { Host->RestoreProject(project); });

    PinFormat vector{};
    vector.Flags = PIN_VECTOR | PIN_INT16;
    vector.Length = vector.Count = 16;
    OnHostThreadAgainstTheDialog("PinFormatChanged to vectors", [&] { Host->PinFormatChanged(&vector); });
    PinFormat playBuffer{};
    playBuffer.Flags = PIN_PLAY_BUFFER;
    playBuffer.Length = playBuffer.Count = 64;
    OnHostThreadAgainstTheDialog("PinFormatChanged to play buffers", [&] { Host->PinFormatChanged(&playBuffer); });

    OnHostThreadAgainstTheDialog("Stop", [&] { Host->Stop(); });
    OnHostThreadAgainstTheDialog("Start", [&] { Host->Start(); });
}

// Unloading on a host thread while blocks have just run and the dialog's thread is busy with
// anything but pumping: the call returns, and once the UI thread has run its messages the dialog
// window is gone (the reference host reports a window left behind).
TEST_F(HostThreads, UnloadOnAHostThreadLeavesNoWindowOnceTheDialogsThreadPumps)
{
    Finishing = true;
    Host->WaitProcessing();
    void* dialog = Host->DialogWindow();
    ASSERT_TRUE(platform::IsWindow(dialog));
    std::atomic<bool> returned{false};
    std::thread unloader([&] {
        Host->Unload();
        returned = true;
    });
    // The UI thread does not pump until the unload has returned.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!returned && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    FailOnDeadlock(returned, "UnLoadEffect on a host thread while the UI thread did not pump");
    unloader.join();
    Host->PumpUI();
    EXPECT_FALSE(platform::IsWindow(dialog));
    EXPECT_THAT(Host->Violations(), IsEmpty());
}

// A project restored while a stereo WAV plays may name a six-channel WAV for the two channel pins
// the host kept: the open stream keeps the shape it opened with, so no block reads or writes more
// than its buffers hold (AddressSanitizer watches natively, the host's guard bytes everywhere).
TEST_F(HostThreads, RestoringWhileBlocksRunNeverChangesWhatABlockReads)
{
    refhost::Project stereo;
    OnHostThreadAgainstTheDialog("SaveSettings of the stereo file", [&] { stereo = Host->SaveProject(); });
    refhost::Project six = stereo;
    // The same project naming the six-channel file, with the two channel pins it had.
    std::memset(six.Chunks[1].data(), 0, 1020);
    std::memcpy(six.Chunks[1].data(), Six.data(), Six.size());
    // 1.5 s by default; TESSARON_RESTORE_SECONDS asks for a longer run.
    const char* asked = std::getenv("TESSARON_RESTORE_SECONDS");
    const double seconds = asked ? std::atof(asked) : 1.5;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000));
    int restores = 0;
    while (std::chrono::steady_clock::now() < until) {
        const bool finished = Host->RunOnHostThread([&] {
            Host->RestoreProject(restores % 2 ? stereo : six);
            Host->SetPins(stereo.Pins); // the host keeps its two channel pins
        });
        FailOnDeadlock(finished, "RestoreProject");
        ++restores;
    }
    EXPECT_GT(restores, 10);
    EXPECT_THAT(Host->Violations(), IsEmpty());
}

// A channel pin that holds fewer elements than pin 0 (a rewired graph, records from a damaged
// project) receives its own Count of them, playing and paused, metered over its own elements.
TEST(ShortPins, EachChannelPinReceivesAtMostItsOwnCount)
{
    auto module = Module::Load(Module::DefaultPath());
    ASSERT_TRUE(module);
    ScratchDir files;
    const std::string path = files.File("ramp.i16");
    std::vector<int16_t> samples(2 * 4000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(i * 7);
    paramtest::WriteBytes(path, std::vector<uint8_t>(reinterpret_cast<uint8_t*>(samples.data()),
                                                     reinterpret_cast<uint8_t*>(samples.data() + samples.size())));
    refhost::Settings settings;
    settings.BlockLength = 256;
    auto host = Instance::Create(*module, settings);
    host->RegisterParameters();
    host->SetInt(6, Integer16);
    host->SetInt(7, 1);
    host->SetText(0, path);
    host->SetInt(-1, 1); // metering on
    host->Start();
    ASSERT_EQ(host->PinCount(), 3);
    PinFormat shortPin = host->PinRecord(1);
    shortPin.Buffer = nullptr;
    shortPin.Count = shortPin.Length = 100;
    host->SetPinFormatByHost(1, shortPin);

    host->ProcessBlocks(1);
    const std::vector<double> left = host->PinSamples<double>(0);
    const std::vector<double> right = host->PinSamples<double>(1);
    ASSERT_EQ(left.size(), 256u);
    ASSERT_EQ(right.size(), 100u);
    for (size_t j = 0; j < right.size(); ++j) {
        ASSERT_EQ(left[j], double(samples[2 * j])) << j;
        ASSERT_EQ(right[j], double(samples[2 * j + 1])) << j;
    }
    EXPECT_NE(host->GetDouble(-4), 1e-18) << "the short pin is metered";

    host->SetByte(3, 1); // paused
    host->ProcessBlocks(3);
    host->SetByte(3, 0);
    host->SetDouble(-2, 0.5);
    host->ProcessBlocks(3);
    EXPECT_THAT(host->Violations(), IsEmpty()) << "nothing written past a pin's Count";

    // A pin of a narrower type than pin 0's: pin 0's type still decides, and the pin receives as
    // many of its elements as its own 100 bytes hold, playing and paused.
    PinFormat narrow = host->PinRecord(1);
    narrow.Buffer = nullptr;
    narrow.Flags = PIN_VECTOR | PIN_INT8;
    narrow.Count = narrow.Length = 100;
    host->SetPinFormatByHost(1, narrow);
    host->SetDouble(-2, 1.0);
    host->SetInt(9, 0);
    host->ProcessBlocks(1);
    const std::vector<double> twelve = host->PinSamples<double>(1);
    ASSERT_EQ(twelve.size(), 12u);
    for (size_t j = 0; j < twelve.size(); ++j)
        ASSERT_EQ(twelve[j], double(samples[2 * j + 1])) << j;
    host->SetByte(3, 1);
    host->ProcessBlocks(2);
    host->Stop();
    EXPECT_THAT(host->Violations(), IsEmpty()) << "nothing written past a pin's own bytes";
}

// A header claiming more channels than a stream carries, named through parameter 0 or 8 or a
// restored project, leaves the channel list and the pins as they were: no single change asks
// the host for more than eight channel pins.
TEST(WideHeaders, MoreThanEightChannelsLeaveThePinsAsTheyWere)
{
    auto module = Module::Load(Module::DefaultPath());
    ASSERT_TRUE(module);
    ScratchDir files;
    const std::string wide = files.File("wide.wav");
    const std::string stereo = files.File("stereo.wav");
    WriteWav(wide, 65535, 1);
    WriteWav(stereo, 2, 100);

    auto host = Instance::Create(*module);
    host->RegisterParameters();
    host->SetText(0, stereo);
    ASSERT_EQ(host->PinCount(), 3);
    const int32_t channelItem = host->GetInt(7);
    const refhost::Project project = host->SaveProject();
    refhost::Project wideProject = project;
    std::memset(wideProject.Chunks[1].data(), 0, 1020);
    std::memcpy(wideProject.Chunks[1].data(), wide.data(), wide.size());

    const struct {
        const char* Name;
        std::function<void()> Change;
    } origins[] = {
        {"parameter 0", [&] { host->SetText(0, wide); }},
        {"parameter 8", [&] { host->SetText(8, wide); }},
        {"a restored project", [&] { host->RestoreProject(wideProject); }},
    };
    for (const auto& origin : origins) {
        SCOPED_TRACE(origin.Name);
        host->ClearTrace();
        origin.Change();
        EXPECT_THAT(host->TraceOf(HOST_ADD_OUTPUT), IsEmpty());
        EXPECT_THAT(host->TraceOf(HOST_REMOVE_OUTPUT), IsEmpty());
        EXPECT_EQ(host->PinCount(), 3);
        EXPECT_EQ(host->GetInt(7), channelItem);
        host->SetText(0, stereo);
    }
    EXPECT_THAT(host->Violations(), IsEmpty());
}

} // namespace
