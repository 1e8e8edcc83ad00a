// What only the headless window system has: its scripted common dialogs with their records, the
// user's typing and picking, the layout from dialog units, and the safety of its handles and
// queues. The control behaviours it shares with the real system are held to it by the agreement
// test.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "TestTemplate.h"
#include "platform/headless/HeadlessTesting.h"

namespace platformtest {
namespace {

namespace hl = platform::headless;
using namespace platform;

// Commands the dialog receives, as "<id> <code>".
std::vector<std::string>* Commands = nullptr;

LResult RecordingDialogProc(WindowHandle, uint32_t message, WParam w, LParam)
{
    if (message == msg::Command && Commands)
        Commands->push_back(std::to_string(w & 0xFFFF) + " " + std::to_string(w >> 16));
    return message == msg::InitDialog ? 0 : 1;
}

class Headless : public ::testing::Test {
protected:
    void SetUp() override
    {
        Commands = &Seen;
        hl::ResetCommonDialogs();
        Before = hl::WindowCount();
        Host = hl::CreatePlainWindow("host", nullptr);
        Dialog = hl::CreateDialogWindow(TestDialogTemplate(), Host, &RecordingDialogProc, 0);
        ASSERT_NE(Dialog, nullptr);
    }
    void TearDown() override
    {
        hl::DestroyWindow(Host);
        EXPECT_EQ(hl::WindowCount(), Before) << "a window's destruction takes its children along";
        hl::ResetCommonDialogs();
        Commands = nullptr;
    }
    WindowHandle Item(int id) const { return hl::GetDlgItem(Dialog, id); }

