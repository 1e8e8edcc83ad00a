/*
 * Hosts one effect inside the test and turns its dialog and the host's trace into plain values to
 * compare. Load comes first: the readers go through the instance, the plug-in pointer or the
 * dialog that it sets up. Some control readers send messages to a control found by its id, others
 * use the dialog's own members. The trace readers filter the host's recorded calls, which reach
 * back to the last time the trace was cleared.
 */
#include "support/HostedEffect.h"

#include <stdexcept>

#include "support/InProcessModule.h"

namespace testsupport {

HostedEffect::~HostedEffect()
{
    // Users go before what they use: the driver acts on the instance's dialog, and the instance
    // was created from the module.
    User.reset();
    Host.reset();
    Module.reset();
}

void HostedEffect::Load(const refhost::Settings& settings, bool shown, bool registered)
{
    User.reset();
    Host.reset();
    // Points into the instance just destroyed. It stays null if Create fails and Load throws.
    Plug = nullptr;
    Module = InProcessModule();
    std::string error;
    Host = refhost::Instance::Create(*Module, settings, &error);
    if (!Host)
        throw std::runtime_error("no effect: " + error);
    Plug = &AsPlugIn(*Host);
    if (shown)
        platform::ShowWindow(DialogWindow(), true);
    User = std::make_unique<refhost::DialogDriver>(DialogUser(DialogWindow()));
    if (registered) {
        Host->RegisterParameters();
        Host->ClearTrace();
    }
}

int HostedEffect::Checked(int id) const
{
    return int(platform::SendMessage(Control(id), platform::msg::BmGetCheck));
}

int HostedEffect::Selected(int id) const
{
    // As with any combo box, -1 when nothing is selected.
    return int(platform::SendMessage(Control(id), platform::msg::CbGetCurSel));
}

std::string HostedEffect::Text(int id) const
{
    char text[2048] = {};
    platform::GetWindowText(Control(id), text, sizeof text);
    return text;
}

std::vector<std::string> HostedEffect::Items(int id) const
{
    std::vector<std::string> items;
    const int count = int(platform::SendMessage(Control(id), platform::msg::CbGetCount));
    for (int i = 0; i < count; ++i) {
        // Zeroed anew for each item, so a text that does not arrive reads as empty, not as the
        // item before.
        char text[256] = {};
        platform::SendMessage(Control(id), platform::msg::CbGetLbText, platform::WParam(i), platform::LParam(text));
        items.push_back(text);
    }
    return items;
}

std::vector<std::string> HostedEffect::StatusLines() const
{
    std::vector<std::string> lines;
    const platform::ListBox& list = Plug->Dialog.StatusList;
    for (int i = 0, n = list.GetCount(); i < n; ++i) {
        char text[512] = {};
        list.GetItemText(i, text);
        lines.push_back(text);
    }
    return lines;
}

std::vector<int32_t> HostedEffect::Changed() const
{
    std::vector<int32_t> ids;
    for (const refhost::TraceEntry& e : Host->TraceOf(HOST_PARAM_CHANGED))
        ids.push_back(e.Index);
    return ids;
}

std::vector<std::pair<int32_t, int>> HostedEffect::States() const
{
    std::vector<std::pair<int32_t, int>> states;
    for (const refhost::TraceEntry& e : Host->TraceOf(HOST_PARAM_STATE))
        if (e.Param)
            states.emplace_back(e.Param->Id, int(e.Param->Enabled));
    return states;
}

std::vector<std::string> HostedEffect::Notifications() const
{
    std::vector<std::string> seen;
    // One walk over the whole trace keeps the order between the two kinds of call, which two
    // separate TraceOf lists would lose.
    for (const refhost::TraceEntry& e : Host->Trace()) {
        if (e.Opcode == HOST_PARAM_CHANGED)
            seen.push_back("changed " + std::to_string(e.Index));
        else if (e.Opcode == HOST_PARAM_STATE && e.Param)
            seen.push_back("state " + std::to_string(e.Param->Id) + "=" + std::to_string(e.Param->Enabled));
    }
    return seen;
}

std::vector<std::string> HostedEffect::Calls(const std::vector<int32_t>& opcodes) const
{
    std::vector<std::string> calls;
    for (const refhost::TraceEntry& e : Host->Trace()) {
        for (int32_t op : opcodes) {
            if (e.Opcode == op) {
                calls.push_back(refhost::OpcodeName(e.Opcode) + " " + std::to_string(e.Index));
                // One line per call, even if the opcode is listed twice.
                break;
            }
        }
    }
    return calls;
}

std::vector<std::string> HostedEffect::LogLines() const
{
    std::vector<std::string> lines;
    for (const refhost::TraceEntry& e : Host->TraceOf(HOST_LOG))
        lines.push_back(e.Text);
    return lines;
}

std::vector<int32_t> HostedEffect::Actions() const
{
    std::vector<int32_t> opcodes;
    for (const refhost::TraceEntry& e : Host->Trace()) {
        switch (e.Opcode) {
        // These queries are dropped so that a test's expected list does not depend on how often
        // the plug-in asks them.
        case HOST_NUM_OUTPUTS: case HOST_GET_PIN_FORMAT: case HOST_GET_BLOCK_LENGTH:
        case HOST_GET_SAMPLE_FORMAT: case HOST_IS_RUNNING: case HOST_NUM_INPUTS:
            break;
        default:
            opcodes.push_back(e.Opcode);
        }
    }
    return opcodes;
}

bool HostedEffect::AllUnderLock(int32_t opcode) const
{
    // Also true when no such call was made, so a test that needs the call must check for it
    // separately. Nested locks pass too: a depth of 2 is enough.
    for (const refhost::TraceEntry& e : Host->TraceOf(opcode))
        if (e.LockDepth < 1)
            return false;
    return true;
}

bool HostedEffect::NoneUnderLock(int32_t opcode) const
{
    // Not the opposite of AllUnderLock: with one call at depth 1 and one at depth 0 both return
    // false, and with no calls both return true.
    for (const refhost::TraceEntry& e : Host->TraceOf(opcode))
        if (e.LockDepth != 0)
            return false;
    return true;
}

PinFormat MakePinFormat(uint32_t flags, int32_t length)
{
    // The braces zero every field that is not set below.
    PinFormat format{};
    format.Flags = flags;
    format.Length = length;
    format.Count = length;
    return format;
}

void HostedEffect::SetChannelPins(int32_t channels, uint32_t flags, int32_t length)
{
    // `channels` must not be negative, since size_t would turn it into a huge count. Two channels
    // give three pins, and ChannelPins() takes the status pin off again; with 0 only the status
    // pin is left.
    std::vector<PinFormat> formats(size_t(channels), MakePinFormat(flags, length));
    formats.push_back(MakePinFormat(STATUS_PIN_FLAGS, 1));
    Host->SetPins(formats);
}

} // namespace testsupport
