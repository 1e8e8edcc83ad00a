// Subclassing: the routing of a window's messages to its object, and the dialog's gate through
// which the owner thread enters our procedures and another thread lets the objects go.

#include "platform/Routing.h"

#include <algorithm>

#include "platform/Backend.h"

namespace platform {

namespace {

// The window properties of a subclassed window.
constexpr const char* kObjectProperty = "TessaronWnd";
constexpr const char* kPreviousProperty = "TessaronPrev";
constexpr const char* kGateProperty = "TessaronGate";

// Under the gate's lock.
void Forget(DialogGate& gate, Wnd* wnd)
{
    auto& objects = gate.Objects;
    objects.erase(std::remove(objects.begin(), objects.end(), wnd), objects.end());
}

LResult CallPrevious(void* previous, WindowHandle window, uint32_t message, WParam w, LParam l)
{
    return previous ? backend::CallProcedure(previous, window, message, w, l)
                    : backend::DefaultProcedure(window, message, w, l);
}

// The window's last message: its own procedure back, our properties away.
void RemoveRouting(WindowHandle window, void* previous)
{
    if (backend::GetProcedure(window) == backend::RoutingProcedure() && previous)
        backend::SetProcedure(window, previous);
    backend::RemoveProperty(window, kObjectProperty);
    backend::RemoveProperty(window, kPreviousProperty);
    backend::RemoveProperty(window, kGateProperty);
}

// The owner thread: a message of a window whose objects let go. It takes the window's own
// procedure; the dialog destroys itself at its destroy request (or, when the request could not
// be posted, after the first message it handles on its thread).
LResult RouteDetached(WindowHandle window, DialogGate* gate, void* previous, uint32_t message, WParam w, LParam l)
{
    bool destroy = false;
    {
        std::lock_guard<std::mutex> hold(gate->Lock);
        if (window == gate->Dialog && message != msg::Destroy && message != msg::NcDestroy &&
            (message == routing::kDestroyRequest || gate->DestroyOnNextMessage)) {
            gate->DestroyOnNextMessage = false;
            destroy = true;
        }
    }
    if (destroy) {
        const LResult result = message == routing::kDestroyRequest ? 0 : CallPrevious(previous, window, message, w, l);
        DestroyWindow(window); // the gate may be gone after this
        return result;
    }
    const LResult result = CallPrevious(previous, window, message, w, l);
    if (message == msg::NcDestroy) {
        RemoveRouting(window, previous);
        {
            std::lock_guard<std::mutex> hold(gate->Lock);
            if (gate->Dialog == window)
                gate->Dialog = nullptr;
        }
        routing::Release(gate);
    }
    return result;
}

} // namespace

namespace routing {

DialogGate* NewGate()
{
    return new DialogGate;
}

void Release(DialogGate* gate)
{
    if (!gate)
        return;
    bool last;
    {
        std::lock_guard<std::mutex> hold(gate->Lock);
        last = --gate->References == 0;
    }
    if (last)
        delete gate;
}

DialogGate* GateOf(WindowHandle window)
{
    return static_cast<DialogGate*>(backend::GetProperty(window, kGateProperty));
}

// The previous procedure is kept with the window too, so that a detached window finds it
// without its object.
bool Subclass(Wnd& wnd, DialogGate* gate)
{
    WindowHandle window = wnd.Handle();
    if (!IsWindow(window) || backend::GetProperty(window, kObjectProperty))
        return false; // one object per window
    void* previous = backend::GetProcedure(window);
    if (!previous || !backend::SetProperty(window, kObjectProperty, &wnd) ||
        !backend::SetProperty(window, kPreviousProperty, previous)) {
        backend::RemoveProperty(window, kObjectProperty);
        return false;
    }
    if (gate) {
        if (!backend::SetProperty(window, kGateProperty, gate)) {
            RemoveRouting(window, nullptr);
            return false;
        }
        std::lock_guard<std::mutex> hold(gate->Lock);
        ++gate->References;
        gate->Objects.push_back(&wnd);
    }
    if (!backend::SetProcedure(window, backend::RoutingProcedure())) {
        if (gate) {
            std::lock_guard<std::mutex> hold(gate->Lock);
            Forget(*gate, &wnd);
        }
        RemoveRouting(window, nullptr);
        Release(gate);
        return false;
    }
    WndAccess::PreviousProc(wnd) = previous;
    WndAccess::Subclassed(wnd) = true;
    return true;
}

void Unsubclass(Wnd& wnd)
{
    WindowHandle window = wnd.Handle();
    if (window && IsWindow(window) && backend::GetProperty(window, kObjectProperty) == &wnd) {
        // Another subclass on top of ours still calls our procedure, which then passes the
        // messages on to the previous one.
        const bool ours = backend::GetProcedure(window) == backend::RoutingProcedure();
        if (ours) {
            backend::SetProcedure(window, WndAccess::PreviousProc(wnd));
            backend::RemoveProperty(window, kPreviousProperty);
        }
        backend::RemoveProperty(window, kObjectProperty);
        if (auto* gate = static_cast<DialogGate*>(backend::RemoveProperty(window, kGateProperty))) {
            {
                std::lock_guard<std::mutex> hold(gate->Lock);
                Forget(*gate, &wnd);
            }
            Release(gate);
        }
    }
    WndAccess::PreviousProc(wnd) = nullptr;
    WndAccess::Subclassed(wnd) = false;
}

void Detach(DialogGate& gate)
{
    std::unique_lock<std::mutex> hold(gate.Lock);
    gate.Detached = true;
    gate.Idle.wait(hold, [&gate] { return gate.Calls == 0; });
    for (Wnd* wnd : gate.Objects)
        WndAccess::Forget(*wnd);
    gate.Objects.clear();
    // Posting runs no procedure, so it may happen under the gate's lock. A window leaves the
    // system only after its last message, whose handling waits for this lock and forgets it
    // here; so a dialog that is known here but no window went without that message, with its
    // thread, and its windows' references went with them.
    if (gate.Dialog && !PostMessage(gate.Dialog, kDestroyRequest)) {
        if (IsWindow(gate.Dialog)) {
            gate.DestroyOnNextMessage = true;
        } else {
            gate.Dialog = nullptr;
            gate.References = 1; // the caller's, released next
        }
    }
}

} // namespace routing

// The gate is entered under its lock, so a detach on another thread either sees this call
// counted and waits for it, or comes first, and then this call does not reach the object. The
// call holds a reference of its own, as a handler may destroy the dialog and its object's.
LResult RouteMessage(WindowHandle window, uint32_t message, WParam w, LParam l)
{
    DialogGate* gate = routing::GateOf(window);
    void* previous = backend::GetProperty(window, kPreviousProperty);
    if (gate) {
        std::unique_lock<std::mutex> hold(gate->Lock);
        if (gate->Detached) {
            hold.unlock();
            return RouteDetached(window, gate, previous, message, w, l);
        }
        ++gate->Calls;
        ++gate->References;
    }

    Wnd* wnd = static_cast<Wnd*>(backend::GetProperty(window, kObjectProperty));
    LResult result = 0;
    if (!wnd) {
        result = CallPrevious(previous, window, message, w, l);
    } else {
        try {
            result = wnd->WindowProc(message, w, l);
        } catch (...) {
            result = 0;
        }
    }
    const bool last = message == msg::NcDestroy;
    if (last) {
        RemoveRouting(window, wnd ? WndAccess::PreviousProc(*wnd) : previous);
        if (wnd)
            WndAccess::Forget(*wnd);
    }

    if (gate) {
        bool free;
        {
            std::lock_guard<std::mutex> hold(gate->Lock);
            if (last) {
                if (wnd)
                    Forget(*gate, wnd);
                if (gate->Dialog == window)
                    gate->Dialog = nullptr;
            }
            if (--gate->Calls == 0)
                gate->Idle.notify_all();
            gate->References -= last ? 2 : 1; // the call's, and at the last message the window's
            free = gate->References == 0;
        }
        if (free)
            delete gate;
    }
    return result;
}

LResult BeginDialog(Dialog& dialog, WindowHandle window)
{
    WndAccess::Attach(dialog, window);
    DialogGate* gate = WndAccess::Gate(dialog);
    if (!routing::Subclass(dialog, gate))
        return 1;
    if (gate) {
        std::lock_guard<std::mutex> hold(gate->Lock);
        gate->Dialog = window;
    }
    try {
        return WndAccess::InitDialog(dialog) ? 1 : 0;
    } catch (...) {
        return 1;
    }
}

} // namespace platform
