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

// Memory goal: the block buffer plus this much.
constexpr double kMemoryAllowanceBytes = 256 * 1024;
constexpr int kMemoryBlock = 4096;

std::map<std::string, std::vector<double>>& Rates()
{
    static std::map<std::string, std::vector<double>> rates;
    return rates;
}
std::map<int, double>& MeterAgreement()
{
    static std::map<int, double> agreement;
    return agreement;
}
InstanceMemory& Memory()
{
    static InstanceMemory memory;
    return memory;
}

// The median of a benchmark's runs; 0 when it did not run.
double Rate(const std::map<std::string, std::vector<double>>& rates, const std::string& name)
{
    auto found = rates.find(name);
    if (found == rates.end() || found->second.empty())
        return 0.0;
    std::vector<double> v = found->second;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// A rates file: "name rate" a line; a name on several lines (rounds) keeps every rate.
std::map<std::string, std::vector<double>> ReadRates(const std::string& file)
{
    std::map<std::string, std::vector<double>> rates;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        double rate = 0;
        if (fields >> name >> rate)
            rates[name].push_back(rate);
    }
    return rates;
}

struct Tally {
    int Met = 0, Missed = 0;
    const char* Mark(bool met)
    {
        (met ? Met : Missed) += 1;
        return met ? "met" : "MISSED";
    }
};

// Million frames per second, "-" for a benchmark that did not run.
std::string Figure(double rate)
{
    if (rate <= 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", rate / 1e6);
    return text;
}

std::string Name(const char* method, const std::string& c, int block)
{
    return std::string(method) + "/" + c + "/" + std::to_string(block);
}

} // namespace

void RecordRate(const std::string& name, int64_t iterations, double framesPerSecond)
{
    static std::map<std::string, int64_t> mostIterations;
    int64_t& most = mostIterations[name];
    if (iterations < most)
        return;
    if (iterations > most) {
        most = iterations;
        Rates()[name].clear();
    }
    Rates()[name].push_back(framesPerSecond);
}

void RecordMeterAgreement(int block, double worstDb)
{
    double& worst = MeterAgreement()[block];
    worst = std::max(worst, worstDb);
}

void MeasureMemory()
{
    const BenchFile& file = FileFor("wav16x2");
    Memory() = MeasureInstance(file.Path, file.Type, file.Channels, kMemoryBlock);
}

