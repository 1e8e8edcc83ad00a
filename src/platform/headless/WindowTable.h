#pragma once

// The headless window system's state: every window with its control state and its box of posted
// messages, in one table behind one lock. Internal to the headless window system.
//
// The lock guards the table, every window's fields and every thread's queue of sent messages; it
// is never held while a window procedure runs. Code that runs a procedure copies what it needs
// out first. Posting alone takes no lock (PostBox).

#include <atomic>
#include <condition_variable>
#include <deque>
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

// A posted message as it waits in its window's box.
struct PostedMessage {
    uintptr_t Window = 0;   // the handle it was posted to: a box reused by a later window drops it
    uint64_t  Sequence = 0; // the order of posting, across all windows
    uint32_t  Message = 0;
    WParam    W = 0;
    LParam    L = 0;
};

// A window's posted messages. Posting takes no lock: a processing thread posts while pumps and
// sends of every thread take the table's lock, and a post that waited for them would hold up
// the block that posts (with many instances, every one of them). The box is a bounded ring that
// many threads fill by a compare-and-swap on its tail, each cell with a turn that says whether it
// is free for the poster of round n or holds round n's message. What takes messages out (pumping,
// dropping a window's posts) runs under the table's lock, so it is one taker at a time.
//
// A box is reached from its window's handle (the handle carries the box's number) and is never
// freed: when its window goes it serves a later window of the same capacity, and a post that was
// on its way to the old window is dropped by the handle it carries.
struct PostBox {
    struct Cell {
        std::atomic<uint32_t> Turn{0};
        PostedMessage Posted;
    };

    std::atomic<uintptr_t> Window{0}; // the handle of the window it serves; 0 while it serves none
    uint32_t Generation = 0;          // under the table's lock: how often it has been taken
    size_t   Capacity = 0;            // a power of two, fixed when the box is first taken
    std::unique_ptr<Cell[]> Cells;
    std::atomic<uint32_t> Tail{0};    // the posters' next round
    std::atomic<uint32_t> Head{0};    // the taker's next round

    // Under the table's lock, once: the cells for `capacity` messages.
    void Make(size_t capacity);
    // Any thread, no lock: false when the box is full.
    bool Post(const PostedMessage& message);
    // Under the table's lock: the oldest message for `window`, dropping those of an earlier window;
    // null when none has fully arrived.
    const PostedMessage* Front(uintptr_t window);
    // Under the table's lock: frees the front cell.
    void Pop();
    // Any thread: the messages in the box, those still being written included.
    size_t Count() const;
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

    // Posted messages: a box of its own for its life (see PostBox).
    PostBox* Box = nullptr;
    uint32_t BoxNumber = 0;
};

// The boxes, numbered; a handle is made from its box's number and the box's generation. Chunks of
// boxes are made as windows need them and live as long as the process.
constexpr uintptr_t kFirstHandle = 0x10000;
constexpr uint32_t  kBoxCount = 1u << 15;     // windows alive at once
constexpr uint32_t  kBoxesPerChunk = 256;

class WindowTable {
public:
    std::mutex Lock;
    std::map<uintptr_t, std::unique_ptr<Window>> Windows;
    // The boxes: the chunks, read without the lock once made; the boxes made; the free ones
    // (controls' and top-level windows' apart, as their capacities differ), oldest freed first,
    // so that a handle comes back only after many windows.
    std::atomic<PostBox*> BoxChunks[kBoxCount / kBoxesPerChunk] = {};
    uint32_t BoxesMade = 0;
    std::deque<uint32_t> FreeBoxes[2];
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

    // Under Lock: a box for a new window whose queue holds `capacity` messages, and its handle;
    // null when every box serves a window.
    PostBox* TakeBox(size_t capacity, uint32_t& number, uintptr_t& handle);
    // Under Lock, as the window leaves the table: its posts go and the box is free again.
    void FreeBox(Window& window);
};

// The numbered box, when it has been made. Any thread, no lock.
PostBox* BoxByNumber(WindowTable& table, uint32_t number);
// The box a handle names and that serves that window now; null otherwise. Any thread, no lock.
PostBox* BoxOf(WindowTable& table, uintptr_t handle);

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