    size_t Before = 0;
    WindowHandle Host = nullptr;
    WindowHandle Dialog = nullptr;
    std::vector<std::string> Seen;
};

TEST_F(Headless, ControlsAreBuiltFromTheTemplate)
{
    // Dialog units to pixels with fixed base units of 6 x 13.
    const Rect bar = hl::GetWindowBounds(Item(kProgress));
    EXPECT_EQ(bar.Left, 4 * 6 / 4);
    EXPECT_EQ(bar.Top, 70 * 13 / 8);
    EXPECT_EQ(bar.Right - bar.Left, 200 * 6 / 4);
    EXPECT_EQ(bar.Bottom - bar.Top, 9 * 13 / 8);
    // The bar's own edge takes a pixel on each side of its client area.
    EXPECT_EQ(hl::GetClientRect(Item(kProgress)).Right, 200 * 6 / 4 - 2);

    EXPECT_EQ(hl::GetParent(Item(kEdit)), Dialog);
    EXPECT_EQ(hl::GetParent(Dialog), Host);
    EXPECT_EQ(hl::GetDlgCtrlID(Item(kNumberEdit)), kNumberEdit);
    EXPECT_NE(hl::GetWindowStyle(Item(kNumberEdit)) & style::EsNumber, 0u);
    EXPECT_FALSE(hl::IsWindowEnabled(Item(kDisabledButton)));
    hl::ShowWindow(Dialog, true); // its hidden owner has no say
    EXPECT_FALSE(hl::IsWindowVisible(Item(kHiddenLabel)));
    EXPECT_TRUE(hl::IsWindowVisible(Item(kLabel)));
    char text[32];
    EXPECT_EQ(hl::GetWindowText(Item(kButton), text, sizeof text), 5);
    EXPECT_STREQ(text, "Press");
    // A dialog procedure that leaves the focus alone at WM_INITDIALOG gets no focus moved.
    EXPECT_EQ(hl::GetFocus(), nullptr);
}

TEST_F(Headless, TheDialogManagerFocusesTheFirstUsableTabStop)
{
    WindowHandle other = hl::CreateDialogWindow(TestDialogTemplate(), Host, nullptr, 0);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(hl::GetFocus(), hl::GetDlgItem(other, kSortedCombo));
    hl::DestroyWindow(other);
    EXPECT_EQ(hl::GetFocus(), nullptr) << "a destroyed window does not keep the focus";
}

TEST_F(Headless, TypingIsTheUsersAndPickingNotifies)
{
    hl::SetWindowText(Item(kNumberEdit), "");
    hl::SendMessage(Item(kNumberEdit), msg::EmLimitText, 3);
    hl::TypeText(Item(kNumberEdit), "1a2\b34");
    char text[16];
    hl::GetWindowText(Item(kNumberEdit), text, sizeof text);
    EXPECT_STREQ(text, "134") << "digits only, backspace, and no more than the limit";

    hl::EnableWindow(Item(kEdit), false);
    hl::SetWindowText(Item(kEdit), "");
    hl::TypeText(Item(kEdit), "x");
    hl::GetWindowText(Item(kEdit), text, sizeof text);
    EXPECT_STREQ(text, "") << "a disabled field takes no typing";

    hl::SendMessage(Item(kPlainCombo), msg::CbAddString, 0, LParam("one"));
    hl::SendMessage(Item(kPlainCombo), msg::CbAddString, 0, LParam("two"));
    Seen.clear();
    EXPECT_TRUE(hl::UserSelect(Item(kPlainCombo), 1));
    EXPECT_EQ(hl::SendMessage(Item(kPlainCombo), msg::CbGetCurSel), 1);
    EXPECT_EQ(Seen, (std::vector<std::string>{std::to_string(kPlainCombo) + " 1"}));

    hl::EnableWindow(Item(kPlainCombo), false);
    Seen.clear();
    EXPECT_FALSE(hl::UserSelect(Item(kPlainCombo), 0));
    EXPECT_EQ(hl::SendMessage(Item(kPlainCombo), msg::CbGetCurSel), 1);
    EXPECT_TRUE(Seen.empty());
}

TEST_F(Headless, HandlesOfDestroyedWindowsAreSafe)
{
    WindowHandle edit = Item(kEdit);
    hl::DestroyWindow(Dialog);
    EXPECT_FALSE(hl::IsWindow(Dialog));
    EXPECT_FALSE(hl::IsWindow(edit));
    EXPECT_FALSE(hl::PostMessage(edit, msg::App));
    EXPECT_EQ(hl::SendMessage(edit, msg::GetTextLength), 0);
    EXPECT_EQ(hl::GetDlgItem(Dialog, kEdit), nullptr);
    EXPECT_FALSE(hl::IsWindow(nullptr));
    EXPECT_FALSE(hl::IsWindow(reinterpret_cast<WindowHandle>(uintptr_t(0x7FFF0))));
}

// A thread's end takes its windows without another message; a send waiting for it is answered 0,
// and a later one finds no window.
TEST(HeadlessThreads, AThreadsEndTakesItsWindowsAndAnswersWhatWasSentToIt)
{
    const size_t before = hl::WindowCount();
    std::promise<WindowHandle> created;
    std::future<WindowHandle> far = created.get_future();
    std::thread owner([&] {
        created.set_value(hl::CreateDialogWindow(TestDialogTemplate(), nullptr, nullptr, 0));
        hl::WaitForSentMessage(20000); // then ends without handling it
    });
    WindowHandle dialog = far.get();
    ASSERT_NE(dialog, nullptr);
    WindowHandle edit = hl::GetDlgItem(dialog, kEdit);
    EXPECT_EQ(hl::SendMessage(dialog, msg::GetTextLength), 0) << "answered by the thread's end, not by the window";
    owner.join();
    EXPECT_FALSE(hl::IsWindow(dialog));
    EXPECT_FALSE(hl::IsWindow(edit));
    EXPECT_EQ(hl::SendMessage(edit, msg::GetTextLength), 0);
    EXPECT_EQ(hl::WindowCount(), before);
}

TEST_F(Headless, PropertiesAreKeptByName)
{
    int first = 0, second = 0;
    EXPECT_TRUE(hl::SetWindowProperty(Dialog, "first", &first));
    EXPECT_TRUE(hl::SetWindowProperty(Dialog, "second", &second));
    EXPECT_TRUE(hl::SetWindowProperty(Dialog, "first", &second)) << "set again, replaced";
    EXPECT_EQ(hl::GetWindowProperty(Dialog, "first"), &second);
    EXPECT_EQ(hl::RemoveWindowProperty(Dialog, "first"), &second);
    EXPECT_EQ(hl::GetWindowProperty(Dialog, "first"), nullptr);
    EXPECT_EQ(hl::GetWindowProperty(Dialog, "second"), &second);
    EXPECT_FALSE(hl::SetWindowProperty(reinterpret_cast<WindowHandle>(uintptr_t(0x7FFF0)), "first", &first));
}

TEST_F(Headless, AFullQueueRefusesPosts)
{
    size_t accepted = 0;
    while (hl::PostMessage(Dialog, msg::App, accepted) && accepted <= hl::kPostQueueCapacity)
        ++accepted;
    EXPECT_EQ(accepted, hl::kPostQueueCapacity);
    EXPECT_EQ(hl::PendingMessages(Dialog), hl::kPostQueueCapacity);
    EXPECT_EQ(hl::PumpMessages(), int(hl::kPostQueueCapacity));
    EXPECT_TRUE(hl::PostMessage(Dialog, msg::App, 0)) << "room again once pumped";
    hl::PumpMessages();
}

// A post never waits for the window system's lock, which every pump, send and creation takes:
// a processing thread posts while many dialogs' threads pump. Here the lock is held throughout
// while another thread posts; were the post to take it, the poster would not finish until the
// lock is let go, and the check inside would see it unfinished.
TEST_F(Headless, APostNeverWaitsForTheWindowSystemsLock)
{
    bool finished = false;
    std::future<size_t> poster; // let go after the lock, so that a poster that waits can end
    hl::WhileWindowSystemLocked([&] {
        poster = std::async(std::launch::async, [&] {
            for (WParam i = 0; i < 10; ++i)
                hl::PostMessage(Dialog, msg::App, i);
            return hl::PendingMessages(Dialog);
        });
        // Generous: a post that waited for the lock never finishes in here, however long.
        finished = poster.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        if (finished) {
            EXPECT_EQ(poster.get(), 10u);
        }
    });
    EXPECT_TRUE(finished) << "a post waited for the lock";
    EXPECT_EQ(hl::PumpMessages(), 10);
}

// What a dialog's thread received of the posters' messages: wParam the poster and its count,
// lParam the handle the poster posted to.
struct Received {
    WindowHandle Window;
    WParam W;
    LParam L;
};
thread_local std::vector<Received>* ReceivedHere = nullptr;

LResult ReceivingDialogProc(WindowHandle window, uint32_t message, WParam w, LParam l)
{
    if (message == msg::App && ReceivedHere)
        ReceivedHere->push_back({window, w, l});
    return message == msg::InitDialog ? 0 : 1;
}

// Many threads post to many dialogs while each dialog's thread pumps, and, in the second run,
// destroys its dialog now and then and makes another, whose handle the posters take up: every
// message arrives once, at the window it was posted to, in each poster's order; a post on its way
// to a window that has gone never reaches the window made after it.
TEST(HeadlessThreads, PostsFromManyThreadsArriveOnceInOrderWhileOthersPump)
{
    constexpr int kDialogs = 6, kPosters = 4, kPostsEach = 3000;
    for (const bool churn : {false, true}) {
        SCOPED_TRACE(churn ? "dialogs destroyed and made again" : "dialogs kept");
        std::atomic<WindowHandle> current[kDialogs] = {};
        std::atomic<int> ready{0}, postersDone{0};
        // Successful posts per dialog, when the dialogs are kept.
        std::atomic<long> posted[kDialogs] = {};
        std::vector<Received> received[kDialogs];

        std::vector<std::thread> owners;
        for (int d = 0; d < kDialogs; ++d) {
            owners.emplace_back([&, d] {
                ReceivedHere = &received[d];
                WindowHandle dialog = hl::CreateDialogWindow(TestDialogTemplate(), nullptr, &ReceivingDialogProc, 0);
                current[d] = dialog;
                ++ready;
                int rounds = 0;
                while (postersDone.load() < kPosters) {
                    hl::PumpMessages();
                    if (churn && ++rounds % 50 == 0) {
                        WindowHandle next = hl::CreateDialogWindow(TestDialogTemplate(), nullptr, &ReceivingDialogProc, 0);
                        current[d] = next;
                        hl::DestroyWindow(dialog);
                        dialog = next;
                    }
                    std::this_thread::yield();
                }
                hl::PumpMessages();
                hl::DestroyWindow(dialog);
                ReceivedHere = nullptr;
            });
        }
        while (ready.load() < kDialogs)
            std::this_thread::yield();

        std::vector<std::thread> posters;
        for (int p = 0; p < kPosters; ++p) {
            posters.emplace_back([&, p] {
                for (int i = 0; i < kPostsEach; ++i) {
                    const int d = (i + p) % kDialogs;
                    const WindowHandle to = current[d].load();
                    const WParam w = WParam(p) << 24 | WParam(i);
                    while (!hl::PostMessage(to, msg::App, w, LParam(to))) {
                        if (churn)
                            break; // gone, or full: either is an answer here
                        std::this_thread::yield();
                    }
                    if (!churn)
                        ++posted[d];
                }
                ++postersDone;
            });
        }
        for (std::thread& t : posters)
            t.join();
        for (std::thread& t : owners)
            t.join();

        for (int d = 0; d < kDialogs; ++d) {
            WParam last[kPosters];
            std::fill(std::begin(last), std::end(last), ~WParam(0));
            for (const Received& r : received[d]) {
                EXPECT_EQ(LParam(r.Window), r.L) << "a post reached a window it was not posted to";
                const size_t poster = size_t(r.W >> 24);
                ASSERT_LT(poster, size_t(kPosters));
                const WParam count = r.W & 0xFFFFFF;
                EXPECT_TRUE(last[poster] == ~WParam(0) || count > last[poster]) << "out of the poster's order";
                last[poster] = count;
            }
            if (!churn) {
                EXPECT_EQ(long(received[d].size()), posted[d].load()) << "every post arrives once";
            }
        }
    }
}

TEST_F(Headless, OpenFileDialogRecordsItsRequestAndFollowsTheScript)
{
    char file[64] = "typed";
    const char filter[] = "Wave Files (*.wav)\0*.wav\0\0";
    OpenFileRequest request;
    request.Owner = Dialog;
    request.Filter = filter;
    request.FilterIndex = 1;
    request.FileBuffer = file;
    request.FileBufferSize = 60;
    request.InitialDir = "C:\\samples";
    request.Title = "Load File";
    request.NoChangeDir = true;

    bool ownerEnabledDuringDialog = true;
    hl::SetOpenFileScript([&](const OpenFileRequest& shown) {
        ownerEnabledDuringDialog = hl::IsWindowEnabled(shown.Owner);
        return hl::ChooseFile("C:\\samples\\tone.wav")(shown);
    });
    hl::EnableWindow(Host, false);
    const OpenFileResult result = hl::GetOpenFileName(request);
    EXPECT_TRUE(result.Confirmed);
    EXPECT_STREQ(file, "C:\\samples\\tone.wav");
    EXPECT_EQ(result.ExtensionOffset, 16);
    EXPECT_FALSE(ownerEnabledDuringDialog) << "a modal dialog disables its owner while it runs";
    EXPECT_TRUE(hl::IsWindowEnabled(Dialog));

    const auto shown = hl::OpenFileDialogsShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Owner, Dialog);
    EXPECT_EQ(shown[0].Filter, std::string(filter, sizeof filter - 1)) << "with its NULs, through the final empty string";
    EXPECT_EQ(shown[0].FilterIndex, 1);
    EXPECT_EQ(shown[0].FileBufferSize, 60u);
    EXPECT_EQ(shown[0].InitialFile, "typed");
    EXPECT_EQ(shown[0].InitialDir, "C:\\samples");
    EXPECT_EQ(shown[0].Title, "Load File");
    EXPECT_TRUE(shown[0].NoChangeDir);
    EXPECT_TRUE(shown[0].OwnerEnabled);
    EXPECT_TRUE(shown[0].OwnerHasParent);
    EXPECT_FALSE(shown[0].OwnerParentEnabled);

