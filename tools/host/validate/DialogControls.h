#pragma once

// A module's dialog as a user meets it, without knowing the module: its controls found by id
// and told apart by what they answer (a list with items, an edit field, a button, anything else),
// and what a user does to each, sent as the window system's own messages (the window system of
// the platform layer, shared with the module). The posted forms are what the dialog's thread
// finds in its queue when a host thread holds the lock: a click, a choice, an Enter, a press of
// the mouse, each handled when the UI thread pumps.
// UI thread (the thread that created the dialog), except PostAction.

#include <cstdint>
#include <string>
#include <vector>

#include "CheckContext.h"
#include "platform/Window.h"

namespace refhost::validate {

struct DialogControl {
    enum class Kind { Button, ComboBox, ListBox, Edit, Other };
    int Id = 0;
    platform::WindowHandle Window = nullptr;
    Kind Type = Kind::Other;
    int Items = 0; // a list's entries
    platform::LParam Middle = 0; // the middle of its client area, where a posted press goes
};

// Every control of `dialog`, in the order of their ids.
std::vector<DialogControl> FindControls(platform::WindowHandle dialog);
std::string Describe(const DialogControl& control);

// Whether a user can act on `control` now: it and the dialog are shown, and it is enabled.
bool Usable(platform::WindowHandle dialog, const DialogControl& control);

// One thing a user does to `control` (a click, a choice, a text and Enter or a move away, a press
// of the mouse), or to the dialog itself when `control` is null (its close box, after which the
// host shows it again; Enter; Escape), then the messages it posted. Says what it did; "" when the
// control could not be used (hidden or disabled), as a user could not.
std::string Act(platform::WindowHandle dialog, const DialogControl* control, Random& dice);

// The same action, posted to the dialog's queue from any thread. Says what it posted.
std::string PostAction(platform::WindowHandle dialog, const DialogControl& control);

// Runs the posted messages of the calling thread's windows.
void PumpDialog();

} // namespace refhost::validate
