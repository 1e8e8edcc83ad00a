/*
 * Gathers the figures that benchmarks report while they run and afterwards prints them as ratios,
 * each judged ratio marked as met or missed. The recording functions file each figure under its
 * benchmark's name or block length in tables that live for the whole process, reducing repetitions
 * to a median or a worst value. The printing sections rebuild the same names from method, case and
 * block length, so a name spelled differently on the two sides reads as a benchmark that did not
 * run. A rate of 0 means "did not run" throughout and is tested before it is divided by. One tally
 * passes through the sections by reference, so recording and the memory measurement must be
 * finished before the summary is printed. The tables have no lock, so calls into them must not
 * overlap between threads.
 */
#include "Summary.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "BenchFiles.h"
#include "MemoryProbe.h"
#include "stream/FileType.h"

namespace bench {

namespace {

// The targets. Process against libsndfile: at least this many times faster, by block length (4096
// is shown without a target).
double LibSndfileTarget(int block) { return block <= 64 ? 10.0 : block <= 512 ? 4.0 : 0.0; }
// Process against the in-memory bound at 512 frames and more: the bound at most this much faster.
constexpr double kMemBoundTarget = 1.5;
// Shorter blocks still get their MemBound ratio printed, but without a mark, so they do not touch
// the tally.
constexpr int kMemBoundFromBlock = 512;
// Process's CPU cost per frame against the bound's, at every block length: at most this much.
constexpr double kCpuCostTarget = 1.3;
// Process alone, per 1-frame block: at most this many nanoseconds (natively; under Wine shown,
// and held to the native figure by the comparison).
constexpr double kPerBlockTargetNs = 25.0;
#if defined(_WIN32)
// With false the mark is not evaluated at all, so the figures are printed and neither the met nor
// the missed count moves.
constexpr bool kPerBlockTargetHere = false;
#else
constexpr bool kPerBlockTargetHere = true;
#endif
// Process with every block from the read-ahead's memory against the in-memory bound: the bound
// at most this much faster, by block length (natively); under Wine at most kCompareTarget slower
// than the native figure from kInMemoryCompareFromBlock frames on.
double InMemoryTarget(int block) { return block <= 64 ? 2.5 : 1.5; }
#if defined(_WIN32)
// False also keeps PrintInMemory from collecting reasons, so no MISSED lines follow its table.
constexpr bool kInMemoryTargetHere = false;
#else
constexpr bool kInMemoryTargetHere = true;
#endif
// PrintInMemoryComparison prints the shorter blocks too, but passes them as not judged.
constexpr int kInMemoryCompareFromBlock = 512;
// The metering step against the plain loop, at every block length: at least this many times faster,
// with levels that differ by at most this many dB.
constexpr double kMeterTarget = 4.0;
// Held against the worst difference recorded for a block length, so one bad repetition is enough
// to miss it.
constexpr double kMeterAgreementDb = 1e-9;
// Memory goal: the block buffer plus this much.
constexpr double kMemoryAllowanceBytes = 1.25 * 1024 * 1024;
// Both the measurement in MeasureMemory and the heading in PrintMemory take the block length from
// here, so the text and the figures stay in step.
constexpr int kMemoryBlock = 4096;
// Paced blocks: the longest Process call at least this many times shorter than the stall it hides.
constexpr double kPacedStallFactor = 100.0;
// Changes while paced blocks play on a stalling disk: the longest Process call and the longest
// HOST_LOCK hold at most this long, and no read of the file by Process. Many instances at real time:
// the longest Process call at most this long, and no read of the file by Process.
constexpr double kChangesLongestNs = 300e3;
constexpr double kChangesLockNs = 1e6;
constexpr double kManyLongestNs = 1e6;
// This build against another (win32 against native), on every Process case: at most this much slower.
constexpr double kCompareTarget = 1.3;

// Rates in frames per second by benchmark name. The map is built on the first call, so it is ready
// for a caller in another file whatever the order of static initialisation; the other tables below
// work the same way.
std::map<std::string, std::vector<double>>& Rates()
{
    static std::map<std::string, std::vector<double>> rates;
    return rates;
}
// The worst difference in dB by block length. A length with no entry was not compared, and
// PrintMeter then prints no agreement for it.
std::map<int, double>& MeterAgreement()
{
    static std::map<int, double> agreement;
    return agreement;
}
// MeasureMemory replaces this as a whole. PrintMemory looks at Ok before it uses any of the byte
// counts.
InstanceMemory& Memory()
{
    static InstanceMemory memory;
    return memory;
}

// What the paced runs of one name recorded, taken together.
struct PacedFigures {
    // One median per repetition. RecordPaced also reads an empty vector as "nothing recorded yet
    // under this name".
    std::vector<double> MedianNs;
    double LongestNs = 0.0;
    // The largest count of any one repetition, not the sum over them.
    uint64_t SyncReadsAfterFirst = 0;
    // The shortest stall of the repetitions, which gives the strictest limit. The initial 0.0 is
    // not a measurement and must not take part in the minimum.
    double StallMs = 0.0;
};
std::map<std::string, PacedFigures>& Paced()
{
    static std::map<std::string, PacedFigures> paced;
    return paced;
}

// The repetitions of one name taken together: their medians are kept one by one, the other figures
// only as the worst seen.
struct ChangesFigures {
    std::vector<double> MedianNs;
    double LongestNs = 0.0;
    uint64_t SyncReads = 0;
    // Changes together with LockWhere, so the place printed is the one where this longest hold
    // happened.
    double LockLongestNs = 0.0;
    std::string LockWhere;
};
std::map<std::string, ChangesFigures>& Changes()
{
    static std::map<std::string, ChangesFigures> changes;
    return changes;
}
// Keeps the worst call and the worst read count over repetitions; there is no median for these
// runs.
struct ManyFigures {
    int Instances = 0;
    double LongestNs = 0.0;
    uint64_t SyncReads = 0;
};
std::map<std::string, ManyFigures>& Many()
{
    static std::map<std::string, ManyFigures> many;
    return many;
}

// Takes a copy because sorting reorders it and the caller's vector must keep its order. An even
// count averages the middle two: {4, 1, 3, 2} sorts to 1, 2, 3, 4 and gives 2.5, while {3, 1, 2}
// gives 2.
double Median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// The median of a benchmark's runs; 0 when it did not run.
double Rate(const std::map<std::string, std::vector<double>>& rates, const std::string& name)
{
    // A lookup that leaves the map as it was: an entry added here for a benchmark that did not run
    // would be written out by WriteRates with a rate of 0.
    auto found = rates.find(name);
    return found == rates.end() ? 0.0 : Median(found->second);
}

// A rates file: "name rate" a line; a name on several lines (rounds) keeps every rate.
std::map<std::string, std::vector<double>> ReadRates(const std::string& file)
{
    std::map<std::string, std::vector<double>> rates;
    // A file that cannot be opened yields no lines and so an empty map, the same result as an
    // empty file. PrintComparison reports both as having no rates.
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        double rate = 0;
        // A line that does not start with a word and a number, such as a blank one, is skipped;
        // text after the number is ignored. Names therefore must not contain spaces.
        if (fields >> name >> rate)
            rates[name].push_back(rate);
    }
    return rates;
}

// The running count behind the last line of the summary. One object is shared by all sections.
struct Tally {
    int Met = 0, Missed = 0;
    // Counts as well as naming the result, so it must be called exactly once for each target.
    // Callers put it in a conditional expression, where a row without a target never evaluates it.
    const char* Mark(bool met)
    {
        (met ? Met : Missed) += 1;
        return met ? "met" : "MISSED";
    }
};

// Million frames per second, "-" for a benchmark that did not run.
std::string Figure(double rate)
{
    // Catches the 0 that Rate returns for a missing benchmark; a real rate such as 250e6 becomes
    // "250.0".
    if (rate <= 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", rate / 1e6);
    return text;
}

// Builds the key that rates are recorded and saved under, for example "Process/wav16x2/64".
// Changing the format here would disconnect the summary from the names the benchmarks report and
// from rates files already written.
std::string Name(const char* method, const std::string& c, int block)
{
    return std::string(method) + "/" + c + "/" + std::to_string(block);
}

// ---- The sections of the summary, each printing its targets' marks into the tally ----

void PrintAgainstLibSndfile(Tally& tally)
{
    // The limits in the heading come from the function that judges the rows, so changing a target
    // changes both.
    std::printf("\nProcess against libsndfile (at least %.0fx faster at 64 frames and %.0fx at 512; 4096 shown)\n",
                LibSndfileTarget(64), LibSndfileTarget(512));
    if (!HaveLibSndfile()) {
        std::printf("(libsndfile is not built for this target: no comparison with it here)\n");
        return;
    }
    std::printf("%-12s %6s %10s %10s %12s %8s\n", "case", "block", "Process", "libsndfile", "x libsndfile", "");
    for (const std::string& c : CaseNames()) {
        for (int block : BlockLengths()) {
            const double process = Rate(Rates(), Name("Process", c, block));
            const double library = Rate(Rates(), Name("LibSndfile", c, block));
            // Both rates are needed: the library's is the divisor, and a missing Process rate
            // would count as a miss although nothing was measured.
            if (process <= 0 || library <= 0)
                continue;
            const double ratio = process / library;
            // Zero means there is no target for this length, and the row is shown without a mark.
            // With Process at 800 and libsndfile at 100 million frames per second the ratio is
            // 8.00: a miss at 64 frames, where 10 is wanted, but met at 512, where 4 is enough.
            const double wanted = LibSndfileTarget(block);
            std::printf("%-12s %6d %10.1f %10.1f %12.2f %8s\n", c.c_str(), block, process / 1e6, library / 1e6, ratio,
                        wanted > 0 ? tally.Mark(ratio >= wanted) : "");
        }
    }
}

void PrintAgainstBounds(Tally& tally)
{
    std::printf("\nProcess against the bounds: the pins' bytes copied from memory (MemBound; at most %.1fx faster "
                "than Process at %d frames and more)\nand the same copy after an fread of the block through a stdio "
                "buffer (Bound; shown)\n", kMemBoundTarget, kMemBoundFromBlock);
    std::printf("%-12s %6s %10s %10s %14s %8s %10s %12s\n", "case", "block", "Process", "MemBound", "MemBound/Proc", "",
                "Bound", "Bound/Proc");
    for (const std::string& c : CaseNames()) {
        for (int block : BlockLengths()) {
            const double process = Rate(Rates(), Name("Process", c, block));
            // Only a missing Process rate drops the row. Either bound may be absent and then shows
            // as "-" or leaves its ratio out.
            if (process <= 0)
                continue;
            const double memory = Rate(Rates(), Name("MemBound", c, block));
            const double bound = Rate(Rates(), Name("Bound", c, block));
            std::printf("%-12s %6d %10.1f %10s", c.c_str(), block, process / 1e6, Figure(memory).c_str());
            if (memory > 0) {
                // The bound is on top here, the reverse of the libsndfile ratio, so smaller is
                // better: 1.40 says the plain copy is 1.4 times faster than Process, which is
                // within the limit of 1.5.
                const double ratio = memory / process;
                std::printf(" %14.2f %8s", ratio, block >= kMemBoundFromBlock ? tally.Mark(ratio <= kMemBoundTarget) : "");
            } else {
                // Fills the same widths as the ratio and its mark, so the Bound columns stay
                // aligned.
                std::printf(" %14s %8s", "-", "");
            }
            std::printf(" %10s", Figure(bound).c_str());
            if (bound > 0)
                std::printf(" %12.2f", bound / process);
            std::printf("\n");
        }
    }
}

void PrintCpuCost(Tally& tally)
{
    std::printf("\nCPU cost: Process through the reference host in frames per CPU second of the whole process (CpuCost: "
                "the processing thread,\nthe stream's own threads and the idle host UI thread) against the bound "
                "(BoundCpu: fread plus memcpy, one thread);\nCpuCost's CPU time per frame at most %.1fx the bound's "
                "at every block length\n", kCpuCostTarget);
    std::printf("%-12s %6s %10s %10s %14s %8s\n", "case", "block", "CpuCost", "BoundCpu", "cost / bound's", "");
    for (const std::string& c : CaseNames()) {
        for (int block : BlockLengths()) {
            const double cost = Rate(Rates(), Name("CpuCost", c, block));
            if (cost <= 0)
                continue;
            const double bound = Rate(Rates(), Name("BoundCpu", c, block));
            std::printf("%-12s %6d %10.1f %10s", c.c_str(), block, cost / 1e6, Figure(bound).c_str());
            if (bound > 0) {
                // The rates are frames per CPU second, so CPU time per frame is their reciprocal,
                // and cost over bound's cost turns into the bound's rate over CpuCost's. With 100
                // for CpuCost and 120 for the bound, Process costs 1.20 times as much per frame,
                // within 1.3.
                const double ratio = bound / cost;
                std::printf(" %14.2f %8s", ratio, tally.Mark(ratio <= kCpuCostTarget));
            }
            std::printf("\n");
        }
    }
}

void PrintPerBlockCost(Tally& tally)
{
    std::printf("\nPer-block cost that does not depend on the block length, %d-frame blocks (Process at most "
                "%.0f ns):\nthrough the reference host, the host's own loop (blocks with the control byte clear), "
                "and Process alone (the difference)\n", FrameBlock(), kPerBlockTargetNs);
    for (const std::string& c : CaseNames()) {
        const double rate = Rate(Rates(), Name("Process", c, FrameBlock()));
        if (rate <= 0)
            continue;
        // Turns frames per second into nanoseconds per block: with 1-frame blocks, 20e6 frames per
        // second are 50 ns each.
        const double hosted = 1e9 / rate * FrameBlock();
        const double loopRate = Rate(Rates(), Name("HostLoop", c, FrameBlock()));
        // Without the host's own loop there is nothing to subtract, so the hosted time is shown
        // alone and the target is not counted either way.
        if (loopRate <= 0) {
            std::printf("%-12s %8.1f ns per block through the host\n", c.c_str(), hosted);
            continue;
        }
        const double loop = 1e9 / loopRate * FrameBlock();
        // The target judges the difference, not the hosted time: 50 ns through the host less 30 ns
        // for its loop leaves 20 ns for Process, within the 25 allowed.
        std::printf("%-12s %8.1f ns through the host, %6.1f ns the host's loop, %6.1f ns Process %8s\n", c.c_str(),
                    hosted, loop, hosted - loop,
                    kPerBlockTargetHere ? tally.Mark(hosted - loop <= kPerBlockTargetNs) : "");
    }
}

// Why an InMemory block is slower than the bound's, from this run's own figures: the nanoseconds
// of the block against the copy's, split into what a 1-frame block costs (the host's loop and
// Process's fixed cost) and the rest, per frame, against the copy's per frame.
std::string InMemoryReason(const std::string& c, int block, double inMemory, double memory)
{
    // Divides by both rates, so the caller must have checked that they are above zero. A rate of
    // 2e9 frames per second gives 256 ns for a 512-frame block.
    const double blockNs = 1e9 / inMemory * block, copyNs = 1e9 / memory * block;
    const double hostedRate = Rate(Rates(), Name("Process", c, FrameBlock()));
    const double loopRate = Rate(Rates(), Name("HostLoop", c, FrameBlock()));
    char text[256];
    if (hostedRate <= 0 || loopRate <= 0) {
        std::snprintf(text, sizeof text, "block %.0f ns against the copy's %.0f ns (1-frame blocks not run)", blockNs,
                      copyNs);
        return text;
    }
    const double hostLoopNs = 1e9 / loopRate * FrameBlock();
    // Process's share of a 1-frame block, found as in PrintPerBlockCost. The work on that single
    // frame is included in what is called fixed here.
    const double fixedNs = 1e9 / hostedRate * FrameBlock() - hostLoopNs;
    // What is left after the per-block costs, spread over the frames: 256 ns less 30 for the loop
    // and 20 fixed leaves 206 ns, or about 0.402 ns a frame over 512 frames. It can come out
    // negative, since the parts are from separately timed benchmarks.
    const double perFrame = (blockNs - hostLoopNs - fixedNs) / block;
    std::snprintf(text, sizeof text,
                  "block %.0f ns = host loop %.0f + Process fixed %.0f + %.3f ns/frame; the copy %.0f ns, %.3f "
                  "ns/frame", blockNs, hostLoopNs, fixedNs, perFrame, copyNs, copyNs / block);
    return text;
}

void PrintInMemory(Tally& tally)
{
    std::printf("\nProcess with every block from the read-ahead's memory (InMemory: a looping file held whole, no "
                "read of the file)\nagainst the in-memory bound (MemBound): the bound at most %.1fx faster at 64 "
                "frames and %.1fx at 512 and 4096%s\n", InMemoryTarget(64), InMemoryTarget(512),
                kInMemoryTargetHere ? "" : " (a native target: shown)");
    std::printf("%-12s %6s %10s %10s %10s %14s %8s\n", "case", "block", "InMemory", "MemBound", "Process",
                "MemBound/InMem", "");
    // Explanations are held back until the table is complete, so they do not break up its rows.
    std::vector<std::string> reasons;
    for (const std::string& c : CaseNames()) {
        for (int block : BlockLengths()) {
            const double inMemory = Rate(Rates(), Name("InMemory", c, block));
            if (inMemory <= 0)
                continue;
            const double memory = Rate(Rates(), Name("MemBound", c, block));
            const double process = Rate(Rates(), Name("Process", c, block));
            std::printf("%-12s %6d %10.1f %10s %10s", c.c_str(), block, inMemory / 1e6, Figure(memory).c_str(),
                        Figure(process).c_str());
            // With no bound there is no ratio, so the row ends here without a mark or a reason.
            if (memory <= 0) {
                std::printf(" %14s\n", "-");
                continue;
            }
            const double ratio = memory / inMemory;
            const bool met = ratio <= InMemoryTarget(block);
            std::printf(" %14.2f %8s\n", ratio, kInMemoryTargetHere ? tally.Mark(met) : "");
            // A reason is added only where the miss was counted. The MISSED lines printed below
            // explain those counts and add none of their own.
            if (!met && kInMemoryTargetHere)
                reasons.push_back(Name("InMemory", c, block) + ": " + InMemoryReason(c, block, inMemory, memory));
        }
    }
    for (const std::string& reason : reasons)
        std::printf("  MISSED %s\n", reason.c_str());
}

// Why a metering step is slower than the target asks, from this run's figures: the step's
// nanoseconds against what the target allows, and how much of the step the gain and the sums take
// at the rate of the longest block (where the levels weigh nothing), the rest being the levels and
// the step's fixed cost.
std::string MeterReason(int block, double meter, double plain)
{
    // Takes the last length as the longest, which relies on BlockLengths being in ascending order
    // and not empty. The only caller is inside a loop over that list, so there is at least one.
    const int longest = BlockLengths().back();
    const double longestRate = Rate(Rates(), "Meter/8ch/" + std::to_string(longest));
    // The allowed time is the plain loop's time divided by the target factor. For 64 frames, a
    // plain rate of 100e6 takes 640 ns and so allows 160 ns; a metering rate of 320e6 takes 200 ns
    // and misses.
    const double stepNs = 1e9 / meter * block, allowedNs = 1e9 / plain * block / kMeterTarget;
    char text[256];
    if (longestRate <= 0) {
        std::snprintf(text, sizeof text, "Meter/8ch/%d: step %.1f ns, the target allows %.1f ns", block, stepNs,
                      allowedNs);
        return text;
    }
    // Scales the longest block's time per frame to this length: at 800e6 frames per second, 64
    // frames take 80 ns, and the other 120 ns of a 200 ns step go to levels and fixed cost. For
    // the longest block itself the remainder is 0.
    const double sumsNs = 1e9 / longestRate * block;
    std::snprintf(text, sizeof text,
                  "Meter/8ch/%d: step %.1f ns = gain and sums %.1f ns (at the %d-frame rate) + levels and fixed cost "
                  "%.1f ns; the target allows %.1f ns", block, stepNs, sumsNs, longest, stepNs - sumsNs, allowedNs);
    return text;
}

void PrintMeter(Tally& tally)
{
    std::printf("\nMetering step on eight Play Buffer pins against a plain single-sum loop (at least %.0fx faster; "
                "levels within %.0e dB)\n", kMeterTarget, kMeterAgreementDb);
    std::vector<std::string> reasons;
    for (int block : BlockLengths()) {
        const double meter = Rate(Rates(), "Meter/8ch/" + std::to_string(block));
        const double plain = Rate(Rates(), "MeterPlain/8ch/" + std::to_string(block));
        if (meter <= 0 || plain <= 0)
            continue;
        const double ratio = meter / plain;
        // Speed and agreement are separate targets, so one row can add two marks. A length with no
        // recorded agreement adds only the one for speed.
        const auto agreement = MeterAgreement().find(block);
        std::printf("block %5d %10.1f vs %10.1f  %6.2fx %8s", block, meter / 1e6, plain / 1e6, ratio,
                    tally.Mark(ratio >= kMeterTarget));
        if (agreement != MeterAgreement().end())
            std::printf("   levels differ by at most %.3g dB %s", agreement->second,
                        tally.Mark(agreement->second <= kMeterAgreementDb));
        std::printf("\n");
        // Explains a miss in speed only; a miss in agreement already shows its figure in the row.
        if (ratio < kMeterTarget)
            reasons.push_back(MeterReason(block, meter, plain));
    }
    for (const std::string& reason : reasons)
        std::printf("  MISSED %s\n", reason.c_str());
}

void PrintMemory(Tally& tally)
{
    const InstanceMemory& memory = Memory();
    std::printf("\nMemory of one instance with an open stream (wav16x2, %d-frame blocks; at most the block buffer "
                "+ %.2f MiB)\n", kMemoryBlock, kMemoryAllowanceBytes / (1024.0 * 1024.0));
    // A failed measurement prints its problem and counts as neither met nor missed.
    if (!memory.Ok) {
        std::printf("not measured: %s\n", memory.Problem.c_str());
        return;
    }
    // Everything allocated except the block buffer, including what loading the effect took, and
    // this is what the goal judges. The allowance is 1280 KiB, so 1500 KiB in total with a 400 KiB
    // buffer leaves 1100 KiB and meets it.
    const double beyond = double(memory.NewBytes - memory.BlockBufferBytes);
    // Only what opening the stream added, so the loading line and this one add up to the operator
    // new line.
    const double stream = double(memory.NewBytes - memory.LoadNewBytes);
    std::printf("loading the effect (effect object, dialog and its windows): %.1f KiB\n", memory.LoadNewBytes / 1024.0);
    std::printf("opening the stream: %.1f KiB = block buffer %.1f KiB + %.1f KiB\n", stream / 1024.0,
                memory.BlockBufferBytes / 1024.0, (stream - double(memory.BlockBufferBytes)) / 1024.0);
    std::printf("operator new: %.1f KiB = block buffer %.1f KiB + %.1f KiB %8s\n", memory.NewBytes / 1024.0,
                memory.BlockBufferBytes / 1024.0, beyond / 1024.0, tally.Mark(beyond <= kMemoryAllowanceBytes));
    // A negative value stands for no heap figure; the row and its mark are then left out.
    // Otherwise the heap is held to the same allowance as operator new, as a target of its own.
    if (memory.HeapBytes >= 0) {
        const double heapBeyond = double(memory.HeapBytes - memory.BlockBufferBytes);
        std::printf("whole C heap: %.1f KiB = block buffer %.1f KiB + %.1f KiB %8s\n", memory.HeapBytes / 1024.0,
                    memory.BlockBufferBytes / 1024.0, heapBeyond / 1024.0,
                    tally.Mark(heapBeyond <= kMemoryAllowanceBytes));
    }
}

void PrintPaced(Tally& tally)
{
    std::printf("\nPaced blocks while the file's reads stall: the longest Process call at least %.0fx shorter than "
                "the stall,\nand no read of the file by Process itself after the first block\n", kPacedStallFactor);
    if (Paced().empty()) {
        std::printf("(none ran)\n");
        return;
    }
    std::printf("%-28s %10s %11s %9s %8s %11s %8s\n", "run", "median ns", "longest ns", "stall ms", "", "sync reads",
                "");
    for (const auto& [name, paced] : Paced()) {
        // Converts the stall to nanoseconds before dividing: a 30 ms stall allows a call of 30e6 /
        // 100 = 300000 ns. The longest call is set against the shortest stall of all repetitions,
        // even if they come from different ones.
        const bool shortEnough = paced.LongestNs <= paced.StallMs * 1e6 / kPacedStallFactor;
        std::printf("%-28s %10.0f %11.0f %9.1f %8s", name.c_str(), Median(paced.MedianNs), paced.LongestNs,
                    paced.StallMs, tally.Mark(shortEnough));
        // The cast matches %llu on every platform, since uint64_t is not the same underlying type
        // everywhere.
        std::printf(" %11llu %8s\n", static_cast<unsigned long long>(paced.SyncReadsAfterFirst),
                    tally.Mark(paced.SyncReadsAfterFirst == 0));
    }
}

// "120 ns", "812 us", "30.4 ms".
std::string Duration(double ns)
{
    // The unit is chosen before rounding: 9999 gives "9999 ns", 10000 gives "10 us", and 999600
    // still falls in the microsecond branch and gives "1000 us".
    char text[32];
    if (ns < 1e4)
        std::snprintf(text, sizeof text, "%.0f ns", ns);
    else if (ns < 1e6)
        std::snprintf(text, sizeof text, "%.0f us", ns / 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f ms", ns / 1e6);
    return text;
}

// One target's mark, and for a miss what the run measured against it.
std::string Verdict(Tally& tally, bool met, const std::string& measured)
{
    // Marks once and keeps the text, because a second call for the other branch would count the
    // target twice.
    const std::string mark = tally.Mark(met);
    return met ? mark : mark + " (" + measured + ")";
}

void PrintChanges(Tally& tally)
{
    // The seek interval and the stall length are plain text here, not taken from the run, so they
    // have to be kept in step with the benchmark by hand. The two limits do come from the
    // constants.
    std::printf("\nChanges while paced blocks play (a seek every 0.25 s, a file change and two pin changes from a host "
                "thread, every read\nof the file stalling 30 ms): the longest Process call at most %s, no read of "
                "the file by Process, the longest\nHOST_LOCK hold of any thread at most %s\n",
                Duration(kChangesLongestNs).c_str(), Duration(kChangesLockNs).c_str());
    if (Changes().empty())
        std::printf("(none ran)\n");
    // Every name adds three marks: the longest call, the reads and the longest lock hold.
    for (const auto& [name, c] : Changes()) {
        std::printf("%s: median %s, longest %s; %llu sync reads; longest lock hold %s%s\n", name.c_str(),
                    Duration(Median(c.MedianNs)).c_str(), Duration(c.LongestNs).c_str(),
                    static_cast<unsigned long long>(c.SyncReads), Duration(c.LockLongestNs).c_str(),
                    c.LockWhere.empty() ? "" : (" (" + c.LockWhere + ")").c_str());
        // The string returned by Verdict is a temporary that lives until the printf statement
        // ends, so its c_str() must be used within that statement and not stored.
        std::printf("  longest Process %s\n", Verdict(tally, c.LongestNs <= kChangesLongestNs,
                                                      "a call took " + Duration(c.LongestNs)).c_str());
        std::printf("  sync reads %s\n", Verdict(tally, c.SyncReads == 0,
                                                 std::to_string(c.SyncReads) + " blocks were read from the file by "
                                                                               "Process itself").c_str());
        std::printf("  longest HOST_LOCK hold %s\n",
                    Verdict(tally, c.LockLongestNs <= kChangesLockNs,
                            "held " + Duration(c.LockLongestNs) + (c.LockWhere.empty() ? "" : " in " + c.LockWhere))
                        .c_str());
    }
    std::printf("\nMany instances, each on its own processing thread at real time, progress posts on, every 8th read "
                "stalling 30 ms:\nno read of the file by Process, the longest Process call at most %s\n",
                Duration(kManyLongestNs).c_str());
    if (Many().empty())
        std::printf("(none ran)\n");
    // Every name adds two marks, one for the reads and one for the longest call.
    for (const auto& [name, m] : Many()) {
        std::printf("%s (%d instances): longest %s; %llu sync reads\n", name.c_str(), m.Instances,
                    Duration(m.LongestNs).c_str(), static_cast<unsigned long long>(m.SyncReads));
        std::printf("  sync reads %s\n", Verdict(tally, m.SyncReads == 0,
                                                 std::to_string(m.SyncReads) + " blocks of all instances were read "
                                                                               "from the file by Process itself").c_str());
        std::printf("  longest Process %s\n",
                    Verdict(tally, m.LongestNs <= kManyLongestNs, "a call took " + Duration(m.LongestNs)).c_str());
    }
}

// One benchmark's row of a comparison: this run's rate joins `ours` (the earlier rounds of this
// build), whose median is set against the other build's; `judged` says whether the row has a target.
void PrintComparisonRow(Tally& tally, const std::string& name, std::map<std::string, std::vector<double>>& ours,
                        const std::map<std::string, std::vector<double>>& other, bool judged)
{
    // Added even when the other build has no such rate; the row is then dropped below. The pooled
    // values are already medians of their rounds, so this run joins as one median too and weighs
    // the same as any earlier round.
    if (Rate(Rates(), name) > 0)
        ours[name].push_back(Rate(Rates(), name));
    const double here = Rate(ours, name), there = Rate(other, name);
    if (here <= 0 || there <= 0)
        return;
    // Above 1 means this build is slower: 200 here against 250 there gives 1.25, within the limit
    // of 1.3.
    const double ratio = there / here;
    std::printf("%-28s %10.1f vs %10.1f  %6.2fx slower %8s\n", name.c_str(), here / 1e6, there / 1e6, ratio,
                judged ? tally.Mark(ratio <= kCompareTarget) : "");
}

// This run's Process rates against another build's; `poolFile`'s earlier rounds of this build join
// this run's median.
void PrintComparison(Tally& tally, const std::string& compareWithFile, const std::string& poolFile)
{
    const std::map<std::string, std::vector<double>> other = ReadRates(compareWithFile);
    std::map<std::string, std::vector<double>> ours = poolFile.empty() ? decltype(ours)() : ReadRates(poolFile);
    // Counts the lines of the first name in the pool and adds this run, so two pooled lines make
    // three rounds. This assumes that every earlier round wrote that name once; it affects only
    // the heading, not the medians.
    const size_t rounds = ours.empty() ? 1 : ours.begin()->second.size() + 1;
    if (rounds > 1)
        std::printf("\n%zu rounds of this build (medians of their medians) against %s (every Process case; at most "
                    "%.1fx slower)\n", rounds, compareWithFile.c_str(), kCompareTarget);
    else
        std::printf("\nThis run against %s (every Process case; at most %.1fx slower)\n", compareWithFile.c_str(),
                    kCompareTarget);
    if (other.empty())
        std::printf("no rates in that file\n");
    for (const std::string& c : CaseNames()) {
        // The 1-frame length is not part of the table lengths and is added for this comparison,
        // which is how the per-block cost gets judged where its own target is switched off.
        std::vector<int> blocks = BlockLengths();
        blocks.push_back(FrameBlock());
        for (int block : blocks) {
            PrintComparisonRow(tally, Name("Process", c, block), ours, other, true);
        }
    }
}

// This run's InMemory rates against another build's at 512 frames and more, as PrintComparison
// does for Process.
void PrintInMemoryComparison(Tally& tally, const std::string& compareWithFile, const std::string& poolFile)
{
    // Both files are read again because PrintComparison keeps its maps to itself, including the
    // rates it joined to the pool.
    const std::map<std::string, std::vector<double>> other = ReadRates(compareWithFile);
    std::map<std::string, std::vector<double>> ours = poolFile.empty() ? decltype(ours)() : ReadRates(poolFile);
    std::printf("\nInMemory against %s (at %d frames and more; at most %.1fx slower)\n", compareWithFile.c_str(),
                kInMemoryCompareFromBlock, kCompareTarget);
    for (const std::string& c : CaseNames()) {
        for (int block : BlockLengths()) {
            // Shorter blocks are printed for information, with no effect on the tally.
            PrintComparisonRow(tally, Name("InMemory", c, block), ours, other, block >= kInMemoryCompareFromBlock);
        }
    }
}

} // namespace

void RecordRate(const std::string& name, int64_t iterations, double framesPerSecond)
{
    // The highest iteration count seen for each name, kept between calls. A new name starts at 0,
    // so its first run is accepted.
    static std::map<std::string, int64_t> mostIterations;
    int64_t& most = mostIterations[name];
    if (iterations < most)
        return;
    // A longer run makes the earlier ones trial runs and discards them; an equal one is a
    // repetition and is added. Runs of 1, 100, 10000, 10000 and 10000 iterations leave three
    // rates.
    if (iterations > most) {
        most = iterations;
        Rates()[name].clear();
    }
    Rates()[name].push_back(framesPerSecond);
}

void RecordMeterAgreement(int block, double worstDb)
{
    // A new block length starts at 0.0, so the first difference recorded replaces it and later
    // ones can only raise it.
    double& worst = MeterAgreement()[block];
    worst = std::max(worst, worstDb);
}

void RecordPaced(const std::string& name, double medianNs, double longestNs, uint64_t syncReadsAfterFirst,
                 double stallMs)
{
    PacedFigures& paced = Paced()[name];
    // Must come before the push below, which ends the "first run" state. Taking the minimum on the
    // first run would compare with the initial 0.0 and keep it, leaving PrintPaced a limit of 0 ns
    // that real calls would miss.
    paced.StallMs = paced.MedianNs.empty() ? stallMs : std::min(paced.StallMs, stallMs);
    paced.MedianNs.push_back(medianNs);
    paced.LongestNs = std::max(paced.LongestNs, longestNs);
    paced.SyncReadsAfterFirst = std::max(paced.SyncReadsAfterFirst, syncReadsAfterFirst);
}

void RecordPacedChanges(const std::string& name, double medianNs, double longestNs, uint64_t syncReads,
                        double lockLongestNs, const std::string& lockWhere)
{
    ChangesFigures& c = Changes()[name];
    c.MedianNs.push_back(medianNs);
    c.LongestNs = std::max(c.LongestNs, longestNs);
    c.SyncReads = std::max(c.SyncReads, syncReads);
    // Accepting an equal value lets a first run with a hold of 0 still record its place; of two
    // equal holds the later one is named.
    if (lockLongestNs >= c.LockLongestNs) {
        c.LockLongestNs = lockLongestNs;
        c.LockWhere = lockWhere;
    }
}

void RecordManyStreams(const std::string& name, int instances, double longestNs, uint64_t syncReads)
{
    ManyFigures& m = Many()[name];
    // The count of the last run recorded, not a maximum, so repetitions under one name should use
    // the same number of instances.
    m.Instances = instances;
    m.LongestNs = std::max(m.LongestNs, longestNs);
    m.SyncReads = std::max(m.SyncReads, syncReads);
}

void MeasureMemory()
{
    // The same case is named in PrintMemory's heading, so a different file here needs a change
    // there.
    const BenchFile& file = FileFor("wav16x2");
    Memory() = MeasureInstance(file.Path, file.Type, file.Channels, kMemoryBlock);
}

void PrintSummary(const std::string& compareWithFile, const std::string& poolFile)
{
    // Starts from zero on each call, so the totals cover this printing only.
    Tally tally;
    std::printf("\nTargets, as ratios of this run (million frames per second; medians of repetitions)\n");
    PrintAgainstLibSndfile(tally);
    PrintAgainstBounds(tally);
    PrintInMemory(tally);
    PrintCpuCost(tally);
    PrintPerBlockCost(tally);
    PrintMeter(tally);
    PrintMemory(tally);
    PrintPaced(tally);
    PrintChanges(tally);
    // The pool serves only the comparisons, so poolFile has no effect when there is no file to
    // compare with.
    if (!compareWithFile.empty()) {
        PrintComparison(tally, compareWithFile, poolFile);
        PrintInMemoryComparison(tally, compareWithFile, poolFile);
    }
    // Misses are only printed; nothing is returned for a caller to act on.
    std::printf("\n%d targets met, %d missed\n", tally.Met, tally.Missed);
}

void WriteRates(const std::string& file)
{
    // Replaces the file's previous contents. To pool several rounds, their lines have to be
    // brought together in one file, which ReadRates accepts because it keeps every rate of a
    // repeated name.
    std::ofstream out(file);
    // Writes one median for each name, in the form ReadRates parses. The stream's default
    // precision keeps six significant digits, so 250123456 is written as 2.50123e+08.
    for (const auto& entry : Rates())
        out << entry.first << ' ' << Rate(Rates(), entry.first) << '\n';
}

} // namespace bench