    // Without a script the dialog is cancelled; it is still recorded.
    hl::ResetCommonDialogs();
    EXPECT_FALSE(hl::GetOpenFileName(request).Confirmed);
    EXPECT_EQ(hl::OpenFileDialogsShown().size(), 1u);
}

TEST(HeadlessScripts, ChoosingAFileReportsTheExtensionAsTheSystemDoes)
{
    struct Case {
        const char* Path;
        size_t      BufferSize;
        bool        Confirmed;
        uint16_t    ExtensionOffset;
    };
    const Case cases[] = {
        {"C:\\dir\\file.i16", 64, true, 12},
        {"C:\\dir.d\\file", 64, true, 0},   // a dot in the directory is no extension
        {"C:\\dir\\file.", 64, true, 0},    // nor is a trailing dot
        {"/samples/a.b.f64", 64, true, 13},
        {"C:\\dir\\file.wav", 15, false, 0}, // one short for the NUL: the dialog fails
        {"C:\\dir\\file.wav", 16, true, 12},
    };
    for (const Case& c : cases) {
        char buffer[64] = {};
        OpenFileRequest request;
        request.FileBuffer = buffer;
        request.FileBufferSize = c.BufferSize;
        const OpenFileResult result = hl::ChooseFile(c.Path)(request);
        EXPECT_EQ(result.Confirmed, c.Confirmed) << c.Path << " in " << c.BufferSize;
        EXPECT_EQ(result.ExtensionOffset, c.ExtensionOffset) << c.Path;
        if (c.Confirmed) {
            EXPECT_STREQ(buffer, c.Path);
        }
    }
}

TEST(HeadlessScripts, MessageBoxesAreRecordedAndAnswered)
{
    hl::ResetCommonDialogs();
    hl::MessageBox(nullptr, "Max. channels number : 8", nullptr);
    hl::MessageBox(nullptr, "text", "caption");
    const auto boxes = hl::MessageBoxesShown();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Text, "Max. channels number : 8");
    EXPECT_FALSE(boxes[0].HasCaption);
    EXPECT_EQ(boxes[1].Caption, "caption");
    hl::ResetCommonDialogs();
}

TEST(HeadlessScripts, FileTitleIsTheNameAfterTheLastSeparator)
{
    struct Case {
        const char* Path;
        size_t      Size;
        int         Result;
        const char* Title;
    };
    const Case cases[] = {
        {"C:\\dir\\file.wav", 512, 0, "file.wav"},
        {"dir/sub/file.i16", 512, 0, "file.i16"},
        {"C:file.f32", 512, 0, "file.f32"},
        {"file", 512, 0, "file"},
        {"C:\\dir\\", 512, -1, nullptr},
        {"", 512, -1, nullptr},
        {"C:\\dir\\*.wav", 512, -1, nullptr},
        {"C:\\dir\\file.wav", 8, 9, nullptr}, // too small: the size it needs
    };
    for (const Case& c : cases) {
        char buffer[512] = "unchanged";
        EXPECT_EQ(hl::GetFileTitle(c.Path, buffer, c.Size), c.Result) << c.Path;
        EXPECT_STREQ(buffer, c.Title ? c.Title : "unchanged") << c.Path;
    }
}

} // namespace
} // namespace platformtest
