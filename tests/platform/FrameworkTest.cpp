// The framework's windows over the target's backend (the headless system natively, real windows
// under Wine): creation, the dialog's dispatch, subclassing, destruction and posting.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestTemplate.h"
#include "support/Watchdog.h"
#include "platform/App.h"
#include "platform/TestHooks.h"
#include "platform/Window.h"

namespace platformtest {
namespace {

using testsupport::Watchdog;

using namespace platform;

// Records what the framework calls, in order.
class TracingDialog : public Dialog {
public:
    std::vector<std::string> Calls;
    bool ControlsFoundAtExchange = false;
    bool ThrowOnProbe = false;
    bool KeepOpen = false; // OK and cancel only recorded, not the framework's default
    std::function<void()> DuringProbe; // run inside the handler of WM_APP + 1

    LResult WindowProc(uint32_t message, WParam w, LParam l) override
    {
        if (message == msg::App + 1) {
            Calls.push_back("app " + std::to_string(w));
            if (ThrowOnProbe)
                throw std::runtime_error("a handler's fault");
            if (DuringProbe)
                DuringProbe();
            return 5;
        }
        return Dialog::WindowProc(message, w, l);
    }

protected:
    void DoDataExchange() override
    {
        Calls.push_back("exchange");
        ControlsFoundAtExchange = Handle() != nullptr && DlgItem(kEdit) != nullptr;
    }
    bool OnInitDialog() override
    {
        Calls.push_back("init");
        return true;
    }
    void OnOK() override
    {
        Calls.push_back("ok");
        if (!KeepOpen)
            Dialog::OnOK();
    }
    void OnCancel() override
    {
        Calls.push_back("cancel");
        if (!KeepOpen)
            Dialog::OnCancel();
    }
    void OnClose() override
    {
        Calls.push_back("close");
        Dialog::OnClose();
    }
    void OnCommand(int id, int code) override
    {
        Calls.push_back("command " + std::to_string(id) + " " + std::to_string(code));
        Dialog::OnCommand(id, code);
    }
};

// A control that answers one message itself and passes everything else on.
class InterceptingEdit : public Edit {
public:
    std::vector<uint32_t> Seen;

    LResult WindowProc(uint32_t message, WParam w, LParam l) override
    {
        Seen.push_back(message);
        if (message == msg::App + 2)
            return 99;
        return Default(message, w, l);
    }
};

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Window.CreateModelessFromDescription(TestDialogTemplate(), nullptr)); }

    static void PumpAll()
    {
        while (PumpMessages() > 0) {
        }
    }

    TracingDialog Window;
};

TEST_F(FrameworkTest, CreationExchangesDataThenInitialises)
{
    // (The first tab stop then takes the focus, and says so.)
    ASSERT_GE(Window.Calls.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(Window.Calls.begin(), Window.Calls.begin() + 2), (std::vector<std::string>{"exchange", "init"}));
    EXPECT_TRUE(Window.ControlsFoundAtExchange);
    EXPECT_TRUE(IsWindow(Window.Handle()));
    EXPECT_FALSE(IsWindowVisible(Window.Handle())); // the template has no visible style
    EXPECT_FALSE(Window.CreateModelessFromDescription(TestDialogTemplate(), nullptr)) << "one window per object";
}

TEST_F(FrameworkTest, CommandsAndTheCloseBoxReachTheirHandlers)
{
    struct Case {
        uint32_t Message;
        WParam   W;
        std::vector<std::string> Calls; // after the message and the pump that follows it
    };
    const Case cases[] = {
        {msg::Command, MakeCommandWParam(kIdOk, notify::ButtonClicked), {"ok"}},
        {msg::Command, MakeCommandWParam(kIdCancel, notify::ButtonClicked), {"cancel"}},
        {msg::Command, MakeCommandWParam(kPlainCombo, notify::SelChange), {"command 102 1"}},
        {msg::Command, MakeCommandWParam(kEdit, notify::EditKillFocus), {"command 106 512"}},
        // The system's default for the close box posts the cancel command.
        {msg::Close, 0, {"close", "cancel"}},
    };
    Window.KeepOpen = true;
    for (const Case& c : cases) {
        Window.Calls.clear();
        SendMessage(Window.Handle(), c.Message, c.W, 0);
        PumpAll();
        EXPECT_EQ(Window.Calls, c.Calls) << "message " << c.Message << ", w " << c.W;
    }
}

