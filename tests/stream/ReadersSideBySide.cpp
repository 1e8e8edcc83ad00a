// Measures how many threads the module's readers want: 128 streams, each played at real time on
// a thread of its own (stereo, 16-bit, 48 kHz, blocks of 512 frames), on a disk where every 8th
// read stalls 30 ms; for each limit of reader threads, the reads the streams had to make of the
// file themselves (a block the read-ahead did not hold), and the longest block. Not a test: a
// program to run by hand, natively or under Wine.
//
//   stream_readers_side_by_side [seconds per limit] [limit ...]   (defaults: 8 s; 1 2 4 8)

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "platform/TestHooks.h"
#include "stream/FileType.h"
#include "stream/ReaderThread.h"
#include "stream/SampleStream.h"
#include "support/ScratchDir.h"
#include "support/WavBuilder.h"

namespace {

using namespace testsupport;
using Clock = std::chrono::steady_clock;

constexpr int kStreams = 128;
constexpr int kChannels = 2;
constexpr int kRate = 48000;
constexpr int32_t kBlockFrames = 512;
constexpr int kFileSeconds = 20; // longer than a run: no stream loops

struct Outcome {
    uint64_t SyncReads = 0;
    double LongestBlockMs = 0;
};

Outcome Run(const std::string& path, unsigned readers, double seconds)
{
    ReaderThread::SetMostReadersForTests(readers);
    // The threads of the limit before go with their rings: wait for them to end.
    while (ReaderThread::Shared().Serving())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    FileProbe probe;
    probe.Type = Integer16;
    probe.SampleBytes = 2;
    probe.DataStart = 0;
    probe.Channels = kChannels;
    std::vector<std::unique_ptr<SampleStream>> streams;
    for (int i = 0; i < kStreams; ++i) {
        streams.push_back(std::make_unique<SampleStream>());
        if (!streams.back()->Open(path.c_str(), probe, kBlockFrames)) {
            std::fprintf(stderr, "cannot open %s\n", path.c_str());
            std::exit(1);
        }
    }
    for (auto& stream : streams)
        stream->WaitForReadAheadForTests(20000);

    platform::testhooks::FileReadFaults stalls;
    stalls.StallEvery = 8;
    stalls.StallMs = 30;
    platform::testhooks::SetFileReadFaults(stalls);

    const auto period = std::chrono::nanoseconds(int64_t(1e9 * kBlockFrames / kRate));
    const int blocks = int(seconds * kRate / kBlockFrames);
    std::atomic<int64_t> longestNs{0};
    const auto start = Clock::now() + std::chrono::milliseconds(50);
    std::vector<std::thread> players;
    for (int i = 0; i < kStreams; ++i) {
        players.emplace_back([&, i] {
            SampleStream& stream = *streams[size_t(i)];
            // Spread over the period, as independent devices' callbacks are.
            auto next = start + period * i / kStreams;
            int64_t longest = 0;
            for (int b = 0; b < blocks; ++b) {
                std::this_thread::sleep_until(next);
                const auto before = Clock::now();
                bool metEnd = false;
                stream.ReadRawBlock(kBlockFrames, true, metEnd);
                longest = std::max<int64_t>(longest, (Clock::now() - before).count());
                next += period;
            }
            int64_t seen = longestNs.load();
            while (longest > seen && !longestNs.compare_exchange_weak(seen, longest)) {
            }
        });
    }
    for (std::thread& t : players)
        t.join();
    platform::testhooks::SetFileReadFaults({});

    Outcome outcome;
    for (auto& stream : streams)
        outcome.SyncReads += stream->SyncReads();
    outcome.LongestBlockMs = double(longestNs.load()) / 1e6;
    return outcome;
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 8.0;
    std::vector<unsigned> limits;
    for (int i = 2; i < argc; ++i)
        limits.push_back(unsigned(std::atoi(argv[i])));
    if (limits.empty())
        limits = {1, 2, 4, 8};

    ScratchDir dir;
    const std::string path = dir.File("stereo.i16");
    std::vector<int16_t> samples(size_t(kFileSeconds) * kRate * kChannels);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(i * 7);
    WriteBytes(path, Samples16(samples));

    std::printf("%d streams, %.1f s each, every 8th read stalling 30 ms\n", kStreams, seconds);
    std::printf("%8s %12s %16s\n", "readers", "sync_reads", "longest_block_ms");
    for (unsigned limit : limits) {
        const Outcome outcome = Run(path, limit, seconds);
        std::printf("%8u %12llu %16.2f\n", limit, static_cast<unsigned long long>(outcome.SyncReads),
                    outcome.LongestBlockMs);
        std::fflush(stdout);
    }
    ReaderThread::SetMostReadersForTests(0);
    return 0;
}
