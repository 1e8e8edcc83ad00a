// The headless model and the framework over the target's windows answer one sequence of control
// operations alike. Natively the framework runs over the headless system; on Windows over real
// controls, so this is where the model is held to what the system does.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Desk.h"
#include "TestTemplate.h"
#include "support/Watchdog.h"
#include "DialogDriver.h"

namespace platformtest {
namespace {

using testsupport::Watchdog;

using namespace platform;

constexpr int kDialog = 0; // the dialog itself in a step's id

enum class Op {
    Send,       // message, w, l → result
    Do,         // message, w, l; the result is nobody's business
    SendText,   // message, w, text as lParam → result
    ItemText,   // list item text: message (CB_GETLBTEXT / LB_GETTEXT), index → text, length
    Text,       // WM_GETTEXT → text
    SetText,    // WM_SETTEXT text
    Type,       // WM_CHAR per character of text
    Enable,     // w: 1 enable, 0 disable
    Enabled,    // → result 1/0
    Show,       // w: 1 show, 0 hide
    Visible,    // → result 1/0
    Focus,      // the control takes the focus
    FocusIs,    // the focus is on control id (kNone: nowhere)
    Post,       // message, w → result 1
    Pump,
    Subclass,
    Want,       // the subclassed control asks the dialog manager for key w
    Press,      // a key press w posted to the control, as the keyboard brings it, then Pump
    Log,        // the events since the last Log/Drop step
    Drop,       // forget the events so far
};

constexpr int kNone = -1;

struct Step {
    Op          Action;
    int         Id = kDialog;
    uint32_t    Message = 0;
    WParam      W = 0;
    LParam      L = 0;
    const char* Text = nullptr;
    LResult     Expect = 0;
    std::vector<std::string> Events = {};
    // What Windows does and the plug-in relies on, where Wine does otherwise: not asked of real
    // controls under Wine.
    bool WineDiffers = false;
};

Step Send(int id, uint32_t message, WParam w, LParam l, LResult expect) { return {Op::Send, id, message, w, l, nullptr, expect}; }
Step Do(int id, uint32_t message, WParam w, LParam l) { return {Op::Do, id, message, w, l}; }
Step AsWindows(Step step)
{
    step.WineDiffers = true;
    return step;
}
Step Add(int id, uint32_t message, const char* text, LResult expect) { return {Op::SendText, id, message, 0, 0, text, expect}; }
Step Insert(int id, uint32_t message, WParam at, const char* text, LResult expect) { return {Op::SendText, id, message, at, 0, text, expect}; }
Step Item(int id, uint32_t message, WParam index, const char* text) { return {Op::ItemText, id, message, index, 0, text, LResult(std::strlen(text))}; }
Step Text(int id, const char* text) { return {Op::Text, id, 0, 0, 0, text}; }
Step SetText(int id, const char* text) { return {Op::SetText, id, 0, 0, 0, text}; }
Step Type(int id, const char* text) { return {Op::Type, id, 0, 0, 0, text}; }
Step Enable(int id, bool on) { return {Op::Enable, id, 0, WParam(on)}; }
Step Enabled(int id, bool on) { return {Op::Enabled, id, 0, 0, 0, nullptr, LResult(on)}; }
Step Show(int id, bool on) { return {Op::Show, id, 0, WParam(on)}; }
Step Visible(int id, bool on) { return {Op::Visible, id, 0, 0, 0, nullptr, LResult(on)}; }
Step Focus(int id) { return {Op::Focus, id}; }
Step FocusIs(int id) { return {Op::FocusIs, id}; }
Step Post(int id, uint32_t message, WParam w) { return {Op::Post, id, message, w, 0, nullptr, 1}; }
Step Pump() { return {Op::Pump}; }
Step Subclass(int id) { return {Op::Subclass, id}; }
Step Want(int id, int key) { return {Op::Want, id, 0, WParam(key)}; }
Step Press(int id, int key) { return {Op::Press, id, 0, WParam(key)}; }
Step Log(std::vector<std::string> events) { return {Op::Log, kDialog, 0, 0, 0, nullptr, 0, std::move(events)}; }
Step Drop() { return {Op::Drop}; }

LParam Range(int low, int high) { return LParam((uint32_t(uint16_t(high)) << 16) | uint16_t(low)); }
constexpr WParam kAppend = WParam(-1);

std::string Command(int id, int code) { return "command " + std::to_string(id) + " " + std::to_string(code); }

// The sequence. Each step holds what the real controls answer.
std::vector<Step> Sequence()
{
    using namespace msg;
    const std::string edit = std::to_string(kEdit);
    return {
        // A hidden dialog's controls are not visible, whatever their own style.
        Visible(kLabel, false), Show(kDialog, true), Visible(kLabel, true), Visible(kHiddenLabel, false),
        Text(kDialog, "Platform test"), Text(kLabel, "Label"), SetText(kLabel, "Renamed"), Text(kLabel, "Renamed"),
        Subclass(kEdit), Focus(kButton), Drop(),

        // A sorted drop-down list: added items go to their sorted place, case aside; an item
        // inserted at an index stays there, and the sorted search that follows trusts the order.
        Send(kSortedCombo, CbGetCurSel, 0, 0, kListError),
        Add(kSortedCombo, CbAddString, "delta", 0), Add(kSortedCombo, CbAddString, "Alpha", 0),
        Add(kSortedCombo, CbAddString, "charlie", 1), Add(kSortedCombo, CbAddString, "Bravo", 1),
        Insert(kSortedCombo, CbInsertString, 0, "zulu", 0), Add(kSortedCombo, CbAddString, "echo", 5),
        Send(kSortedCombo, CbGetCount, 0, 0, 6),
        Item(kSortedCombo, CbGetLbText, 0, "zulu"), Item(kSortedCombo, CbGetLbText, 1, "Alpha"),
        Item(kSortedCombo, CbGetLbText, 2, "Bravo"), Item(kSortedCombo, CbGetLbText, 5, "echo"),
        Send(kSortedCombo, CbGetLbText, 6, 0, kListError),
        // Selection and item data, from code: no notification.
        Send(kSortedCombo, CbSetCurSel, 2, 0, 2), Send(kSortedCombo, CbGetCurSel, 0, 0, 2), Text(kSortedCombo, "Bravo"),
        Send(kSortedCombo, CbSetItemData, 2, 1234, 1), Send(kSortedCombo, CbGetItemData, 2, 0, 1234),
        Send(kSortedCombo, CbSetItemData, 9, 1, kListError), Send(kSortedCombo, CbGetItemData, 9, 0, kListError),
        // An item added before the selection moves it, with its data.
        Insert(kSortedCombo, CbInsertString, 0, "first", 0),
        Send(kSortedCombo, CbGetCurSel, 0, 0, 3), Send(kSortedCombo, CbGetItemData, 3, 0, 1234),
        // An index past the end clears the selection.
        Send(kSortedCombo, CbSetCurSel, 40, 0, kListError), AsWindows(Send(kSortedCombo, CbGetCurSel, 0, 0, kListError)),
        Send(kSortedCombo, CbSetCurSel, 1, 0, 1), Send(kSortedCombo, CbSetCurSel, kAppend, 0, kListError),
        Send(kSortedCombo, CbGetCurSel, 0, 0, kListError), Text(kSortedCombo, ""),
        Do(kSortedCombo, CbResetContent, 0, 0), Send(kSortedCombo, CbGetCount, 0, 0, 0),
        // The plug-in's own items, whose order it relies on.
        Add(kSortedCombo, CbAddString, "Scalar", 0), Add(kSortedCombo, CbAddString, "Vector", 1),
        Add(kSortedCombo, CbAddString, "Play Buffer", 0),
        Add(kSortedCombo, CbAddString, "Integer 8bit", 0), Add(kSortedCombo, CbAddString, "Integer 16bit", 0),
        Add(kSortedCombo, CbAddString, "Double 64bit", 0), Add(kSortedCombo, CbAddString, "Float 32bit", 1),
        Item(kSortedCombo, CbGetLbText, 2, "Integer 16bit"), Item(kSortedCombo, CbGetLbText, 3, "Integer 8bit"),
        Log({}),

        // An unsorted one keeps the order of addition; -1 appends; an index past the end fails.
        Add(kPlainCombo, CbAddString, "b", 0), Add(kPlainCombo, CbAddString, "a", 1),
        Insert(kPlainCombo, CbInsertString, kAppend, "c", 2), Insert(kPlainCombo, CbInsertString, 1, "x", 1),
        Insert(kPlainCombo, CbInsertString, 9, "y", kListError),
        Item(kPlainCombo, CbGetLbText, 1, "x"), Item(kPlainCombo, CbGetLbText, 3, "c"),

        // A sorted list box, with the status lines as the plug-in adds them.
        Send(kSortedList, LbGetCurSel, 0, 0, kListError),
        Add(kSortedList, LbAddString, "Ext. : i16", 0), Add(kSortedList, LbAddString, "StartData  : 0", 1),
        Add(kSortedList, LbAddString, "NumChannel : 2", 1),
        Item(kSortedList, LbGetText, 0, "Ext. : i16"), Item(kSortedList, LbGetText, 2, "StartData  : 0"),
        Send(kSortedList, LbSetItemData, 1, 55, 1), Send(kSortedList, LbGetItemData, 1, 0, 55),
        Send(kSortedList, LbSetCurSel, 1, 0, 1), Send(kSortedList, LbGetCurSel, 0, 0, 1),
        Send(kSortedList, LbSetCurSel, 9, 0, kListError), Send(kSortedList, LbGetCurSel, 0, 0, 1),
        Send(kSortedList, LbResetContent, 0, 0, 0), Send(kSortedList, LbGetCount, 0, 0, 0),
        Send(kSortedList, LbGetCurSel, 0, 0, kListError),
        Log({}),

        // Check marks: set from code silently; a click flips an automatic box and notifies.
        Send(kCheckBox, BmGetCheck, 0, 0, 0), Send(kCheckBox, BmSetCheck, 1, 0, 0), Send(kCheckBox, BmGetCheck, 0, 0, 1),
        Log({}),
        Send(kCheckBox, BmClick, 0, 0, 0), Log({Command(kCheckBox, notify::ButtonClicked)}),
        Send(kCheckBox, BmGetCheck, 0, 0, 0),
        Send(kButton, BmClick, 0, 0, 0), Log({Command(kButton, notify::ButtonClicked)}),
        Send(kButton, BmGetCheck, 0, 0, 0),
        // A disabled button takes no click.
        Send(kDisabledButton, BmClick, 0, 0, 0), AsWindows(Log({})), Drop(),

        // Enabled state.
        Enabled(kDisabledButton, false), Enable(kDisabledButton, true), Enabled(kDisabledButton, true),
        Enable(kDisabledButton, false), Enabled(kDisabledButton, false),

        // Text from code is not held to the limit; what the user types is. Text from code puts
        // the caret at the start.
        Text(kEdit, "start"), Send(kEdit, EmLimitText, 4, 0, 0), Send(kEdit, EmGetLimitText, 0, 0, 4),
        SetText(kEdit, "far too long"), Text(kEdit, "far too long"), Log({Command(kEdit, notify::EditChange)}),
        SetText(kEdit, ""), Type(kEdit, "abcdef"), Text(kEdit, "abcd"), Drop(),
        Send(kNumberEdit, EmLimitText, 6, 0, 0), SetText(kNumberEdit, "12"), Type(kNumberEdit, "3x4"),
        Text(kNumberEdit, "3412"), Drop(),

        // The progress bar keeps its position inside its range; SETPOS answers the old position.
        Send(kProgress, PbmGetPos, 0, 0, 0),
        Send(kProgress, PbmSetRange, 0, Range(10, 50), LResult(Range(0, 100))), Send(kProgress, PbmGetPos, 0, 0, 10),
        Send(kProgress, PbmSetPos, 70, 0, 10), Send(kProgress, PbmGetPos, 0, 0, 50),
        Send(kProgress, PbmSetPos, 5, 0, 50), Send(kProgress, PbmGetPos, 0, 0, 10),
        Send(kProgress, PbmSetRange, 0, Range(0, 100), LResult(Range(10, 50))),
        Send(kProgress, PbmSetPos, 42, 0, 10), Send(kProgress, PbmGetPos, 0, 0, 42),

        // Posted messages wait for the pump and run in the order they were posted; sent ones run at once.
        Post(kDialog, App + 1, 7), Post(kDialog, App + 2, 8), Log({}), Pump(), Log({"app 1 7", "app 2 8"}),
        Send(kDialog, App + 3, 9, 0, 1), Log({"app 3 9"}),

        // The subclass sees the control's messages first; what it passes on gets the control's answer.
        Send(kEdit, kProbeMessage, 0, 0, kProbeAnswer), Log({edit + " probe"}),
        Send(kEdit, GetTextLength, 0, 0, 4),

        // The close box: WM_CLOSE's default posts the cancel command.
        Send(kDialog, Close, 0, 0, 0), Log({"close"}), Pump(), Log({Command(kIdCancel, notify::ButtonClicked)}),

        // The dialog manager in the host's loop asks the focused control about each key. Keys it
        // does not ask for are the dialog's and never reach it: Enter the OK command, Escape the
        // cancel command, Tab the next tab stop, whose text is then selected whole.
        Send(kEdit, GetDlgCode, 0, 0, dlgc::HasSetSel | dlgc::WantChars | dlgc::WantArrows),
        Send(kSortedCombo, GetDlgCode, 0, 0, dlgc::WantChars | dlgc::WantArrows),
        Send(kButton, GetDlgCode, 0, 0, dlgc::Button | dlgc::UndefPushButton),
        Send(kCheckBox, GetDlgCode, 0, 0, dlgc::Button),
        Focus(kEdit), Drop(),
        Press(kEdit, kKeyReturn), Log({Command(kIdOk, notify::ButtonClicked)}),
        Press(kEdit, kKeyEscape), Log({Command(kIdCancel, notify::ButtonClicked)}),
        Press(kEdit, kKeyTab), FocusIs(kNumberEdit), Send(kNumberEdit, EmGetSel, 0, 0, LResult(4 << 16)),
        Log({edit + " killfocus", Command(kEdit, notify::EditKillFocus), Command(kNumberEdit, notify::EditSetFocus)}),
        // A key the control asks for is its own, the key press first and then its character;
        // the others stay the dialog's. A single-line field's own handling ignores Enter.
        Want(kEdit, kKeyReturn), Focus(kEdit), Drop(),
        Press(kEdit, kKeyReturn), Log({edit + " keydown 13", edit + " char 13"}), Text(kEdit, "abcd"),
        Press(kEdit, kKeyEscape), Log({Command(kIdCancel, notify::ButtonClicked)}),
        // A key on the dialog itself is the dialog's, wherever the focus is.
        Press(kDialog, kKeyReturn), Log({Command(kIdOk, notify::ButtonClicked)}), FocusIs(kEdit),

        // Focus: the control that loses it hears of it (through its subclass), then the new one.
        Focus(kButton), Drop(), Focus(kEdit), FocusIs(kEdit),
        Log({edit + " setfocus", Command(kEdit, notify::EditSetFocus)}),
        Focus(kCheckBox), Log({edit + " killfocus", Command(kEdit, notify::EditKillFocus)}),
        // A click takes the focus along.
        Focus(kEdit), Drop(), Send(kButton, BmClick, 0, 0, 0), FocusIs(kButton),
        Log({edit + " killfocus", Command(kEdit, notify::EditKillFocus), Command(kButton, notify::ButtonClicked)}),
        // Disabling the focused field takes its focus away; a disabled control cannot take it.
        Focus(kEdit), Drop(), Enable(kEdit, false), FocusIs(kNone),
        Log({edit + " killfocus", Command(kEdit, notify::EditKillFocus)}),
        Focus(kEdit), FocusIs(kNone), Log({}), Enable(kEdit, true),
        Focus(kDisabledButton), FocusIs(kNone),
        // Hiding the dialog takes the focus from its controls.
        Focus(kEdit), Drop(), Show(kDialog, false), FocusIs(kNone),
        Log({edit + " killfocus", Command(kEdit, notify::EditKillFocus)}),
    };
}

void RunSequence(Desk& desk, const std::vector<Step>& steps)
{
    ASSERT_TRUE(desk.Create(TestDialogTemplate()));
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        if (step.WineDiffers && desk.UnderWine())
            continue;
        SCOPED_TRACE(std::string(desk.Name()) + ", step " + std::to_string(i) + ": control " + std::to_string(step.Id) +
                     ", message " + std::to_string(step.Message) + ", w " + std::to_string(step.W));
        WindowHandle window = step.Id == kDialog ? desk.Dialog() : desk.Item(step.Id);
        if (step.Action != Op::FocusIs) {
            ASSERT_NE(window, nullptr);
        }
        char buffer[256] = {};
        switch (step.Action) {
        case Op::Do:
            desk.Send(window, step.Message, step.W, step.L);
            break;
        case Op::Send:
            EXPECT_EQ(desk.Send(window, step.Message, step.W, step.L), step.Expect);
            break;
        case Op::SendText:
            EXPECT_EQ(desk.Send(window, step.Message, step.W, LParam(step.Text)), step.Expect);
            break;
        case Op::ItemText:
            EXPECT_EQ(desk.Send(window, step.Message, step.W, LParam(buffer)), step.Expect);
            EXPECT_STREQ(buffer, step.Text);
            break;
        case Op::Text:
            desk.Send(window, msg::GetText, sizeof buffer, LParam(buffer));
            EXPECT_STREQ(buffer, step.Text);
            break;
        case Op::SetText:
            desk.Send(window, msg::SetText, 0, LParam(step.Text));
            break;
        case Op::Type:
            for (const char* c = step.Text; *c; ++c)
                desk.Send(window, msg::Char, WParam(static_cast<unsigned char>(*c)), 1);
            break;
        case Op::Enable:
            desk.Enable(window, step.W != 0);
            break;
        case Op::Enabled:
            EXPECT_EQ(desk.IsEnabled(window), step.Expect != 0);
            break;
        case Op::Show:
            desk.Show(window, step.W != 0);
            break;
        case Op::Visible:
            EXPECT_EQ(desk.IsVisible(window), step.Expect != 0);
            break;
        case Op::Focus:
            desk.SetFocus(window);
            break;
        case Op::FocusIs:
            EXPECT_EQ(desk.GetFocus(), step.Id == kNone ? nullptr : window);
            break;
        case Op::Post:
            EXPECT_TRUE(desk.Post(window, step.Message, step.W, 0));
            break;
        case Op::Pump:
            desk.Pump();
            break;
        case Op::Subclass:
            EXPECT_TRUE(desk.Subclass(step.Id));
            break;
        case Op::Want:
            desk.WantKey(step.Id, int(step.W));
            break;
        case Op::Press:
            EXPECT_TRUE(desk.Post(window, msg::KeyDown, step.W, refhost::KeyPressLParam(int(step.W))));
            desk.Pump();
            break;
        case Op::Log:
            EXPECT_EQ(desk.Log, step.Events);
            desk.Log.clear();
            break;
        case Op::Drop:
            desk.Log.clear();
            break;
        }
    }
    // Destroyed, the dialog and its controls are gone for every question about them.
    WindowHandle dialog = desk.Dialog();
    WindowHandle edit = desk.Item(kEdit);
    desk.Destroy();
    EXPECT_FALSE(desk.Exists(dialog));
    EXPECT_FALSE(desk.Exists(edit));
}

TEST(ControlAgreement, HeadlessModelAnswersTheSequence)
{
    auto desk = MakeHeadlessDesk();
    RunSequence(*desk, Sequence());
}

TEST(ControlAgreement, FrameworkOverTheTargetsWindowsAnswersTheSequence)
{
    auto desk = MakeFrameworkDesk();
    RunSequence(*desk, Sequence());
}

// ---- Threads ----
// A window belongs to its creating thread: what another thread sends runs there, once that
// thread handles its messages, while the sender waits.

constexpr int kPatienceMs = 20000; // for a message that must come; a hang ends at the watchdog

// A second thread. Its end is awaited while the desk's own thread pumps, so that neither a
// failed step nor the end of the test leaves it waiting for an answer.
class SecondThread {
public:
    SecondThread(Desk& home, std::function<void()> work)
        : Home(home), Thread([this, work] {
              work();
              Done = true;
          })
    {
    }
    ~SecondThread() { FinishPumping(); }