TEST_F(FrameworkTest, TheDefaultOkAndCancelHideTheModelessDialog)
{
    for (int id : {kIdOk, kIdCancel}) {
        ShowWindow(Window.Handle(), true);
        ASSERT_TRUE(IsWindowVisible(Window.Handle()));
        SendMessage(Window.Handle(), msg::Command, MakeCommandWParam(id, notify::ButtonClicked), 0);
        EXPECT_FALSE(IsWindowVisible(Window.Handle())) << id;
        EXPECT_TRUE(IsWindow(Window.Handle())) << "hidden, not destroyed";
    }
}

TEST_F(FrameworkTest, SubclassSeesTheControlsMessagesAndDefaultReachesTheControl)
{
    InterceptingEdit edit;
    ASSERT_TRUE(edit.SubclassDlgItem(kEdit, Window));
    EXPECT_EQ(edit.Send(msg::App + 2), 99);
    edit.SetText("routed");
    char text[32] = {};
    EXPECT_EQ(edit.GetText(text, sizeof text), 6);
    EXPECT_STREQ(text, "routed");
    EXPECT_NE(std::find(edit.Seen.begin(), edit.Seen.end(), msg::SetText), edit.Seen.end());
    EXPECT_NE(std::find(edit.Seen.begin(), edit.Seen.end(), msg::App + 2), edit.Seen.end());

    // A wrapper that only attaches sees nothing.
    InterceptingEdit attached;
    ASSERT_TRUE(attached.AttachDlgItem(kNumberEdit, Window));
    attached.SetText("12");
    EXPECT_TRUE(attached.Seen.empty());

    InterceptingEdit missing;
    EXPECT_FALSE(missing.SubclassDlgItem(4711, Window));
    EXPECT_EQ(missing.Handle(), nullptr);
}

TEST_F(FrameworkTest, ObjectAndWindowMayGoInEitherOrder)
{
    // The object first: the control answers as before, nothing routes to the dead object.
    WindowHandle control = nullptr;
    {
        InterceptingEdit edit;
        ASSERT_TRUE(edit.SubclassDlgItem(kEdit, Window));
        control = edit.Handle();
    }
    EXPECT_EQ(SendMessage(control, msg::App + 2), 0);
    SetWindowText(control, "still here");
    char text[32] = {};
    GetWindowText(control, text, sizeof text);
    EXPECT_STREQ(text, "still here");

    // The window first: the object sees the last messages and lets go.
    InterceptingEdit edit;
    ASSERT_TRUE(edit.SubclassDlgItem(kEdit, Window));
    WindowHandle dialog = Window.Handle();
    Window.Destroy();
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_FALSE(IsWindow(control));
    EXPECT_EQ(Window.Handle(), nullptr);
    EXPECT_EQ(edit.Handle(), nullptr);
    EXPECT_NE(std::find(edit.Seen.begin(), edit.Seen.end(), msg::Destroy), edit.Seen.end());
    EXPECT_EQ(edit.Seen.back(), msg::NcDestroy);
    Window.Destroy(); // again: nothing left to do
}

TEST_F(FrameworkTest, AHandlersExceptionStopsAtTheWindowSystem)
{
    Window.ThrowOnProbe = true;
    EXPECT_NO_THROW(SendMessage(Window.Handle(), msg::App + 1, 1, 0));
    EXPECT_TRUE(PostMessage(Window.Handle(), msg::App + 1, 2, 0));
    EXPECT_NO_THROW(PumpAll());
    EXPECT_EQ(Window.Calls.back(), "app 2");
}

