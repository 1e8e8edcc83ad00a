#pragma once

// The part of the Google Benchmark interface that the block-loop benchmarks use, for targets
// where the library itself cannot be had (the win32 build). Same names, same flags
// (--benchmark_filter, --benchmark_min_time, --benchmark_repetitions) and the same console lines
// with items_per_second; every benchmark here uses manual time.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace benchmark {

enum TimeUnit { kNanosecond, kMicrosecond, kMillisecond, kSecond };

template <class T> inline void DoNotOptimize(T const& value) { asm volatile("" : : "r,m"(value) : "memory"); }
inline void ClobberMemory() { asm volatile("" : : : "memory"); }

class State {
public:
    explicit State(int64_t iterations) : Planned(iterations) {}

    // What `for (auto _ : state)` names; meant to go unused.
    struct __attribute__((unused)) Value {};
    struct Iterator {
        State* Owner;
        int64_t Left;
        bool operator!=(const Iterator&) const { return Left > 0 && !Owner->Skipped; }
        void operator++() { --Left; ++Owner->Done; }
        Value operator*() const { return Value(); }
    };
    Iterator begin() { return Iterator{this, Planned}; }
    Iterator end() { return Iterator{this, 0}; }

    void SetIterationTime(double seconds) { ManualSeconds += seconds; }
    // Named figures of the run, printed after its rate (the library's user counters).
    std::map<std::string, double> counters;
    void SetItemsProcessed(int64_t items) { Items = items; }
    int64_t iterations() const { return Done; }
    void SkipWithError(const char* message) { Skipped = true; Error = message; }

    int64_t Planned, Done = 0, Items = 0;
    double ManualSeconds = 0.0;
    bool Skipped = false;
    std::string Error;
};

namespace internal {

struct Benchmark {
    std::string Name;
    std::function<void(State&)> Run;
    Benchmark* UseManualTime() { ManualTime = true; return this; }
    Benchmark* Unit(TimeUnit unit) { DisplayUnit = unit; return this; }
    // Repetitions of this benchmark whatever --benchmark_repetitions says (0: as it says).
    Benchmark* Repetitions(int n) { OwnRepetitions = n; return this; }
    int OwnRepetitions = 0;
    // The name the filter is matched against and the report shows, the library's: the time
    // type follows the registered name.
    std::string FullName() const { return ManualTime ? Name + "/manual_time" : Name; }
    TimeUnit DisplayUnit = kNanosecond;
    bool ManualTime = false;
};

struct Options {
    std::string Filter = ".";
    double MinSeconds = 0.5;
    int Repetitions = 1;
    bool Interleave = false; // repetitions in rounds, each round in its own shuffled order
};

inline std::vector<std::unique_ptr<Benchmark>>& Registry()
{
    static std::vector<std::unique_ptr<Benchmark>> registry;
    return registry;
}
inline Options& Settings()
{
    static Options options;
    return options;
}

inline void Report(const Benchmark& b, const State& s)
{
    if (s.Skipped) {
        std::printf("%-44s ERROR OCCURRED: '%s'\n", b.FullName().c_str(), s.Error.c_str());
        return;
    }
    static const char* const units[] = {"ns", "us", "ms", "s"};
    static const double scale[] = {1e9, 1e6, 1e3, 1.0};
    const double perIteration = s.ManualSeconds / double(std::max<int64_t>(s.Done, 1)) * scale[b.DisplayUnit];
    const double rate = s.ManualSeconds > 0 ? double(s.Items) / s.ManualSeconds : 0.0;
    const char* prefix = "";
    double shown = rate;
    if (rate >= 1e9) { shown = rate / 1e9; prefix = "G"; }
    else if (rate >= 1e6) { shown = rate / 1e6; prefix = "M"; }
    else if (rate >= 1e3) { shown = rate / 1e3; prefix = "k"; }
    std::printf("%-44s %10.0f %s %10.0f %s %10lld items_per_second=%.5g%s/s", b.FullName().c_str(),
                perIteration, units[b.DisplayUnit], perIteration, units[b.DisplayUnit], (long long)s.Done, shown, prefix);
    for (const auto& counter : s.counters)
        std::printf(" %s=%.6g", counter.first.c_str(), counter.second);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace internal

template <class F, class... Args>
internal::Benchmark* RegisterBenchmark(const char* name, F&& fn, Args&&... args)
{
    auto b = std::make_unique<internal::Benchmark>();
    b->Name = name;
    b->Run = [fn, args...](State& state) { fn(state, args...); };
    internal::Registry().push_back(std::move(b));
    return internal::Registry().back().get();
}

inline void Initialize(int* argc, char** argv)
{
    internal::Options& o = internal::Settings();
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "--benchmark_filter=", 19) == 0) o.Filter = a + 19;
        else if (std::strncmp(a, "--benchmark_min_time=", 21) == 0) o.MinSeconds = std::atof(a + 21);
        else if (std::strncmp(a, "--benchmark_repetitions=", 24) == 0) o.Repetitions = std::max(1, std::atoi(a + 24));
        else if (std::strncmp(a, "--benchmark_enable_random_interleaving=", 39) == 0)
            o.Interleave = std::strcmp(a + 39, "true") == 0;
        else if (std::strncmp(a, "--benchmark_report_aggregates_only=", 35) == 0) {} // every repetition is shown
        else argv[kept++] = argv[i];
    }
    *argc = kept;
}

