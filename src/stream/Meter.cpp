// Output gain and the level of each channel pin, in dB below the device's full scale.

#include <cmath>

#include "host/PlugIn.h"

namespace {

// The answer for a channel that has no level: no pin there, or beyond the first 16.
constexpr double kNoLevel = 1e-18;

// Gains one Play Buffer pin in place and returns the sum of the squares of what it now holds.
// Eight running sums: a single one would make every addition wait for the one before it, while
// eight fill the vector lanes and hide the adder's latency. Each lane takes a fixed share of the
// samples and the lanes are summed in a fixed order, so the result does not depend on the target.
double GainAndSumSquares(double* samples, int32_t count, double gain)
{
    constexpr int kLanes = 8;
    double lanes[kLanes] = {};
    int32_t j = 0;
    for (; j + kLanes <= count; j += kLanes) {
        for (int lane = 0; lane < kLanes; ++lane) {
            const double v = gain * samples[j + lane];
            samples[j + lane] = v;
            lanes[lane] += v * v;
        }
    }
    for (; j < count; ++j) {
        const double v = gain * samples[j];
        samples[j] = v;
        lanes[0] += v * v;
    }
    return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
}

} // namespace

// Parameter -1. Stored without a lock: a word that the next block reads.
void PlugIn::SetMeterOn(int32_t on)
{
    MeterOn = on;
    for (double& level : Levels)
        level = -LevelRef;
}

// Parameter -2. Stored without a lock.
void PlugIn::SetGain(double gain)
{
    Gain = gain;
}

// Ids -3 and below. A host thread; takes the lock, so that no block writes the level meanwhile.
void PlugIn::ReadLevel(int32_t id, double* value)
{
    // Computed wide: the channel of an id near the top of the range does not fit 32 bits.
    const int64_t channel = -3 - int64_t(id);
    Lock();
    const int64_t channelPins = int64_t(GetOutputCount()) - 1;
    const double level = (channel < 0 || channel >= channelPins || channel >= kLevelChannels)
                       ? kNoLevel
                       : Levels[channel];
    if (value)
        *value = level;
    Unlock();
}

// Processing thread, at the end of Process: the pins hold this block's samples.
void PlugIn::MeterBlock(PinFormat** outputs, int32_t channelPins, int32_t count)
{
    if (!MeterOn || count <= 0 || !outputs || !outputs[0])
        return;
    // Only Play Buffer pins hold doubles; pin 0 speaks for all. Flags that also name a narrower
    // data type hold elements of that type, which are neither gained nor read as doubles.
    const uint32_t flags = outputs[0]->Flags;
    if (!(flags & PIN_PLAY_BUFFER) || PinElementWidth(flags) != int(sizeof(double)))
        return;
    const double gain = Gain;
    const double levelRef = LevelRef;
    for (int32_t k = 0; k < channelPins; ++k) {
        PinFormat* pin = outputs[k];
        if (!pin || !pin->Buffer)
            continue;
        const double sum = GainAndSumSquares(static_cast<double*>(pin->Buffer), count, gain);
        // A silent pin gives log10(0): its level is minus infinity, never clamped.
        if (k < kLevelChannels)
            Levels[k] = 20.0 * std::log10(std::sqrt(sum / double(count))) - levelRef;
    }
}
