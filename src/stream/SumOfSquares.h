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
