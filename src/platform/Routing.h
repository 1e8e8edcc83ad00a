#pragma once

// The routing of a subclassed window's messages to its object, and the gate that lets a dialog's
// objects go from another thread. Internal to the platform layer: the framework's classes and
// the backends' procedures use it.
//
// A subclassed window keeps three properties, all set and removed on its own thread: its object,
// the procedure it had before ours, and, for a dialog and the controls subclassed through it,
// the dialog's gate. The backends' routing procedure hands every message to RouteMessage.

#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/Window.h"

namespace platform {

// Shared by a dialog's window, the control windows subclassed through it and the dialog object.
// The owner thread enters a procedure of ours for these windows only through the gate, counted,
// and not at all once the gate is detached; so another thread that detaches it knows, once the
// count is back to 0, that nothing of ours runs for these windows again.
struct DialogGate {
    std::mutex              Lock;
    std::condition_variable Idle; // Calls came back to 0

    // Under Lock.
    int  Calls = 0;              // our procedures running for these windows (owner thread, nested)
    bool Detached = false;       // the objects let go: the windows take their own procedures
    bool DestroyOnNextMessage = false; // the destroy request could not be posted
    WindowHandle Dialog = nullptr;     // the dialog's window until its last message
    std::vector<Wnd*> Objects;   // the dialog and the controls subclassed through it, while attached
    int  References = 1;         // the dialog object's, one per window keeping the gate, one per call in progress
};

namespace routing {

// The request a detached dialog handles by destroying itself on its own thread: posted, the last
// message of the private range, and acted on only by a detached dialog.
constexpr uint32_t kDestroyRequest = msg::App + 0x3FFF;

DialogGate* NewGate();
// Any thread. Frees the gate with its last reference.
void Release(DialogGate* gate);
// Owner thread. The gate of a window subclassed through a dialog, or null.
DialogGate* GateOf(WindowHandle window);

// Owner thread. Routes the messages of wnd's window through wnd.WindowProc; with a gate, the
// window and the object join it. False when the window has an object already.
bool Subclass(Wnd& wnd, DialogGate* gate);
// Owner thread. Gives the window its previous procedure back (unless something took it over
// after us) and lets go of the object.
void Unsubclass(Wnd& wnd);

// Any thread but the owner's, by the dialog object, which still holds its reference. Detaches
// the gate: waits for the procedures of ours in progress to return, lets go of the objects, and
// posts the destroy request to the dialog's window.
void Detach(DialogGate& gate);

} // namespace routing

// The owner thread, from the backends' routing procedure: one message of a subclassed window.
LResult RouteMessage(WindowHandle window, uint32_t message, WParam w, LParam l);
// The owner thread, from the backends' dialog procedure at WM_INITDIALOG: attaches and
// subclasses the dialog, then runs DoDataExchange and OnInitDialog; answers WM_INITDIALOG.
LResult BeginDialog(Dialog& dialog, WindowHandle window);

} // namespace platform
