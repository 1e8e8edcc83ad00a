/*
 * Turns the registration of a parameter into byte buffers to write to it, each with a text that
 * shows the value in a report. One path draws a value at random and the other gives a short fixed
 * list; both branch on ValueType and build the buffers with the same small helpers. Nothing is
 * kept between calls: the random choices come from the caller's generator, which each draw
 * advances, so adding or removing a draw changes the values that follow.
 */
#include "Values.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "Hosting.h"

namespace refhost::validate {

namespace {

constexpr int32_t kLengths[] = {1, 2, 7, 16, 64, 256, 1000, 4096};

// The buffer takes its length from T, one byte for uint8_t and four for int32_t, so the caller
// must pass the exact type the parameter stores. T must be trivially copyable because of the
// memcpy.
template <class T> ParameterValue Plain(T value, std::string shown)
{
    ParameterValue v;
    v.Bytes.resize(sizeof value);
    std::memcpy(v.Bytes.data(), &value, sizeof value);
    v.Shown = std::move(shown);
    return v;
}

// At least 1, so that Text can subtract the terminator's byte from the size without wrapping below
// zero; the upper bound limits the allocation when a registration names a huge size.
size_t TextSize(const ParamCopy& param) { return size_t(std::clamp<int32_t>(param.ValueSize, 1, 65536)); }

ParameterValue Text(const ParamCopy& param, const std::string& text)
{
    ParameterValue v;
    v.Bytes.assign(TextSize(param), 0);
    // The last byte stays zero from the assign, so a long text is cut but still terminated: with
    // ValueSize 4, "abcdef" is stored as "abc". Shown is made from the uncut text.
    std::memcpy(v.Bytes.data(), text.data(), std::min(text.size(), v.Bytes.size() - 1));
    v.Shown = "\"" + text.substr(0, 80) + (text.size() > 80 ? "...\" (" + std::to_string(text.size()) + " characters)" : "\"");
    return v;
}

// Every byte of the buffer is text: a host that forgot the terminator.
ParameterValue Unterminated(const ParamCopy& param)
{
    ParameterValue v;
    v.Bytes.assign(TextSize(param), 'a');
    v.Shown = "a text of " + std::to_string(v.Bytes.size()) + " bytes without a terminator";
    return v;
}

ParameterValue Pin(const PinFormat& format)
{
    PinFormat copy = format;
    return Plain(copy, PinFormatName(format.Flags) + " of " + std::to_string(format.Count));
}

// The items must not be empty, since the remainder would divide by zero. The result refers into
// the vector, so use or copy it before a temporary vector ends.
template <class T> const T& Pick(Random& dice, const std::vector<T>& items)
{
    return items[size_t(dice() % items.size())];
}

bool Chance(Random& dice, int percent) { return int(dice() % 100) < percent; }

// Entries without a value are left out. An empty result makes the callers treat the parameter as
// having no list.
std::vector<int32_t> ListValues(const ParamCopy& param)
{
    std::vector<int32_t> values;
    for (const ListEntryCopy& entry : param.Entries)
        if (entry.Value)
            values.push_back(*entry.Value);
    return values;
}

int32_t Clamped(double value)
{
    // Only NaN differs from itself. It has to be caught before the clamp, and the clamp has to
    // precede the cast, because converting a double outside the int32_t range is undefined.
    if (!(value == value))
        return 0;
    return int32_t(std::clamp(value, double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

PinFormat SomePinFormat(Random& dice)
{
    const std::vector<uint32_t> flags = ChannelPinFlags();
    if (Chance(dice, 12)) {
        // The last candidate is random bits, which may happen to form a complete pin.
        const uint32_t broken[] = {0u, PIN_VECTOR, PIN_SCALAR, uint32_t(dice() & 0x1FF)};
        return MakePin(broken[dice() % 4], kLengths[dice() % std::size(kLengths)]);
    }
    const uint32_t chosen = Pick(dice, flags);
    const int32_t length = (chosen & PIN_SCALAR) ? 1 : kLengths[dice() % std::size(kLengths)];
    return MakePin(chosen, Chance(dice, 5) ? 0 : length);
}

ParameterValue SomeValue(const ParamCopy& param, const SampleFiles& files, Random& dice)
{
    switch (param.ValueType) {
    case PARAM_SWITCH: {
        // 0 or 1 in 90 of 100 draws, otherwise 2 or 255, about 5 each.
        const uint8_t value = Chance(dice, 90) ? uint8_t(dice() % 2) : uint8_t(Chance(dice, 50) ? 2 : 255);
        return Plain(value, std::to_string(value));
    }
    case PARAM_INT32: {
        const std::vector<int32_t> listed = ListValues(param);
        int32_t value = 0;
        if (!listed.empty()) {
            const std::vector<int32_t> beside = {-1, int32_t(listed.size()), 127, INT32_MIN, INT32_MAX};
            value = Chance(dice, 85) ? Pick(dice, listed) : Pick(dice, beside);
        } else if (param.DetailKind == PARAM_DETAIL_RANGE) {
            // The ends are sorted because a range may be registered high to low. The remainder by
            // 10001 makes both ends reachable: for 0 to 10, a draw of 2500 gives 2.5, stored as 2.
            const double low = std::min(param.RangeLow, param.RangeHigh), high = std::max(param.RangeLow, param.RangeHigh);
            value = Chance(dice, 85) ? Clamped(low + (high - low) * double(dice() % 10001) / 10000.0)
                                     : Pick(dice, std::vector<int32_t>{Clamped(low) - 1, Clamped(high) + 1, INT32_MIN, INT32_MAX});
        } else {
            value = Chance(dice, 80) ? int32_t(dice() % 9) - 1 : int32_t(dice());
        }
        return Plain(value, std::to_string(value));
    }
    case PARAM_TEXT: {
        if (Chance(dice, 4))
            return Unterminated(param);
        if (IsFileParameter(param)) {
            if (Chance(dice, 70))
                return Text(param, Pick(dice, files.Playable()));
            // This chance applies only to the 30 percent left by the one above, so hostile files
            // get about 25 percent and the odd names below under 5.
            if (Chance(dice, 85))
                return Text(param, Pick(dice, files.Hostile()));
            return Text(param, Chance(dice, 50) ? std::string() : files.Folder + "/" + std::string(300, 'n') + ".wav");
        }
        const std::vector<std::string> texts = {files.Folder, files.Stereo, "", "0", std::string(200, 't')};
        return Text(param, Pick(dice, texts));
    }
    case PARAM_PIN_FORMAT:
        return Pin(SomePinFormat(dice));
    default: {
        ParameterValue v;
        v.Bytes.assign(size_t(std::clamp<int32_t>(param.ValueSize, 1, 1024)), 0);
        v.Shown = std::to_string(v.Bytes.size()) + " zero bytes";
        return v;
    }
    }
}

// Uses no random draws, so equal arguments give equal lists. A type without a case here yields an
// empty list.
std::vector<ParameterValue> CoveringValues(const ParamCopy& param, const SampleFiles& files)
{
    std::vector<ParameterValue> values;
    switch (param.ValueType) {
    case PARAM_SWITCH:
        values = {Plain(uint8_t(1), "1"), Plain(uint8_t(0), "0")};
        break;
    case PARAM_INT32: {
        const std::vector<int32_t> listed = ListValues(param);
        if (!listed.empty()) {
            values.push_back(Plain(listed.back(), std::to_string(listed.back())));
            values.push_back(Plain(listed.front(), std::to_string(listed.front())));
            // For three entries this writes 4.
            values.push_back(Plain(int32_t(listed.size()) + 1, std::to_string(listed.size() + 1)));
        } else if (param.DetailKind == PARAM_DETAIL_RANGE) {
            const int32_t middle = Clamped((param.RangeLow + param.RangeHigh) / 2);
            values.push_back(Plain(middle, std::to_string(middle)));
            values.push_back(Plain(Clamped(param.RangeLow), std::to_string(Clamped(param.RangeLow))));
        } else {
            values = {Plain(int32_t(1), "1"), Plain(int32_t(0), "0")};
        }
        break;
    }
    case PARAM_TEXT:
        if (IsFileParameter(param))
            values = {Text(param, files.Six), Text(param, files.Missing), Text(param, files.Stereo)};
        else
            values = {Text(param, files.Folder), Text(param, "")};
        break;
    case PARAM_PIN_FORMAT:
        values = {Pin(MakePin(PIN_VECTOR | PIN_FLOAT32, 32)), Pin(MakePin(PIN_PLAY_BUFFER, 64))};
        break;
    default:
        break;
    }
    return values;
}

size_t ReadSize(const ParamCopy& param)
{
    // A negative ValueSize is raised to 0 before the cast; as size_t it would become huge and win
    // the outer max.
    if (param.ValueType == PARAM_PIN_FORMAT)
        return std::max(size_t(std::max(param.ValueSize, 0)), sizeof(PinFormat));
    return size_t(std::clamp<int32_t>(param.ValueSize, 1, 65536));
}

std::vector<int32_t> UnregisteredIds(const std::vector<ParamCopy>& params)
{
    std::vector<int32_t> ids;
    // Candidates that registration uses are dropped, so the result can be shorter than this list,
    // or empty.
    for (int32_t id : {2, 3, 11, 12, 100, 1000, 4096, 0x7FFF, -100})
        if (std::none_of(params.begin(), params.end(), [id](const ParamCopy& p) { return p.Id == id; }))
            ids.push_back(id);
    return ids;
}

} // namespace refhost::validate