    bool Finished() const { return Done; }
    void FinishPumping()
    {
        while (!Done) {
            Home.Pump();
            std::this_thread::yield();
        }
        if (Thread.joinable())
            Thread.join();
    }

private:
    Desk&             Home;
    std::atomic<bool> Done{false};
    std::thread       Thread; // last: it starts at once
};

using DeskMaker = std::unique_ptr<Desk> (*)();

class ThreadAgreement : public ::testing::TestWithParam<DeskMaker> {
protected:
    void SetUp() override
    {
        Home = GetParam()();
        ASSERT_TRUE(Home->Create(TestDialogTemplate()));
        Home->Log.clear(); // the focus's notices of the creation
    }
    WindowHandle Item(int id) { return Home->Item(id); }

    std::unique_ptr<Desk> Home;
};

// What another thread does to the dialog waits until the dialog's thread handles messages, and
// then runs there; a message it sent goes before the messages posted earlier.
TEST_P(ThreadAgreement, WhatAnotherThreadSendsWaitsForTheOwnersPumpAndRunsThere)
{
    Watchdog watchdog(std::string(Home->Name()) + ": a send from another thread");
    Desk& desk = *Home;
    LResult answer = 0;
    struct Case {
        const char* What;
        std::function<void()> Before;        // the owner thread
        std::function<void()> FromElsewhere; // the second thread
        std::function<void()> After;         // the owner thread, with the second one done
    };
    const Case cases[] = {
        {"a message", [] {},
         [&] { answer = desk.Send(desk.Dialog(), msg::App + 3, 9, 0); },
         [&] {
             EXPECT_EQ(answer, 1);
             EXPECT_EQ(desk.Log, (std::vector<std::string>{"app 3 9"}));
         }},
        {"before a posted one", [&] { EXPECT_TRUE(desk.Post(desk.Dialog(), msg::App + 1, 7, 0)); },
         [&] { desk.Send(desk.Dialog(), msg::App + 2, 8, 0); },
         [&] { EXPECT_EQ(desk.Log, (std::vector<std::string>{"app 2 8", "app 1 7"})); }},
        {"enabling", [] {},
         [&] { desk.Enable(Item(kButton), false); },
         [&] { EXPECT_FALSE(desk.IsEnabled(Item(kButton))); }},
        {"showing", [&] { desk.Show(desk.Dialog(), true); },
         [&] { desk.Show(Item(kHiddenLabel), true); },
         [&] { EXPECT_TRUE(desk.IsVisible(Item(kHiddenLabel))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(desk.Name()) + ": " + c.What);
        c.Before();
        desk.Log.clear();
        SecondThread other(desk, c.FromElsewhere);
        ASSERT_TRUE(desk.AwaitSentMessage(kPatienceMs));
        EXPECT_FALSE(other.Finished()) << "the sender waits for the owner";
        EXPECT_TRUE(desk.Log.empty()) << "nothing ran before the owner pumped";
        other.FinishPumping();
        c.After();
    }
}

// A waiting sender handles what is sent to its own windows meanwhile: the owner of the other
// window sending back does not deadlock.
TEST_P(ThreadAgreement, AWaitingSenderHandlesASendBackToItsOwnWindow)
{
    Watchdog watchdog(std::string(Home->Name()) + ": a send back to a waiting sender");
    Desk& desk = *Home;
    std::promise<WindowHandle> created;
    std::future<WindowHandle> far = created.get_future();
    std::vector<std::string> farLog;
    SecondThread other(desk, [&] {
        std::unique_ptr<Desk> away = GetParam()();
        away->AnswerApp = [&desk](int, WParam w) { return desk.Send(desk.Dialog(), msg::App + 6, w, 0) + 1; };
        if (!away->Create(TestDialogTemplate())) {
            created.set_value(nullptr);
            return;
        }
        away->Log.clear();
        created.set_value(away->Dialog());
        if (away->AwaitSentMessage(kPatienceMs))
            away->Pump();
        farLog = away->Log;
        away->Destroy();
    });
    WindowHandle farDialog = far.get();
    ASSERT_NE(farDialog, nullptr);
    EXPECT_EQ(desk.Send(farDialog, msg::App + 5, 4, 0), 2);
    other.FinishPumping();
    EXPECT_EQ(desk.Log, (std::vector<std::string>{"app 6 4"})) << "handled on its own thread, while it waited";
    EXPECT_EQ(farLog, (std::vector<std::string>{"app 5 4"}));
}

// Only the owner destroys its windows: from another thread the system refuses and nothing changes.
TEST_P(ThreadAgreement, DestroyingFromAnotherThreadFailsAndTheWindowsStay)
{
    Watchdog watchdog(std::string(Home->Name()) + ": a destruction from another thread");
    Desk& desk = *Home;
    WindowHandle dialog = desk.Dialog();
    WindowHandle edit = Item(kEdit);
    bool dialogDestroyed = true, editDestroyed = true;
    SecondThread other(desk, [&] {
        dialogDestroyed = desk.DestroyWindow(dialog);
        editDestroyed = desk.DestroyWindow(edit);
    });
    other.FinishPumping();
    EXPECT_FALSE(dialogDestroyed);
    EXPECT_FALSE(editDestroyed);
    EXPECT_TRUE(desk.Exists(dialog));
    EXPECT_TRUE(desk.Exists(edit));
    EXPECT_EQ(desk.Send(dialog, msg::App + 3, 1, 0), 1);
    EXPECT_TRUE(desk.DestroyWindow(dialog)) << "its own thread may";
    EXPECT_FALSE(desk.Exists(edit));
}

std::string DeskName(const ::testing::TestParamInfo<DeskMaker>& info)
{
    return info.param == &MakeHeadlessDesk ? "HeadlessModel" : "FrameworkOverTheTargetsWindows";
}

INSTANTIATE_TEST_SUITE_P(Desks, ThreadAgreement, ::testing::Values(&MakeHeadlessDesk, &MakeFrameworkDesk), DeskName);

} // namespace
} // namespace platformtest
