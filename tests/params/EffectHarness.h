#pragma once

// One effect hosted in-process by the reference host, so that a test can drive it through the
// host's calls and the dialog's controls and still look at its members.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ReferenceHost.h"
#include "host/PlugIn.h"
#include "support/UserActions.h"

namespace paramtest {

class Harness {
public:
    // `shown`: the host shows the dialog, as it must before a user can reach its controls.
    // (Under Wine without a window manager, a window once shown takes seconds to go away:
    // only tests that act as the user show it.)
    explicit Harness(const refhost::Settings& settings = {}, bool shown = false);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    PlugIn& Effect() { return *Plug; }
    refhost::Instance& Host() { return *Instance; }
    testsupport::UserActions& User() { return *Actions; }
    void* DialogWindow() const { return Plug->Dialog.Handle(); }

    // ---- What the host heard since the trace was last cleared ----
    void ClearTrace() { Instance->ClearTrace(); }
    // The ids of HOST_PARAM_CHANGED, in order.
    std::vector<int32_t> Changed() const;
    // Opcode names with their index, for the opcodes given, in order: "HOST_LOCK 0", ...
    std::vector<std::string> Calls(const std::vector<int32_t>& opcodes) const;
    // The lines sent with HOST_LOG, in order.
    std::vector<std::string> LogLines() const;
    // HOST_PARAM_STATE as (id, enabled), in order.
    std::vector<std::pair<int32_t, int>> States() const;
    // Both kinds of notification in the order they came: "changed 7", "state 7=1".
    std::vector<std::string> Notifications() const;

    // ---- The dialog as the user sees it ----
    std::vector<std::string> StatusLines() const; // the status list, in its (sorted) order
    std::string FileTitle() const;
    int ChannelItem() const { return Plug->Dialog.ChannelList.GetCurSel(); }
    int TypeItem() const { return Plug->Dialog.TypeList.GetCurSel(); }
    bool ChannelListEnabled() const { return Plug->Dialog.ChannelList.IsEnabled(); }
    int LoopCheck() const;

    // Channel pins as the host holds them.
    int32_t ChannelPins() const { return Instance->PinCount() - 1; }
    // Sets the host's pins: `channels` channel pins of `flags`/`length`, then the status pin.
    void SetChannelPins(int32_t channels, uint32_t flags = PIN_PLAY_BUFFER, int32_t length = 256);

private:
    std::unique_ptr<refhost::Module> Module;
    std::unique_ptr<refhost::Instance> Instance;
    PlugIn* Plug = nullptr;
    std::unique_ptr<testsupport::UserActions> Actions;
};

// The pin format a host gives a channel pin.
PinFormat MakePinFormat(uint32_t flags, int32_t length);

} // namespace paramtest
