#pragma once

// The headless window system's state: every window with its control state and its queue of
// posted messages, in one table behind one lock. Internal to the headless window system.
//
// The lock guards the table, every window's fields and every thread's queue of sent messages; it
// is never held while a window procedure runs. Code that runs a procedure copies what it needs
// out first.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/HeadlessWindows.h"

namespace platform::headless::detail {

enum class Kind { Plain, Dialog, PushButton, CheckBox, StaticText, ListBox, ComboBox, Edit, ProgressBar };

struct ListItem {
    std::string Text;
    intptr_t    Data = 0;
};

struct PostedMessage {
    uint64_t Sequence = 0;
    uint32_t Message = 0;
    WParam   W = 0;
    LParam   L = 0;
};

// A message sent to a window of another thread: it lives on the sender's stack while the sender
// waits, queued for the owner thread until that thread runs it and answers.
struct ThreadRecord;
struct SentMessage {
    Handle   Target = nullptr;
    uint32_t Message = 0;
    WParam   W = 0;
    LParam   L = 0;
    LResult  Result = 0;
    bool     Answered = false;
    ThreadRecord* Sender = nullptr; // woken when the answer is there
    SentMessage*  Next = nullptr;
};

// What the window system keeps of a thread that owns windows or waits in a send: the messages
// other threads sent to its windows, in the order they came, and the wake-up of its waits (a
// message sent to it, or the answer to its own). Made on first need; gone when the thread ends.
struct ThreadRecord {
    std::condition_variable Wake;
    SentMessage* First = nullptr;
    SentMessage* Last = nullptr;

    void Push(SentMessage* sent)
    {
        sent->Next = nullptr;
        (Last ? Last->Next : First) = sent;
        Last = sent;
    }
    SentMessage* Pop()
    {
        SentMessage* sent = First;
        if (sent) {
            First = sent->Next;
            if (!First)
                Last = nullptr;
        }
        return sent;
    }
};

struct Window {
    // Identity and place.
    Handle              Self = nullptr;
    Kind                Class = Kind::Plain;
    int                 Id = 0;
    uint32_t            Style = 0;
    Handle              Parent = nullptr;
    std::vector<Handle> Children;     // in creation (tab) order
    std::thread::id     Owner;
    Rect                Bounds;       // pixels, in the parent's client area

    // Procedures and the caller's data.
    WindowProc Proc = nullptr;
    DialogProc DlgProc = nullptr;
    void*      Data = nullptr;
    std::vector<std::pair<std::string, void*>> Properties; // by name, as the system's

    // Common state.
    bool        Enabled = true;
    bool        Visible = false;
    std::string Text;

    // List box and drop-down list.
    std::vector<ListItem> Items;
    int                   Selection = -1;
    // Buttons.
    int  Check = 0;
    bool Pressed = false;
    // Edit: what the user may type, and the selection (caret at SelEnd).
    size_t Limit = 32767;
    size_t SelStart = 0, SelEnd = 0;
    // Progress bar.
    int Low = 0, High = 100, Position = 0;

    // Posted messages: a ring whose room is taken when the window is made.
    std::vector<PostedMessage> Queue;
    size_t QueueHead = 0, QueueCount = 0;
};

class WindowTable {
public:
    std::mutex Lock;
    std::map<uintptr_t, std::unique_ptr<Window>> Windows;
    uintptr_t NextId = 0x10000;
    uint64_t  NextSequence = 1;
    std::map<std::thread::id, Handle> Focus;
    std::map<std::thread::id, std::unique_ptr<ThreadRecord>> Threads;

    // Under Lock. Null for a handle that names no window (any more).
    Window* Find(Handle handle)
    {
        auto it = Windows.find(reinterpret_cast<uintptr_t>(handle));
        return it == Windows.end() ? nullptr : it->second.get();
    }
    // Under Lock. The thread's record, or null when it has none.
    ThreadRecord* FindThread(std::thread::id thread)
    {
        auto it = Threads.find(thread);
        return it == Threads.end() ? nullptr : it->second.get();
    }
    // Under Lock. The calling thread's record, made on first need; the thread's end then takes
    // its windows and answers what was sent to it.
    ThreadRecord& ThisThread();
};

// The one table of the process. Never destroyed, so that windows destroyed late during the
// process's exit still find it.
WindowTable& Table();

// The class procedure of every kind: the controls' own behaviour, the dialog manager.
LResult ClassProc(Handle window, uint32_t message, WParam w, LParam l);

// Kind of the control a template line describes.
Kind KindOf(ControlKind kind);

// Under the table's lock: the dialog that holds `window` (the top-level window above it, or the
// window itself, when that is a dialog), or null.
Handle DialogHolding(WindowTable& table, Window* window);
// The loop's handling of a key message it took from a queue (WM_KEYDOWN or WM_CHAR): on the
// thread that owns the message's window, with no lock held. Through the dialog manager of
// `dialog` (null for a window of no dialog) and, unless the dialog took it, translated and run
// by its window (see PumpMessages).
void DispatchKeyMessage(Handle dialog, const QueuedMessage& message);

inline int LowWord(uintptr_t v) { return int(uint16_t(v & 0xFFFF)); }
inline int HighWord(uintptr_t v) { return int(uint16_t((v >> 16) & 0xFFFF)); }

} // namespace platform::headless::detail
