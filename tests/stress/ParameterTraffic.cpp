// Parameter writes and reads by id, as a host's automation and its parameter views make them.

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "HostTraffic.h"
#include "platform/Path.h"

namespace stress {

namespace {

// The host's value buffer: as large as any value form, so that no id's value reaches past it.
struct ValueBuffer {
    // The alignment suits a double or an int32_t read in place. The zeros matter too: a one-byte
    // value is followed by zero bytes, not by leftovers.
    alignas(8) uint8_t Bytes[1024 + sizeof(PinFormat)] = {};
    template <class T> void Put(T value) { std::memcpy(Bytes, &value, sizeof value); }
    // A terminated text is cut to 1023 bytes so that a zero always follows it. An unterminated one
    // has no zero in its first 1024 bytes unless the text brings one; the bytes behind those stay
    // zero from the initialisation, still inside the buffer.
    void PutText(const std::string& text, bool terminated = true)
    {
        std::memset(Bytes, terminated ? 0 : 'x', 1024);
        std::memcpy(Bytes, text.data(), std::min<size_t>(text.size(), terminated ? 1023 : 1024));
    }
};

// Without a separator rfind gives npos, and npos + 1 wraps to 0, so a bare name comes back whole.
std::string NameOf(const std::string& path) { return path.substr(path.rfind(platform::kPathSeparator) + 1); }

// Parameter 0: a file by full path or by name, usable, hostile, missing, bare, empty, or a
// text that fills the whole buffer.
void FileText(const Stage& stage, Random& random, ValueBuffer& value)
{
    const Samples& files = stage.Files;
    // Three of the eight cases give a playable file by its full path, so that streaming goes on
    // often enough between the unusable names.
    switch (Pick(random, 8)) {
    case 0: case 1: case 2: value.PutText(PickOf(random, files.Playable())); break;
    case 3: value.PutText(PickOf(random, files.Hostile())); break;
    case 4: value.PutText(NameOf(PickOf(random, files.Playable()))); break;
    case 5: {
        const std::string name = NameOf(PickOf(random, files.Playable()));
        // Cuts at the last dot, so "a.b.wav" would become "a.b".
        value.PutText(name.substr(0, name.rfind('.'))); // the type's extension is added
        break;
    }
    case 6: value.PutText(Chance(random, 50) ? files.Missing() : std::string()); break;
    default: value.PutText(std::string(1024, 'n'), false); break;
    }
}

// Parameter 8: the file's folder.
void FolderText(const Stage& stage, Random& random, ValueBuffer& value)
{
    // The files' own folder takes two of the five cases, so names written without a path still
    // have a chance to be found.
    switch (Pick(random, 5)) {
    case 0: case 1: value.PutText(stage.Files.Folder() + platform::kPathSeparator); break;
    case 2: value.PutText(stage.Files.OtherFolder()); break;
    case 3: value.PutText(Chance(random, 50) ? std::string("/no/such/folder/") : std::string()); break;
    default: value.PutText(std::string(1024, 'd'), false); break;
    }
}

// Parameter 5: the formats a host offers, complete or not, and records no pin could have (a
// length of none or below, every flag), which the dialog's controls must turn into a format.
void PinFormatValue(const Stage& stage, Random& random, ValueBuffer& value)
{
    const PinFormat hostile[] = {
        Samples::ChannelPin(PIN_VECTOR | PIN_INT16, -5, -5),
        Samples::ChannelPin(PIN_VECTOR | PIN_INT32, 0, 0),
        Samples::ChannelPin(0xFFFFFFFFu, 7, 7),
    };
    // Complete and incomplete formats come from the generator shared with the pin changes; the
    // records above are mixed in here.
    value.Put(Chance(random, 20) ? PickOf(random, hostile) : SomeOfferedPinFormat(stage, random));
}

// Fill is a plain function pointer, so the lambdas in the table cannot capture anything and
// receive all they need as arguments.
struct WriteCase {
    int32_t Id;
    const char* Label;
    void (*Fill)(const Stage&, Random&, ValueBuffer&);
};

// The array reference lets a braced list deduce both T and N. T also sets how many bytes Put
// writes: uint8_t(1) writes one, a plain 1 writes an int, and 1.0 writes a double. The casts in
// the table therefore matter.
template <class T, size_t N> void PutOneOf(Random& random, ValueBuffer& value, const T (&choices)[N])
{
    value.Put(PickOf(random, choices));
}

// The table holds valid and out-of-range values side by side. Its last three rows aim at ids that
// are unregistered, read-only or a level, which a host can still try to write.
const WriteCase kWrites[] = {
    {0, "SetParameter 0 (file name)", FileText},
    {8, "SetParameter 8 (folder)", FolderText},
    {1, "SetParameter 1 (Loop)", [](const Stage&, Random& r, ValueBuffer& v) { PutOneOf(r, v, {uint8_t(0), uint8_t(1), uint8_t(2), uint8_t(255)}); }},
    {3, "SetParameter 3 (pause)", [](const Stage&, Random& r, ValueBuffer& v) { PutOneOf(r, v, {uint8_t(0), uint8_t(1), uint8_t(2)}); }},
    {4, "SetParameter 4 (block position)", [](const Stage&, Random& r, ValueBuffer& v) { PutOneOf(r, v, {0, 1, 7, 100, 100000, -1, INT_MAX, INT_MIN}); }},
    {5, "SetParameter 5 (pin format)", PinFormatValue},
    {6, "SetParameter 6 (file type)", [](const Stage&, Random& r, ValueBuffer& v) { PutOneOf(r, v, {0, 1, 2, 3, 4, 5, -1, 6, 1 << 20}); }},
    {7, "SetParameter 7 (channels)", [](const Stage&, Random& r, ValueBuffer& v) { PutOneOf(r, v, {0, 1, 2, 3, 4, 5, 6, 7, -1, 8, 100}); }},
    {9, "SetParameter 9 (percent)", [](const Stage&, Random& r, ValueBuffer& v) { PutOneOf(r, v, {0, 50, 99, 100, -1, 101, INT_MAX}); }},
    {64, "SetParameter 64 (Adjust Bits)", [](const Stage&, Random& r, ValueBuffer& v) { PutOneOf(r, v, {uint8_t(0), uint8_t(1), uint8_t(2)}); }},
    {512, "SetParameter 512 (progress)", [](const Stage&, Random& r, ValueBuffer& v) { PutOneOf(r, v, {0, 1, -1}); }},
    {-1, "SetParameter -1 (metering)", [](const Stage&, Random& r, ValueBuffer& v) { PutOneOf(r, v, {0, 1, 2, -1}); }},
    {-2, "SetParameter -2 (gain)", [](const Stage&, Random& r, ValueBuffer& v) {
         // NaN fails every ordered comparison, so a check that rejects x < 0 or x > 2 would let it
         // through, while it would stop infinity and 1e300.
         PutOneOf(r, v, {0.0, 1.0, 0.5, 2.0, -1.0, 1e300, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity()});
     }},
    {2, "SetParameter 2 (unregistered)", [](const Stage&, Random& r, ValueBuffer& v) { v.Put(int32_t(r())); }},
    {10, "SetParameter 10 (read-only)", FileText},
    {-3, "SetParameter -3 (a level)", [](const Stage&, Random&, ValueBuffer& v) { v.Put(-50.0); }},
};

// Ids no parameter has.
const int32_t kUnknownIds[] = {11, 63, 65, 511, 513, 4096, INT_MAX, INT_MIN, -100};

struct ReadCase {
    int32_t Id;
    const char* Label;
};

// Level ids run downwards from -3, and the list takes the last one, -18, together with its
// neighbour -19, where there is no level any more. The extremes of int32_t test arithmetic on the
// id.
const ReadCase kReads[] = {
    {0, "GetParameter 0"},     {1, "GetParameter 1"},     {2, "GetParameter 2"},     {3, "GetParameter 3"},
    {4, "GetParameter 4"},     {5, "GetParameter 5"},     {6, "GetParameter 6"},     {7, "GetParameter 7"},
    {8, "GetParameter 8"},     {9, "GetParameter 9"},     {10, "GetParameter 10"},   {64, "GetParameter 64"},
    {512, "GetParameter 512"}, {-1, "GetParameter -1"},   {-2, "GetParameter -2"},   {-3, "GetParameter -3 (level)"},
    {-4, "GetParameter -4 (level)"}, {-10, "GetParameter -10 (level)"}, {-18, "GetParameter -18 (last level)"},
    {-19, "GetParameter -19 (no level)"}, {-1000, "GetParameter -1000 (no level)"},
    {INT_MIN, "GetParameter INT_MIN"}, {11, "GetParameter 11 (unknown)"}, {INT_MAX, "GetParameter INT_MAX"},
};

} // namespace

// Chooses the id and value first and makes one SetParameter call with them. The effect's answer is
// not examined; what counts is that the call returns while the other threads run.
void WriteParameter(Stage& stage, Random& random, Heartbeat& beat)
{
    ValueBuffer value;
    const bool unknown = Chance(random, 5);
    // Drawn even when an unknown id replaces it; only its Id, Label and Fill then go unused.
    const WriteCase& chosen = PickOf(random, kWrites);
    const int32_t id = unknown ? PickOf(random, kUnknownIds) : chosen.Id;
    if (unknown)
        value.Put(int32_t(random()));
    else
        chosen.Fill(stage, random, value);
    // A null value can meet any id, known or unknown. The buffer is filled all the same and simply
    // not passed.
    const bool noValue = Chance(random, 3);
    // Begun after the value is prepared, so the heartbeat times the host call and not the choice
    // of a file.
    beat.Begin(unknown ? "SetParameter (an unknown id)" : chosen.Label);
    stage.Host.SetParameter(id, noValue ? nullptr : value.Bytes, uint32_t(Pick(random, 3)));
    beat.End();
    ++stage.Tallies.ParameterWrites;
}

void ReadParameter(Stage& stage, Random& random, Heartbeat& beat)
{
    refhost::Instance& host = stage.Host;
    // These questions leave by the early return below and do not enter the ParameterReads tally.
    if (Chance(random, 10)) {
        char text[64] = {};
        switch (Pick(random, 5)) {
        case 0: beat.Begin("GetOutputCount"); host.GetOutputCount(); break;
        case 1: beat.Begin("GetInputCount"); host.GetInputCount(); break;
        // Subtracting one brings in the index -1, next to indices that may or may not name a pin.
        case 2: beat.Begin("GetPinName"); host.GetPinName(Pick(random, 10) - 1, 0, text); break;
        case 3: beat.Begin("Notify"); host.Notify(0, uint32_t(Pick(random, 3))); break;
        default: beat.Begin("HostQuery2/3"); host.HostQuery2(1, 2); host.HostQuery3(3, 4); break;
        }
        beat.End();
        return;
    }
    // A fresh zeroed buffer for each read, large enough for a text or a whole PinFormat. What is
    // written into it is discarded.
    ValueBuffer value;
    const ReadCase& chosen = PickOf(random, kReads);
    const bool noValue = Chance(random, 3);
    beat.Begin(chosen.Label);
    host.GetParameter(chosen.Id, noValue ? nullptr : value.Bytes);
    beat.End();
    // Counts the calls made, including those with an unknown id or a null buffer.
    ++stage.Tallies.ParameterReads;
}

} // namespace stress
