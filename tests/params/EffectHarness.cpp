/*
 * Hosts the effect in-process and turns what the host recorded into plain vectors and strings for
 * tests to compare. The constructor creates the instance, finds the plug-in behind it, registers
 * the parameters and then empties the trace, so the queries see only calls made after setup.
 * Changed, Calls, LogLines, States and Notifications filter that one trace in recorded order,
 * while StatusLines, FileTitle and LoopCheck read the dialog's controls as they are now.
 */
#include "EffectHarness.h"

#include <stdexcept>

#include "resource.h"
#include "support/InProcessModule.h"

namespace paramtest {

Harness::Harness(const refhost::Settings& settings, bool shown) : Module(InProcessModule())
{
    std::string error;
    Instance = refhost::Instance::Create(*Module, settings, &error);
    if (!Instance)
        throw std::runtime_error("no effect: " + error);
    Plug = &AsPlugIn(*Instance);
    if (shown)
        platform::ShowWindow(Plug->Dialog.Handle(), true);
    Actions = std::make_unique<testsupport::UserActions>(Plug->Dialog.Handle());
    Instance->RegisterParameters();
    Instance->ClearTrace();
}

Harness::~Harness()
{
    // Actions holds the dialog handle of the plug-in reached through Instance, so it is released
    // first.
    Actions.reset();
    Instance.reset();
}

std::vector<int32_t> Harness::Changed() const
{
    std::vector<int32_t> ids;
    for (const refhost::TraceEntry& e : Instance->TraceOf(HOST_PARAM_CHANGED))
        ids.push_back(e.Index);
    return ids;
}

std::vector<std::string> Harness::Calls(const std::vector<int32_t>& opcodes) const
{
    std::vector<std::string> calls;
    for (const refhost::TraceEntry& e : Instance->Trace()) {
        for (int32_t op : opcodes) {
            if (e.Opcode == op) {
                calls.push_back(refhost::OpcodeName(e.Opcode) + " " + std::to_string(e.Index));
                // One trace entry gives one string, even if an opcode is listed twice.
                break;
            }
        }
    }
    return calls;
}

std::vector<std::string> Harness::LogLines() const
{
    std::vector<std::string> lines;
    for (const refhost::TraceEntry& e : Instance->TraceOf(HOST_LOG))
        lines.push_back(e.Text);
    return lines;
}

std::vector<std::pair<int32_t, int>> Harness::States() const
{
    std::vector<std::pair<int32_t, int>> states;
    for (const refhost::TraceEntry& e : Instance->TraceOf(HOST_PARAM_STATE))
        if (e.Param)
            states.emplace_back(e.Param->Id, e.Param->Enabled);
    return states;
}

std::vector<std::string> Harness::Notifications() const
{
    std::vector<std::string> seen;
    // A single pass over the whole trace keeps the relative order of value and state changes,
    // which two TraceOf calls would lose.
    for (const refhost::TraceEntry& e : Instance->Trace()) {
        if (e.Opcode == HOST_PARAM_CHANGED)
            seen.push_back("changed " + std::to_string(e.Index));
        else if (e.Opcode == HOST_PARAM_STATE && e.Param)
            seen.push_back("state " + std::to_string(e.Param->Id) + "=" + std::to_string(e.Param->Enabled));
    }
    return seen;
}

std::vector<std::string> Harness::StatusLines() const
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

std::string Harness::FileTitle() const
{
    char text[1024] = {};
    Plug->Dialog.FileTitle.GetText(text, sizeof text);
    return text;
}

int Harness::LoopCheck() const
{
    return int(platform::SendMessage(Plug->Dialog.DlgItem(IDC_LOOP), platform::msg::BmGetCheck));
}

PinFormat MakePinFormat(uint32_t flags, int32_t length)
{
    PinFormat format{};
    format.Flags = flags;
    format.Length = length;
    format.Count = length;
    return format;
}

void Harness::SetChannelPins(int32_t channels, uint32_t flags, int32_t length)
{
    // The channel count must not be negative, since the cast to size_t would make it huge; with 0
    // the status pin is the only one set.
    std::vector<PinFormat> formats(size_t(channels), MakePinFormat(flags, length));
    // The status pin goes last, so channel pins keep the indices 0 to channels - 1.
    formats.push_back(MakePinFormat(STATUS_PIN_FLAGS, 1));
    Instance->SetPins(formats);
}

} // namespace paramtest
