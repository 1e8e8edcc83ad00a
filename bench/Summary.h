#pragma once

// The figures of one benchmark run and the ratios the performance targets are stated in,
// printed after the benchmarks: Process against libsndfile and against the bounds, its CPU cost
// against the bound's, the per-block cost of 1-frame blocks, the metering step against a plain
// loop, the memory of one instance, paced blocks against the stall they hide and, given the rates
// of another run, this run against that one (the win32 build against the native one).

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Frames per second of one run of a benchmark of `iterations` iterations. Only the runs of the
// most iterations count (the library's shorter runs only find the iteration count); repetitions
// are summarised by their median.
void RecordRate(const std::string& name, int64_t iterations, double framesPerSecond);
// The largest difference of a level from the plain loop's, in dB, at one block length.
void RecordMeterAgreement(int block, double worstDb);
// The memory of one instance with an open stream, measured before the benchmarks run.
void MeasureMemory();
// One run of blocks paced as a real-time host paces them, while the file's reads stall for
// `stallMs` milliseconds: the median and the longest Process call in nanoseconds, and how many
// times after the first block a Process call read the file itself instead of taking what had been
// read ahead. Recorded more than once under one name (repetitions), the summary keeps the longest
// call, the most such reads and the shortest stall of all, and the median of the medians.
void RecordPaced(const std::string& name, double medianNs, double longestNs, uint64_t syncReadsAfterFirst,
                 double stallMs);

// One run of blocks paced at eight times real time while a host thread seeks, changes the file and
// the pins, and every read of the file stalls: the median and the longest Process call, the reads of
// the file Process made itself after the first block, and the longest HOST_LOCK hold of any thread
// with where it came ("SetParameter 0, host thread 1"). Over repetitions: the worst of each.
void RecordPacedChanges(const std::string& name, double medianNs, double longestNs, uint64_t syncReads,
                        double lockLongestNs, const std::string& lockWhere);
// Many instances, each on its own processing thread at real time: the longest Process call of any of
// them and the reads of the file their blocks made themselves, all instances together.
void RecordManyStreams(const std::string& name, int instances, double longestNs, uint64_t syncReads);

// The targets as ratios of this run; with `compareWithFile`, this run's Process rates against that
// file's (the win32 build against the native one), the rates of a name on several lines taken by
// their median; `poolFile`, when given, holds this build's rates from earlier rounds, which join
// this run's for the comparison.
void PrintSummary(const std::string& compareWithFile, const std::string& poolFile);
void WriteRates(const std::string& file);

// What the benchmarks run (StreamBench.cpp).
std::vector<std::string> CaseNames();
std::vector<int> BlockLengths();
int FrameBlock();
bool HaveLibSndfile();

} // namespace bench
