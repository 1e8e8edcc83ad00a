#pragma once

#include <cstdint>

#include "host/PinFormat.h"

// Gains each channel pin of a block (pins[0..channelPins) of Play Buffer kind) in place and sums
// the squares of what each now holds: for k < kept, sums[k] receives the sum of pin k and
// measured[k] whether it has a buffer (a pin without one is passed over). One call per block.
//
// Sixteen running sums per pin: a single one would make every addition wait for the one before
// it, while sixteen fill four 256-bit registers and hide the adder's latency even in short
// blocks. Each lane takes a fixed share of the samples (lane i the samples 16m + i, the samples
// after the last whole sixteen lane 0) and the lanes are summed in a fixed order, so the result
// is the same bit for bit on every processor. Processing thread; allocates nothing.
void GainAndSumSquaresOfPins(PinFormat* const* pins, int32_t channelPins, int32_t count, double gain, double* sums,
                             bool* measured, int32_t kept);

// One pin's samples, in the two ways: one for every processor we build for, and one in 256-bit
// vectors for processors with AVX, which the call above takes when the processor has it. Both are
// here for the test that they agree; each returns the sum.
double GainAndSumSquaresBaseline(double* samples, int32_t count, double gain);
double GainAndSumSquaresWide(double* samples, int32_t count, double gain);

#if defined(__i386__) || defined(__x86_64__)
// The whole metering step of a block whose pins all hold `count` (> 0) samples, for processors
// with AVX2 (the caller asks): every pin gained and summed as above, then four pins' sums finished
// in one register, their mean squares taken with one multiplication by 1 / count and their
// decibels four at a time (MeanSquareDecibelsOfFour). levels[k] = the decibels of pin k -
// levelRef for every pin k below `kept` (at most channelPins and 16) that has a buffer; the others
// keep theirs. Pins from `kept` on are gained only. The levels are those of the separate steps to
// the bit. Processing thread; allocates nothing.
void GainAndLevelsOfPinsWide(PinFormat* const* pins, int32_t channelPins, int32_t count, double gain,
                             double levelRef, double* levels, int32_t kept);
#endif
