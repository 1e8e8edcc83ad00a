// The host changing the pins: rewiring its graph, changing one pin, telling the effect.

#include <algorithm>

#include "HostTraffic.h"

namespace stress {

namespace {

// The host's processing lock around a change of the graph that first reads the pins: the
// reference host has no call for a read and a change of its pins in one step, so its lock is
// taken the way the effect takes it (the callback's HOST_LOCK, which nests on this thread).
// Without it a pin changed after the effect changed all of them would leave the pins of two
// formats, a fault of the host and not of the effect. No operation of the effect may be called
// inside: the host takes a lock still held when an operation returns for the effect's own,
// and releases it.
class GraphLock {
public:
    explicit GraphLock(refhost::Instance& host) : Effect(host.GetEffect())
    {
        refhost::Instance::Callback(Effect, HOST_LOCK, 0, 0);
    }
    ~GraphLock() { refhost::Instance::Callback(Effect, HOST_UNLOCK, 0, 0); }
    GraphLock(const GraphLock&) = delete;
    GraphLock& operator=(const GraphLock&) = delete;

private:
    KaEffect* const Effect;
};

// A channel pin format of the kinds a host's graph may give, its buffer as long as declared.
PinFormat SomeChannelPin(const Stage& stage, Random& random)
{
    const int32_t block = stage.BlockLength;
    const PinFormat formats[] = {
        Samples::ChannelPin(PIN_PLAY_BUFFER, block, block),
        Samples::ChannelPin(PIN_PLAY_BUFFER, block, block),
        Samples::ChannelPin(PIN_VECTOR | PIN_INT16, 64, 64),
        Samples::ChannelPin(PIN_VECTOR | PIN_FLOAT32, 300, 300),
        Samples::ChannelPin(PIN_VECTOR | PIN_INT8, 2, 2),
        Samples::ChannelPin(PIN_VECTOR | PIN_INT8, 3000, 3000),
        Samples::ChannelPin(PIN_VECTOR | PIN_FLOAT64, 4096, 4096),
        Samples::ChannelPin(PIN_SCALAR | PIN_INT32, 1, 1),
        Samples::ChannelPin(PIN_SCALAR | PIN_FLOAT64, 1, 1),
    };
    return PickOf(random, formats);
}

// The graph rewired: 0 to 8 channel pins of one format, now and then one of them with a
// shorter buffer than pin 0, and the status pin.
void Rewire(Stage& stage, Random& random, Heartbeat& beat)
{
    const PinFormat channel = SomeChannelPin(stage, random);
    std::vector<PinFormat> pins(size_t(Pick(random, 9)), channel);
    if (pins.size() > 1 && !stage.Files.Spare().ShortPins && Chance(random, 30))
        pins[size_t(1 + Pick(random, int(pins.size()) - 1))].Count = channel.Count / 2;
    pins.push_back(Samples::StatusPin());
    beat.Begin("the host's pins rewired (SetPins)");
    stage.Host.SetPins(pins);
    if (Chance(random, 70)) {
        PinFormat told = channel;
        beat.Begin("PinFormatChanged after a rewiring");
        stage.Host.PinFormatChanged(&told);
    }
    beat.End();
}

// One channel pin's buffer changed by the host, then the effect told of it (or not). The pin
// keeps the kind and data type the pins share (pin 0's decide how every pin is written); only
// the elements its buffer holds change, up to its declared length.
void ChangeOnePin(Stage& stage, Random& random, Heartbeat& beat)
{
    refhost::Instance& host = stage.Host;
    PinFormat format{};
    {
        beat.Begin("one pin's buffer changed by the host (SetPinFormatByHost)");
        GraphLock graph(host);
        const int32_t channelPins = host.PinCount() - 1;
        if (channelPins < 1) {
            beat.End();
            return;
        }
        format = host.PinRecord(0);
        format.Buffer = nullptr;
        const int32_t counts[] = {format.Length, format.Length / 2, 1, 0};
        format.Count = stage.Files.Spare().ShortPins ? format.Length : std::max(0, PickOf(random, counts));
        host.SetPinFormatByHost(Pick(random, channelPins), format);
    }
    if (Chance(random, 50)) {
        beat.Begin("PinFormatChanged after one pin");
        host.PinFormatChanged(&format);
    }
    beat.End();
}

// The host asks the effect for the format of every pin and takes the answers, all pins in one
// step, as long as their number is still the one it asked about and the answers agree on it
// (the effect may add and remove pins between two questions: a channel pin then answers as
// the status pin).
void DescribePinsAgain(Stage& stage, Heartbeat& beat)
{
    refhost::Instance& host = stage.Host;
    beat.Begin("GetPinFormat for every pin");
    const int32_t count = host.PinCount();
    std::vector<PinFormat> answers(size_t(count > 0 ? count : 0));
    for (int32_t pin = 0; pin < count; ++pin) {
        answers[size_t(pin)] = host.PinRecord(pin);
        host.GetPinFormat(pin, 1, &answers[size_t(pin)]);
        answers[size_t(pin)].Buffer = nullptr;
    }
    {
        beat.Begin("the pins described again (SetPins)");
        GraphLock graph(host);
        bool agree = count > 0 && answers.back().Flags == STATUS_PIN_FLAGS;
        for (int32_t pin = 0; pin + 1 < count; ++pin)
            agree = agree && answers[size_t(pin)].Flags == PIN_PLAY_BUFFER;
        if (agree && host.PinCount() == count)
            host.SetPins(answers);
    }
    beat.End();
}

} // namespace

PinFormat SomeOfferedPinFormat(const Stage& stage, Random& random)
{
    if (Chance(random, 75))
        return SomeChannelPin(stage, random);
    const PinFormat incomplete[] = {
        Samples::ChannelPin(0, 0, 0),
        Samples::ChannelPin(PIN_VECTOR, 16, 16),
        Samples::ChannelPin(PIN_SCALAR, 1, 1),
    };
    return PickOf(random, incomplete);
}

void ChangePins(Stage& stage, Random& random, Heartbeat& beat)
{
    switch (Pick(random, 6)) {
    case 0: case 1:
        Rewire(stage, random, beat);
        break;
    case 2:
        ChangeOnePin(stage, random, beat);
        break;
    case 3: case 4: {
        PinFormat offer = SomeOfferedPinFormat(stage, random);
        beat.Begin("PinFormatChanged");
        stage.Host.PinFormatChanged(&offer);
        beat.End();
        break;
    }
    default:
        DescribePinsAgain(stage, beat);
        break;
    }
    ++stage.Tallies.PinChanges;
}

} // namespace stress
