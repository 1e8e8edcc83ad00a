// Output gain and the level of each channel pin, in dB below the device's full scale.

#include <cmath>

#include "host/PlugIn.h"
#include "stream/Decibels.h"
#include "stream/SumOfSquares.h"
#include "stream/VectorUnit.h"

namespace {

// The answer for a channel that has no level: no pin there, or beyond the first 16.
constexpr double kNoLevel = 1e-18;

} // namespace

// Parameter -1. The switch is a word the next block reads; the levels, which Process writes,
// are reset under the lock, so that no block writes one meanwhile.
void PlugIn::SetMeterOn(int32_t on)
{
    Change change;
    change.Origin = ChangeOrigin::MeterSwitch;
    change.Value = on;
    Transact(change);
}

// Parameter -2. Stored without a lock: the next block reads it.
void PlugIn::SetGain(double gain)
{
    Gain.store(gain, std::memory_order_relaxed);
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

// Processing thread, at the end of Process, through MeterBlock when metering is on: the pins
// hold this block's samples, each at most its own Count of them.
void PlugIn::MeterPins(PinFormat** outputs, int32_t channelPins, int32_t count, bool ragged)
{
    if (count <= 0 || !outputs || !outputs[0])
        return;
    // Only Play Buffer pins hold doubles; pin 0 speaks for all. Flags that also name a narrower
    // data type hold elements of that type, which are neither gained nor read as doubles.
    const uint32_t flags = outputs[0]->Flags;
    if (!(flags & PIN_PLAY_BUFFER) || PinElementWidth(flags) != int(sizeof(double)))
        return;
    const double gain = Gain.load(std::memory_order_relaxed);
    const double levelRef = LevelRef;
    const int32_t levels = channelPins < kLevelChannels ? channelPins : kLevelChannels;
#if TESSARON_DECIBELS_WIDE
    // Pins all of pin 0's length on a processor with AVX2: the step in one pass, four pins to a
    // register from the sums to the levels.
    if (!ragged && ProcessorVectorUnit() == VectorUnit::Avx2) {
        GainAndLevelsOfPinsWide(outputs, channelPins, count, gain, levelRef, Levels, levels);
        return;
    }
#endif
    // The sums first, the levels after, all of them in one pass: the logarithms then run four (or
    // two) pins to a register, independent of one another and of the loops, and a block of pins
    // all of pin 0's length takes one division for all of them.
    double sums[kLevelChannels];
    bool measured[kLevelChannels];
    double meanSquares[kLevelChannels];
    if (!ragged) {
        GainAndSumSquaresOfPins(outputs, channelPins, count, gain, sums, measured, kLevelChannels);
        const double perFrame = 1.0 / double(count);
        for (int32_t k = 0; k < levels; ++k)
            meanSquares[k] = measured[k] ? sums[k] * perFrame : 1.0;
    } else {
        // A pin shorter than pin 0 is gained and measured over the doubles its own buffer holds.
        for (int32_t k = 0; k < channelPins; ++k) {
            const PinFormat* pin = outputs[k];
            const int64_t fit = pin ? PinBufferBytes(*pin) / int64_t(sizeof(double)) : 0;
            const int32_t own = fit < count ? int32_t(fit) : count;
            double sum = 0.0;
            bool has = false;
            if (own > 0)
                GainAndSumSquaresOfPins(&outputs[k], 1, own, gain, &sum, &has, 1);
            if (k < levels) {
                measured[k] = has;
                meanSquares[k] = has ? sum / double(own) : 1.0;
            }
        }
    }
    // A pin not measured, and the lanes after the last pin, take a mean square of 1, whose level
    // is thrown away.
    double decibels[kLevelChannels];
#if TESSARON_DECIBELS_WIDE
    if (ProcessorVectorUnit() == VectorUnit::Avx2) {
        for (int32_t k = levels; k < ((levels + 3) & ~3); ++k)
            meanSquares[k] = 1.0;
        for (int32_t k = 0; k < levels; k += 4)
            MeanSquareDecibelsOfFour(meanSquares + k, decibels + k);
    } else
#endif
    {
        if (levels & 1)
            meanSquares[levels] = 1.0;
        for (int32_t k = 0; k < levels; k += 2)
            MeanSquareDecibelsOfTwo(meanSquares + k, decibels + k);
    }
    // A silent pin's mean square is 0: its level is minus infinity, never clamped.
    for (int32_t k = 0; k < levels; ++k)
        if (measured[k])
            Levels[k] = decibels[k] - levelRef;
}