// Posts from other threads wait for the owner's pump, in order; another thread's pump leaves
// them alone.
TEST_F(FrameworkTest, PostedMessagesRunOnTheOwnersPumpInOrder)
{
    constexpr int kThreads = 3, kPerThread = 40;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([this, t] {
            for (int i = 0; i < kPerThread; ++i)
                PostMessage(Window.Handle(), msg::App + 1, WParam(t * 1000 + i), 0);
        });
    for (auto& poster : posters)
        poster.join();

    std::thread([] { PumpMessages(); }).join();
    Window.Calls.clear();
    PumpAll();

    ASSERT_EQ(Window.Calls.size(), size_t(kThreads * kPerThread));
    int next[kThreads] = {};
    for (const std::string& call : Window.Calls) {
        const int value = std::stoi(call.substr(4));
        const int thread = value / 1000;
        ASSERT_LT(thread, kThreads);
        EXPECT_EQ(value % 1000, next[thread]++) << "posts of one thread keep their order";
    }
}

TEST_F(FrameworkTest, FocusMovesWithNotices)
{
    InterceptingEdit edit;
    ASSERT_TRUE(edit.SubclassDlgItem(kEdit, Window));
    ShowWindow(Window.Handle(), true);
    SetFocus(Window.DlgItem(kButton));
    edit.Seen.clear();
    SetFocus(edit.Handle());
    EXPECT_EQ(GetFocus(), edit.Handle());
    SetFocus(Window.DlgItem(kCheckBox));
    const auto gained = std::find(edit.Seen.begin(), edit.Seen.end(), msg::SetFocus);
    const auto lost = std::find(edit.Seen.begin(), edit.Seen.end(), msg::KillFocus);
    ASSERT_NE(gained, edit.Seen.end());
    ASSERT_NE(lost, edit.Seen.end());
    EXPECT_LT(gained, lost);
}

TEST_F(FrameworkTest, WrappersSendTheControlsMessages)
{
    ProgressBar bar;
    ComboBox combo;
    ListBox list;
    Button box;
    ASSERT_TRUE(bar.AttachDlgItem(kProgress, Window));
    ASSERT_TRUE(combo.AttachDlgItem(kSortedCombo, Window));
    ASSERT_TRUE(list.AttachDlgItem(kSortedList, Window));
    ASSERT_TRUE(box.AttachDlgItem(kCheckBox, Window));

    bar.SetRange(20, 300); // both words of the range matter
    EXPECT_EQ(bar.SetPos(500), 20);
    EXPECT_EQ(bar.GetPos(), 300);
    EXPECT_EQ(bar.SetPos(0), 300);
    EXPECT_EQ(bar.GetPos(), 20);

    EXPECT_EQ(combo.AddString("b"), 0);
    EXPECT_EQ(combo.AddString("a"), 0);
    EXPECT_EQ(combo.InsertString(2, "c"), 2);
    EXPECT_EQ(combo.SetItemData(1, 42), 1);
    EXPECT_EQ(combo.GetItemData(1), 42);
    EXPECT_EQ(combo.SetCurSel(2), 2);
    EXPECT_EQ(combo.GetCurSel(), 2);
    char text[16] = {};
    EXPECT_EQ(combo.GetItemText(1, text), 1);
    EXPECT_STREQ(text, "b");
    EXPECT_EQ(combo.GetCount(), 3);
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(combo.GetCurSel(), kListError);

    EXPECT_EQ(list.AddString("z"), 0);
    EXPECT_EQ(list.AddString("y"), 0);
    EXPECT_EQ(list.GetItemText(1, text), 1);
    EXPECT_STREQ(text, "z");
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);

    box.SetCheck(1);
    EXPECT_EQ(box.GetCheck(), 1);
    box.SetCheck(0);
    EXPECT_EQ(box.GetCheck(), 0);
}

TEST_F(FrameworkTest, AHandlerMayDestroyItsOwnDialog)
{
    WindowHandle dialog = Window.Handle();
    Window.DuringProbe = [this] { EXPECT_TRUE(Window.Destroy()); };
    EXPECT_EQ(SendMessage(dialog, msg::App + 1, 1, 0), 5);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(Window.Handle(), nullptr);
}

