// Registration: every descriptor well formed (a name, a known value type of its size, a detail
// record that suits it), every text terminated (the host notes those it had to cut), ranges and
// lists consistent, ids unique; the list's value cells valid and unchanged for the effect's
// life; a second registration the same as the first; enabled states only for registered ids.

#include <cmath>
#include <map>
#include <set>

#include "Checks.h"
#include "Hosting.h"

namespace refhost::validate {

namespace {

std::string Which(const ParamCopy& param)
{
    return "parameter " + std::to_string(param.Id) + (param.Name.empty() ? "" : " (\"" + param.Name + "\")");
}

bool SizeFits(const ParamCopy& param)
{
    switch (param.ValueType) {
    case PARAM_INT32: return param.ValueSize == 4;
    case PARAM_SWITCH: return param.ValueSize == 1;
    case PARAM_TEXT: return param.ValueSize >= 2 && param.ValueSize <= 65536;
    // The record's size on the host, or on this target where pointers are wider.
    case PARAM_PIN_FORMAT: return param.ValueSize == 60 || param.ValueSize == int32_t(sizeof(PinFormat));
    // CheckDescriptor reports an unknown type itself and does not ask for its size.
    default: return true;
    }
}

// Each entry must stand for its own number from 0 to ListCount - 1, in any order. In a list of 3
// with the values 0, 2, 2, entry 2 is reported as a duplicate of entry 1; with 0, 1, 3, entry 2 is
// out of range.
void CheckList(CheckContext& check, const ParamCopy& param)
{
    const std::string who = Which(param);
    if (param.ValueType != PARAM_INT32)
        check.Fail(who + " has a list, but its value is not an int32");
    // Returning here also keeps a negative count from the conversion to size_t below, and the
    // entries of such a list are not judged.
    if (param.ListCount < 1 || param.ListCount > 256) {
        check.Fail(who + " has a list of " + std::to_string(param.ListCount) + " entries");
        return;
    }
    if (param.Entries.size() != size_t(param.ListCount))
        return; // the host noted why it could not read them
    // Maps a value to the first entry that stands for it.
    std::map<int32_t, size_t> seen;
    for (size_t i = 0; i < param.Entries.size(); ++i) {
        const ListEntryCopy& entry = param.Entries[i];
        const std::string item = who + ": list entry " + std::to_string(i);
        if (entry.Text.empty())
            check.Fail(item + " has no label");
        if (!entry.Value)
            continue; // noted by the host
        const int32_t value = *entry.Value;
        if (value < 0 || value >= param.ListCount)
            check.Fail(item + " (\"" + entry.Text + "\") stands for " + std::to_string(value) +
                       ", out of range for a list of " + std::to_string(param.ListCount) + " (0 to " +
                       std::to_string(param.ListCount - 1) + ")");
        // emplace leaves an existing value alone, so a third entry with the same value is also
        // compared with the first one, not with the second. A value out of range is remembered
        // too, so its repeats are reported as duplicates as well.
        auto [at, fresh] = seen.emplace(value, i);
        if (!fresh)
            check.Fail(item + " stands for " + std::to_string(value) + ", as entry " + std::to_string(at->second) + " does");
    }
}

// Findings do not stop the checks: one descriptor can fail for its name, its type and its detail
// record in the same pass.
void CheckDescriptor(CheckContext& check, const ParamCopy& param)
{
    const std::string who = Which(param);
    if (param.Name.empty())
        check.Fail(who + " has no name");
    if (!param.NameZeroFilled)
        check.Fail(who + ": the bytes after its name's terminator are not zero (the descriptor was not zero-filled)");
    if (!param.ReservedZero)
        check.Fail(who + ": its reserved bytes 282 and 283 are not zero");
    if (param.Enabled > 1)
        check.Fail(who + " is registered with Enabled " + std::to_string(param.Enabled));
    const int32_t type = param.ValueType;
    // The size is judged only for a known type, so a descriptor gets one of these two findings at
    // most.
    if (type != PARAM_INT32 && type != PARAM_TEXT && type != PARAM_SWITCH && type != PARAM_PIN_FORMAT)
        check.Fail(who + " has the unknown value type " + std::to_string(type));
    else if (!SizeFits(param))
        check.Fail(who + ": a value of type " + std::to_string(type) + " with the size " + std::to_string(param.ValueSize));

    switch (param.DetailKind) {
    case 0:
        break;
    case PARAM_DETAIL_RANGE:
        if (type != PARAM_INT32)
            check.Fail(who + " has a range, but its value is not a number");
        // The finite test is needed beside the comparison: NaN compares false with everything, so
        // the comparison alone would let it through. A range whose two ends are equal is accepted.
        if (!std::isfinite(param.RangeLow) || !std::isfinite(param.RangeHigh) || param.RangeLow > param.RangeHigh)
            check.Fail(who + " has the range " + std::to_string(param.RangeLow) + " to " + std::to_string(param.RangeHigh));
        break;
    case PARAM_DETAIL_CHOICES:
        if (type != PARAM_SWITCH)
            check.Fail(who + " has on/off labels, but its value is not a switch");
        if (param.OnLabel.empty() || param.OffLabel.empty())
            check.Fail(who + " has an empty " + (param.OnLabel.empty() ? "on" : "off") + " label");
        break;
    case PARAM_DETAIL_LIST:
        CheckList(check, param);
        break;
    default:
        break; // the host noted the unknown kind
    }
}

// The parts of a registration that do not depend on the effect's state.
bool SameShape(const ParamCopy& a, const ParamCopy& b)
{
    // Enabled and the range's ends are left out, so they may differ between two registrations. The
    // id is compared by the caller. The entry counts must be found equal here before the loop
    // below can index both lists.
    if (a.Name != b.Name || a.ValueType != b.ValueType || a.ValueSize != b.ValueSize || a.DetailKind != b.DetailKind ||
        a.ListCount != b.ListCount || a.OnLabel != b.OnLabel || a.OffLabel != b.OffLabel ||
        a.Entries.size() != b.Entries.size())
        return false;
    for (size_t i = 0; i < a.Entries.size(); ++i)
        if (a.Entries[i].Text != b.Entries[i].Text || a.Entries[i].Value != b.Entries[i].Value)
            return false;
    return true;
}

// Returns copies in the order they were registered, and they outlive a later ClearTrace. The trace
// must be cleared before the RegisterParameters call of interest, or earlier registrations are
// returned with it.
std::vector<ParamCopy> RegistrationsIn(const Instance& host)
{
    std::vector<ParamCopy> sent;
    for (const TraceEntry& entry : host.TraceOf(HOST_REGISTER_PARAM))
        if (entry.Param)
            sent.push_back(*entry.Param);
    return sent;
}

} // namespace

// Works on one instance in three stages: it registers and judges each descriptor, then plays a
// short session and compares the list cells with their first values, then registers again and
// compares the result with the first. The order matters, because `first` is the reference for both
// later stages, and the cells are read through the module's own pointers, which must happen before
// the instance is unloaded.
void CheckRegistration(CheckContext& check)
{
    auto module = check.LoadModule();
    if (!module)
        return;
    auto host = check.NewInstance(*module);
    if (!host)
        return;
    host->ClearTrace();
    check.Step("RegisterParameters");
    host->RegisterParameters();
    const std::vector<ParamCopy> first = RegistrationsIn(*host);
    check.TakeViolations(*host, "(RegisterParameters)");

    std::map<int32_t, int> ids;
    for (const ParamCopy& param : first) {
        CheckDescriptor(check, param);
        // Testing for exactly 2 reports a repeated id once: an id registered three times gives one
        // finding, not two.
        if (++ids[param.Id] == 2)
            check.Fail("parameter " + std::to_string(param.Id) + " is registered more than once in one RegisterParameters");
    }

    // A session's worth of changes, then the list cells must still hold what they held.
    OfferFile(check, *host, check.Samples().Stereo);
    check.Step("Start, blocks and Stop after registration");
    // From here the trace covers Start, the blocks, Stop and the offer of the mono file, which is
    // the span the HOST_PARAM_STATE search below looks at.
    host->ClearTrace();
    host->Start();
    host->ProcessBlocks(4);
    host->Stop();
    OfferFile(check, *host, check.Samples().Mono);
    // A set of the ids from the first registration, for the lookups below.
    const std::set<int32_t> registered = [&] {
        std::set<int32_t> all;
        for (const ParamCopy& param : first)
            all.insert(param.Id);
        return all;
    }();
    for (const TraceEntry& entry : host->TraceOf(HOST_PARAM_STATE))
        if (entry.Param && !registered.count(entry.Param->Id))
            check.Fail("HOST_PARAM_STATE for parameter " + std::to_string(entry.Param->Id) + ", which was never registered");
    check.Step("reading the value cells of the list entries");
    for (const ParamCopy& param : first)
        for (size_t i = 0; i < param.Entries.size(); ++i) {
            const ListEntryCopy& entry = param.Entries[i];
            // entry.Value is what the cell held at registration, while ValuePointer leads to the
            // live cell. Entries lacking either are passed over.
            if (entry.ValuePointer && entry.Value && *entry.ValuePointer != *entry.Value)
                check.Fail(Which(param) + ": the value cell of list entry " + std::to_string(i) + " changed from " +
                           std::to_string(*entry.Value) + " to " + std::to_string(*entry.ValuePointer) +
                           " (the host keeps those pointers for the effect's life)");
        }

    // Registering again describes the same parameters.
    host->ClearTrace();
    check.Step("RegisterParameters again");
    host->RegisterParameters();
    const std::vector<ParamCopy> second = RegistrationsIn(*host);
    // The counts are compared first because the loop below indexes both lists with one i.
    // Parameters are matched by position, so the same set in another order is also reported.
    if (second.size() != first.size()) {
        check.Fail("a second RegisterParameters registered " + std::to_string(second.size()) + " parameters, the first " +
                   std::to_string(first.size()));
    } else {
        for (size_t i = 0; i < first.size(); ++i)
            if (first[i].Id != second[i].Id || !SameShape(first[i], second[i]))
                check.Fail("a second RegisterParameters described " + Which(second[i]) + " otherwise than the first did");
    }
    check.TakeViolations(*host);
    check.Unload(host);
}

} // namespace refhost::validate