void PrintSummary(const std::string& compareWithFile, const std::string& poolFile)
{
    const auto& rates = Rates();
    Tally tally;
    std::printf("\nTargets, as ratios of this run (million frames per second; medians of repetitions)\n");

    std::printf("\nProcess against libsndfile (at least 5x at 64 frames, 2.5x at 512 and 4096) and the bound "
                "(at most 2.5x slower at 512 and 4096)\n");
    std::printf("%-12s %6s %10s %10s %10s %12s %8s %12s %8s\n", "case", "block", "Process", "libsndfile", "bound",
                "x libsndfile", "", "bound/Proc", "");
    for (const std::string& c : CaseNames()) {
        for (int block : BlockLengths()) {
            const double process = Rate(rates, Name("Process", c, block));
            if (process <= 0)
                continue;
            const double library = Rate(rates, Name("LibSndfile", c, block));
            const double bound = Rate(rates, Name("Bound", c, block));
            std::printf("%-12s %6d %10.1f %10s %10s", c.c_str(), block, process / 1e6, Figure(library).c_str(),
                        Figure(bound).c_str());
            if (library > 0) {
                const double wanted = block <= 64 ? 5.0 : 2.5;
                const double ratio = process / library;
                std::printf(" %12.2f %8s", ratio, tally.Mark(ratio >= wanted));
            } else {
                std::printf(" %12s %8s", "-", "");
            }
            if (bound > 0) {
                const double ratio = bound / process;
                if (block >= 512)
                    std::printf(" %12.2f %8s", ratio, tally.Mark(ratio <= 2.5));
                else
                    std::printf(" %12.2f %8s", ratio, "");
            }
            std::printf("\n");
        }
    }
    if (!HaveLibSndfile())
        std::printf("(libsndfile is not built for this target: no comparison with it here)\n");

    std::printf("\nPer-block cost that does not depend on the block length, %d-frame blocks (Process at most "
                "100 ns):\nthrough the reference host, the host's own loop (blocks with the control byte clear), "
                "and Process alone (the difference)\n", FrameBlock());
    for (const std::string& c : CaseNames()) {
        const double rate = Rate(rates, Name("Process", c, FrameBlock()));
        if (rate <= 0)
            continue;
        const double hosted = 1e9 / rate * FrameBlock();
        const double loopRate = Rate(rates, Name("HostLoop", c, FrameBlock()));
        if (loopRate <= 0) {
            std::printf("%-12s %8.1f ns per block through the host\n", c.c_str(), hosted);
            continue;
        }
        const double loop = 1e9 / loopRate * FrameBlock();
        std::printf("%-12s %8.1f ns through the host, %6.1f ns the host's loop, %6.1f ns Process %8s\n", c.c_str(),
                    hosted, loop, hosted - loop, tally.Mark(hosted - loop < 100.0));
    }

    std::printf("\nMetering step on eight Play Buffer pins against a plain single-sum loop (at least 3x faster; "
                "levels within 1e-9 dB)\n");
    for (int block : BlockLengths()) {
        const double meter = Rate(rates, "Meter/8ch/" + std::to_string(block));
        const double plain = Rate(rates, "MeterPlain/8ch/" + std::to_string(block));
        if (meter <= 0 || plain <= 0)
            continue;
        const double ratio = meter / plain;
        const auto agreement = MeterAgreement().find(block);
        std::printf("block %5d %10.1f vs %10.1f  %6.2fx %8s", block, meter / 1e6, plain / 1e6, ratio,
                    tally.Mark(ratio >= 3.0));
        if (agreement != MeterAgreement().end())
            std::printf("   levels differ by at most %.3g dB %s", agreement->second,
                        tally.Mark(agreement->second <= 1e-9));
        std::printf("\n");
    }

    const InstanceMemory& memory = Memory();
    std::printf("\nMemory of one instance with an open stream (wav16x2, %d-frame blocks; at most the block buffer "
                "+ 256 KiB)\n", kMemoryBlock);
    if (!memory.Ok) {
        std::printf("not measured: %s\n", memory.Problem.c_str());
    } else {
        const double beyond = double(memory.NewBytes - memory.BlockBufferBytes);
        const double stream = double(memory.NewBytes - memory.LoadNewBytes);
        std::printf("loading the effect (effect object, dialog and its windows): %.1f KiB\n",
                    memory.LoadNewBytes / 1024.0);
        std::printf("opening the stream: %.1f KiB = block buffer %.1f KiB + %.1f KiB\n", stream / 1024.0,
                    memory.BlockBufferBytes / 1024.0, (stream - double(memory.BlockBufferBytes)) / 1024.0);
        std::printf("operator new: %.1f KiB = block buffer %.1f KiB + %.1f KiB %8s\n", memory.NewBytes / 1024.0,
                    memory.BlockBufferBytes / 1024.0, beyond / 1024.0, tally.Mark(beyond <= kMemoryAllowanceBytes));
        if (memory.HeapBytes >= 0) {
            const double heapBeyond = double(memory.HeapBytes - memory.BlockBufferBytes);
            std::printf("whole C heap: %.1f KiB = block buffer %.1f KiB + %.1f KiB %8s\n", memory.HeapBytes / 1024.0,
                        memory.BlockBufferBytes / 1024.0, heapBeyond / 1024.0,
                        tally.Mark(heapBeyond <= kMemoryAllowanceBytes));
        }
    }

    if (!compareWithFile.empty()) {
        const std::map<std::string, std::vector<double>> other = ReadRates(compareWithFile);
        // Earlier rounds of this build, each a median, join this run's median.
        std::map<std::string, std::vector<double>> ours = poolFile.empty() ? decltype(ours)() : ReadRates(poolFile);
        const size_t rounds = ours.empty() ? 1 : ours.begin()->second.size() + 1;
        if (rounds > 1)
            std::printf("\n%zu rounds of this build (medians of their medians) against %s (Process; at most 1.5x "
                        "slower)\n", rounds, compareWithFile.c_str());
        else
            std::printf("\nThis run against %s (Process; at most 1.5x slower)\n", compareWithFile.c_str());
        if (other.empty())
            std::printf("no rates in that file\n");
        for (const std::string& c : CaseNames()) {
            std::vector<int> blocks = BlockLengths();
            blocks.push_back(FrameBlock());
            for (int block : blocks) {
                const std::string name = Name("Process", c, block);
                if (Rate(rates, name) > 0)
                    ours[name].push_back(Rate(rates, name));
                const double here = Rate(ours, name), there = Rate(other, name);
                if (here <= 0 || there <= 0)
                    continue;
                const double ratio = there / here;
                std::printf("%-28s %10.1f vs %10.1f  %6.2fx slower %8s\n", name.c_str(), here / 1e6, there / 1e6,
                            ratio, tally.Mark(ratio <= 1.5));
            }
        }
    }

    std::printf("\n%d targets met, %d missed\n", tally.Met, tally.Missed);
}

void WriteRates(const std::string& file)
{
    std::ofstream out(file);
    for (const auto& entry : Rates())
        out << entry.first << ' ' << Rate(Rates(), entry.first) << '\n';
}

} // namespace bench