TEST_F(FrameworkTest, DestroyingFromAnotherThreadIsRefusedAndChangesNothing)
{
    bool destroyed = true;
    std::thread([&] { destroyed = Window.Destroy(); }).join();
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(IsWindow(Window.Handle()));
    EXPECT_EQ(SendMessage(Window.Handle(), msg::App + 1, 1, 0), 5) << "still ours";
    EXPECT_TRUE(Window.Destroy());
    EXPECT_FALSE(IsWindow(Window.Handle()));
}

TEST_F(FrameworkTest, TheTestHookFailsTheNextCreationsOfEitherKind)
{
    TracingDialog other;
    testhooks::FailDialogCreations(2);
    EXPECT_FALSE(other.CreateModeless(TestDialogTemplate(), nullptr));
    EXPECT_FALSE(other.CreateModelessFromDescription(TestDialogTemplate(), nullptr));
    EXPECT_EQ(other.Handle(), nullptr);
    EXPECT_TRUE(other.Calls.empty()) << "no window, so no initialisation";
    EXPECT_TRUE(other.CreateModelessFromDescription(TestDialogTemplate(), nullptr)) << "the failures are used up";
}

// ---- Destruction from any thread ----

// A dialog and an edit subclassed through it, on the heap, so that another thread can free them
// (under AddressSanitizer any later use of them shows).
class DestroyFromAnyThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dialog = std::make_unique<TracingDialog>();
        Edit = std::make_unique<InterceptingEdit>();
        ASSERT_TRUE(Dialog->CreateModelessFromDescription(TestDialogTemplate(), nullptr));
        ASSERT_TRUE(Edit->SubclassDlgItem(kEdit, *Dialog));
        Window = Dialog->Handle();
        Control = Edit->Handle();
    }
    // The caller's side: destroy, then free what it owns.
    void DestroyAndFree()
    {
        Dialog->DestroyFromAnyThread();
        Dialog.reset();
        Edit.reset();
    }
    static void PumpAll()
    {
        while (PumpMessages() > 0) {
        }
    }

    std::unique_ptr<TracingDialog> Dialog;
    std::unique_ptr<InterceptingEdit> Edit;
    WindowHandle Window = nullptr;
    WindowHandle Control = nullptr;
};

// The owner thread does not pump while the other thread destroys (it joins that thread): the
// call returns at once, and the windows answer by their own procedures until their thread
// handles the posted request.
TEST_F(DestroyFromAnyThread, AnotherThreadLetsGoAtOnceAndTheWindowGoesWhenItsThreadPumps)
{
    Watchdog watchdog("DestroyFromAnyThread from another thread while the owner does not pump");
    std::thread([this] { DestroyAndFree(); }).join();

    EXPECT_TRUE(IsWindow(Window));
    EXPECT_TRUE(IsWindow(Control));
    EXPECT_EQ(SendMessage(Window, msg::App + 1, 1, 0), 0) << "the dialog's own procedure, not ours";
    EXPECT_EQ(SendMessage(Control, msg::App + 2), 0) << "the edit's own procedure, not ours";
    SetWindowText(Control, "its own");
    char text[16] = {};
    EXPECT_EQ(GetWindowText(Control, text, sizeof text), 7);

    PumpAll();
    EXPECT_FALSE(IsWindow(Window));
    EXPECT_FALSE(IsWindow(Control));
}

// While the owner thread runs one of our handlers, the call waits until the handler has
// returned. The handler gives a faulty early return time to show.
TEST_F(DestroyFromAnyThread, AnotherThreadWaitsForTheHandlerInProgress)
{
    Watchdog watchdog("DestroyFromAnyThread while the owner runs a handler");
    std::mutex lock;
    std::condition_variable changed;
    bool calling = false, returned = false, returnedDuringHandler = false;
    std::thread destroyer;
    Dialog->DuringProbe = [&] {
        destroyer = std::thread([&] {
            {
                std::lock_guard<std::mutex> hold(lock);
                calling = true;
            }
            changed.notify_all();
            Dialog->DestroyFromAnyThread();
            {
                std::lock_guard<std::mutex> hold(lock);
                returned = true;
            }
            changed.notify_all();
        });
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return calling; });
        returnedDuringHandler = changed.wait_for(hold, std::chrono::milliseconds(200), [&] { return returned; });
    };
    EXPECT_EQ(SendMessage(Window, msg::App + 1, 1, 0), 5);
    destroyer.join();
    EXPECT_FALSE(returnedDuringHandler);
    EXPECT_TRUE(returned);
    Dialog.reset();
    Edit.reset();

    EXPECT_TRUE(IsWindow(Window)) << "left for its own thread";
    EXPECT_EQ(SendMessage(Window, msg::App + 1, 2, 0), 0);
    PumpAll();
    EXPECT_FALSE(IsWindow(Window));
    EXPECT_FALSE(IsWindow(Control));
}

