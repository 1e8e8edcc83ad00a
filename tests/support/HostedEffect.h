#pragma once

// One effect linked into the test (its members can be looked at), hosted by the reference host
// with its dialog, and what a test reads of it: the controls as the user sees them, and what
// the host was told. The parameter, settings, file and dialog tests all stand on it.
//
// On win32 the dialog comes from the test executable's own resources: a test that uses this
// adds ${TESSARON_TEST_RESOURCES} to its sources.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ReferenceHost.h"
#include "host/PlugIn.h"
#include "resource.h"
#include "support/DialogUser.h"

namespace testsupport {

class HostedEffect {
public:
    HostedEffect() = default;
    virtual ~HostedEffect();
    HostedEffect(const HostedEffect&) = delete;
    HostedEffect& operator=(const HostedEffect&) = delete;

    // Creates the instance, after any earlier one has gone. `shown`: the host shows the dialog, as
    // it must before a user can reach its controls (under Wine without a window manager a window
    // once shown takes seconds to go away, so only tests that act as the user show it).
    // `registered`: the parameters are registered, and the trace cleared after. Throws when the
    // module gives no effect.
    void Load(const refhost::Settings& settings, bool shown, bool registered);

    PlugIn& Effect() const { return *Plug; }
    DialogPlug& Dialog() const { return Plug->Dialog; }
    refhost::DialogDriver& Act() const { return *User; }
    void* DialogWindow() const { return Plug->Dialog.Handle(); }

    // ---- The controls as the user sees them ----
    platform::WindowHandle Control(int id) const { return platform::GetDlgItem(DialogWindow(), id); }
    bool Enabled(int id) const { return platform::IsWindowEnabled(Control(id)); }
    int Checked(int id) const;
    int Selected(int id) const;
    std::string Text(int id) const;
    std::vector<std::string> Items(int id) const;
    std::vector<std::string> StatusLines() const; // the status list, in its (sorted) order
    std::string FileTitle() const { return Text(IDC_FILE_TITLE); }
    int BarPosition() const { return Plug->Dialog.PositionBar.GetPos(); }
    int ChannelItem() const { return Plug->Dialog.ChannelList.GetCurSel(); }
    int TypeItem() const { return Plug->Dialog.TypeList.GetCurSel(); }
    bool ChannelListEnabled() const { return Plug->Dialog.ChannelList.IsEnabled(); }
    int LoopCheck() const { return Checked(IDC_LOOP); }

    // ---- What the host was told since the trace was last cleared ----
    void ClearTrace() { Host->ClearTrace(); }
    std::vector<int32_t> Changed() const;                       // HOST_PARAM_CHANGED ids, in order
    std::vector<std::pair<int32_t, int>> States() const;        // HOST_PARAM_STATE as (id, enabled)
    std::vector<std::string> Notifications() const;             // both, in order: "changed 7", "state 7=1"
    std::vector<std::string> Calls(const std::vector<int32_t>& opcodes) const; // "HOST_LOCK 0", ...
    std::vector<std::string> LogLines() const;                  // HOST_LOG texts
    std::vector<int32_t> Actions() const; // opcodes, without the questions the plug-in asks freely
    // Every host call with `opcode` came while the plug-in held the lock / did not hold it.
    bool AllUnderLock(int32_t opcode) const;
    bool NoneUnderLock(int32_t opcode) const;

    // ---- Pins ----
    int32_t ChannelPins() const { return Host->PinCount() - 1; }
    // Sets the host's pins: `channels` channel pins of `flags`/`length`, then the status pin.
    void SetChannelPins(int32_t channels, uint32_t flags = PIN_PLAY_BUFFER, int32_t length = 256);

    std::unique_ptr<refhost::Module> Module;
    std::unique_ptr<refhost::Instance> Host;
    std::unique_ptr<refhost::DialogDriver> User;

private:
    PlugIn* Plug = nullptr;
};

// The pin format a host gives a channel pin.
PinFormat MakePinFormat(uint32_t flags, int32_t length);

} // namespace testsupport
