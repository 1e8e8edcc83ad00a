#pragma once

#include <cstdint>

// Gains one Play Buffer pin in place and returns the sum of the squares of what it now holds.
// Sixteen running sums: a single one would make every addition wait for the one before it, while
// sixteen fill four 256-bit registers and hide the adder's latency even in short blocks. Each
// lane takes a fixed share of the samples (lane i the samples 16m + i, the samples after the last
// whole sixteen lane 0) and the lanes are summed in a fixed order, so the result is the same bit
// for bit on every processor.
// Processing thread; allocates nothing.
double GainAndSumSquares(double* samples, int32_t count, double gain);

// The two ways of doing it: one for every processor we build for, and one in 256-bit vectors
// for processors with AVX, which GainAndSumSquares takes when the processor has it. Both are
// here for the test that they agree.
double GainAndSumSquaresBaseline(double* samples, int32_t count, double gain);
double GainAndSumSquaresWide(double* samples, int32_t count, double gain);
bool ProcessorHasAvx();