#if !defined(_WIN32)
// The headless queues have a fixed room (the system's a larger one): a destroy request that
// finds the queue full is replaced by the first message the dialog handles on its thread.
TEST_F(DestroyFromAnyThread, ARequestThatFindsTheQueueFullIsTakenOverByTheNextMessage)
{
    while (PostMessage(Window, msg::App + 1, 0, 0)) {
    }
    std::thread([this] { DestroyAndFree(); }).join();
    EXPECT_TRUE(IsWindow(Window));
    PumpAll();
    EXPECT_FALSE(IsWindow(Window));
    EXPECT_FALSE(IsWindow(Control));
}
#endif

TEST_F(DestroyFromAnyThread, OnTheOwnThreadTheWindowsGoAtOnce)
{
    Dialog->DestroyFromAnyThread();
    EXPECT_FALSE(IsWindow(Window));
    EXPECT_FALSE(IsWindow(Control));
    EXPECT_EQ(Dialog->Handle(), nullptr);
    EXPECT_EQ(Edit->Handle(), nullptr);
    ASSERT_FALSE(Edit->Seen.empty());
    EXPECT_EQ(Edit->Seen.back(), msg::NcDestroy) << "our procedures saw the last messages";
}

// The system takes a thread's windows when the thread ends; the dialog object that outlives its
// thread lets go of what is left (under LeakSanitizer a leftover shows).
TEST(DestroyFromAnyThreadAfterItsThread, ADialogWhoseThreadEndedLeavesNothing)
{
    for (bool anyThread : {true, false}) {
        auto dialog = std::make_unique<TracingDialog>();
        WindowHandle window = nullptr;
        std::thread([&] {
            ASSERT_TRUE(dialog->CreateModelessFromDescription(TestDialogTemplate(), nullptr));
            window = dialog->Handle();
        }).join();
        EXPECT_FALSE(IsWindow(window));
        if (anyThread)
            dialog->DestroyFromAnyThread();
        else
            EXPECT_TRUE(dialog->Destroy()) << "nothing left to refuse";
        EXPECT_EQ(dialog->Handle(), nullptr);
        dialog.reset();
    }
}

// ---- Application object and module state ----

class TestApp : public App {
public:
    bool InitInstance() override
    {
        Initialised = true;
        return App::InitInstance();
    }
    bool Initialised = false;
};

TestApp TheTestApp;

TEST(ModuleState, TheGuardInitialisesTheAppAndRestoresTheModule)
{
    EXPECT_EQ(App::Current(), &TheTestApp);
    int marker = 0;
    SetModuleHandle(&marker);
    void* before = CurrentModuleHandle();
    EXPECT_EQ(before, &marker);
    {
        int other = 0;
        ModuleStateGuard outer;
        EXPECT_TRUE(TheTestApp.Initialised);
        EXPECT_EQ(CurrentModuleHandle(), &marker);
        SetModuleHandle(&other);
        {
            ModuleStateGuard inner;
            EXPECT_EQ(CurrentModuleHandle(), &other);
        }
        EXPECT_EQ(CurrentModuleHandle(), &marker) << "the inner guard gives back the outer's state";
        SetModuleHandle(&marker);
    }
    EXPECT_EQ(CurrentModuleHandle(), before);
    SetModuleHandle(nullptr);
    EXPECT_NE(CurrentModuleHandle(), nullptr) << "the module's own handle when none was recorded";
}

} // namespace
} // namespace platformtest