inline bool ReportUnrecognizedArguments(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        std::fprintf(stderr, "unrecognized command-line flag: %s\n", argv[i]);
    return argc > 1;
}

// Grows the iteration count, as the library does, until a run takes the minimum time; the count
// found by a benchmark's first repetition is kept by its others. Interleaved, the repetitions run
// in rounds, every round in a shuffled order, so that a slow spell of the machine spreads over
// all benchmarks instead of falling on one.
inline size_t RunSpecifiedBenchmarks()
{
    const internal::Options& o = internal::Settings();
    const std::regex filter(o.Filter);
    std::vector<internal::Benchmark*> chosen;
    for (const auto& b : internal::Registry())
        if (std::regex_search(b->FullName(), filter))
            chosen.push_back(b.get());
    std::vector<int64_t> iterations(chosen.size(), 1);
    auto runOnce = [&](size_t i) {
        for (;;) {
            State state(iterations[i]);
            chosen[i]->Run(state);
            if (state.Skipped || state.ManualSeconds >= o.MinSeconds || iterations[i] >= 1000000000) {
                internal::Report(*chosen[i], state);
                return;
            }
            const double grow = state.ManualSeconds > 0 ? o.MinSeconds * 1.4 / state.ManualSeconds : 10.0;
            iterations[i] = std::max(iterations[i] + 1, int64_t(double(iterations[i]) * std::min(grow, 10.0)));
        }
    };
    auto repetitionsOf = [&](size_t i) { return chosen[i]->OwnRepetitions > 0 ? chosen[i]->OwnRepetitions : o.Repetitions; };
    if (o.Interleave) {
        std::vector<size_t> order(chosen.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        uint32_t seed = 12345;
        int rounds = o.Repetitions;
        for (const internal::Benchmark* b : chosen)
            rounds = std::max(rounds, b->OwnRepetitions);
        for (int r = 0; r < rounds; ++r) {
            for (size_t i = order.size(); i > 1; --i) {
                seed = seed * 1664525u + 1013904223u;
                std::swap(order[i - 1], order[seed % i]);
            }
            for (size_t i : order)
                if (r < repetitionsOf(i))
                    runOnce(i);
        }
    } else {
        for (size_t i = 0; i < chosen.size(); ++i)
            for (int r = 0; r < repetitionsOf(i); ++r)
                runOnce(i);
    }
    return chosen.size();
}

inline void Shutdown() {}

} // namespace benchmark
