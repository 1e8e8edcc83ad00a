// The block loop, in frames per second: Process as the reference host drives it, against
// libsndfile decoding the same blocks of the same file into per-channel buffers of the same
// type, against the bound of reading each block's bytes through the same stdio buffer and
// copying the pins' bytes, and against the in-memory bound of the copy alone. The same Process
// and the same bound again in frames per CPU second of the whole process: what a block costs the
// machine, whichever of the process's threads do the work. Then the metering step on eight Play
// Buffer pins, against a plain loop. Every method's output is checked once against the others
// before it is timed, and the run ends with the ratios the targets are stated in (Summary.cpp).
//
// libsndfile is there natively only (TESSARON_BENCH_SNDFILE); the win32 build runs the rest.

#if TESSARON_BENCH_SNDFILE
#include <sndfile.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchFiles.h"
#include "ChangesBench.h"
#include "ConvertBench.h"
#include "CpuClock.h"
#include "ReferenceHost.h"
#include "Summary.h"
#include "host/PlugIn.h"
#include "platform/TestHooks.h"
#include "stream/StreamBuffer.h"
#include "support/InProcessModule.h"

namespace bench {
namespace {

struct Case {
    const char* Name;
    const char* File;
    uint32_t Flags;
    int Width; // bytes of one pin element
};

const Case kCases[] = {
    {"wav16x2_f64", "wav16x2", PIN_PLAY_BUFFER, 8},
    {"f32x2_f64", "f32x2", PIN_PLAY_BUFFER, 8},
    {"i16x8_f32", "i16x8", PIN_VECTOR | PIN_FLOAT32, 4},
    {"wav16x2_i16", "wav16x2", PIN_VECTOR | PIN_INT16, 2},
};
const int kBlocks[] = {64, 512, 4096};
// One frame per block: what Process costs whatever the block length (host calls, the tick, the
// progress test).
constexpr int kFrameBlock = 1;

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

// What a benchmark's iterations are timed by. Wall: how long the blocks take, what a host waiting
// for them sees. ProcessCpu: the CPU time of the whole process, what the blocks cost the machine,
// the processing thread's time and that of any thread the stream works on besides it. Other
// threads of the process count too: the reference host's user-interface thread, idle but for
// pumping the dialog's messages once a millisecond while blocks run.
enum class Timing { Wall, ProcessCpu };

// Seconds on the timing's clock, from an origin of its own. Any thread.
double Now(Timing timing)
{
    if (timing == Timing::ProcessCpu)
        return ProcessCpuSeconds();
    static const Clock::time_point origin = Clock::now();
    return std::chrono::duration<double>(Clock::now() - origin).count();
}

// Blocks per timed run: two passes through the file, whatever the block length (at most a
// quarter million blocks, so that a run of 1-frame blocks stays short).
int BlocksPerRun(int block) { return std::min(1 << 18, std::max(32, 2 * kBenchFrames / block)); }

// Blocks per timed run under `timing`: BlocksPerRun, or more where the CPU clock moves in coarse
// steps (10 ms under Wine), so that a run spans at least 50 of them and its reading is off by at
// most 2%. `wallSeconds(blocks)` runs that many blocks untimed and says how long they took.
int TimedBlocks(Timing timing, int block, const std::function<double(int blocks)>& wallSeconds)
{
    const int blocks = BlocksPerRun(block);
    if (timing == Timing::Wall)
        return blocks;
    const double wanted = 50.0 * ProcessCpuStep();
    const double seconds = wallSeconds(blocks);
    if (seconds <= 0.0 || seconds >= wanted)
        return blocks;
    return int(std::min(double(1 << 26), std::ceil(double(blocks) * wanted / seconds)));
}

// ---- The methods, each delivering one block into per-channel buffers ----

// Buffers of one method, from one allocation: each starts on its own page at its own offset
// within the page, so that no two are equal modulo 4 KiB. (Copies between buffers that are
// nearly equal modulo 4 KiB run several times slower; a reference method must not be slowed
// by where the allocator happened to put its buffers.)
class Arena {
public:
    uint8_t* Take(size_t bytes)
    {
        constexpr size_t kPage = 4096, kStagger = 320;
        const size_t offset = (Parts.size() * kStagger) % kPage;
        Parts.emplace_back(bytes + kPage * 2);
        uint8_t* base = Parts.back().data();
        uint8_t* page = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(base) + kPage - 1) & ~uintptr_t(kPage - 1));
        return page + offset;
    }

private:
    std::vector<std::vector<uint8_t>> Parts;
};

// Per-channel output buffers of one element type.
struct Outputs {
    Outputs(Arena& arena, int channels, int frames, int width) : Width(width), Frames(frames)
    {
        for (int k = 0; k < channels; ++k) {
            Pins.push_back(arena.Take(size_t(frames) * size_t(width)));
            std::memset(Pins.back(), 0, size_t(frames) * size_t(width));
        }
    }
    double Value(int k, int j) const
    {
        const uint8_t* p = Pins[size_t(k)] + size_t(j) * size_t(Width);
        if (Width == 8) { double v; std::memcpy(&v, p, 8); return v; }
        if (Width == 4) { float v; std::memcpy(&v, p, 4); return v; }
        int16_t v; std::memcpy(&v, p, 2); return v;
    }
    int Width, Frames;
    std::vector<uint8_t*> Pins;
};

#if TESSARON_BENCH_SNDFILE
class SndfileReader {
public:
    SndfileReader(const BenchFile& file, const Case& c, int block)
        : Channels(file.Channels), Block(block), Width(c.Width), Out(Buffers, file.Channels, block, c.Width)
    {
        Interleaved = Buffers.Take(size_t(block) * size_t(Channels) * size_t(Width));
        SF_INFO info{};
        if (file.Type != Wave16) {
            info.format = SF_FORMAT_RAW | (file.Type == Float32 ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16) | SF_ENDIAN_LITTLE;
            info.channels = file.Channels;
            info.samplerate = 48000;
        }
        File = sf_open(file.Path.c_str(), SFM_READ, &info);
        if (File) {
            // The samples' own values, as the plug-in delivers them.
            sf_command(File, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
            sf_command(File, SFC_SET_NORM_FLOAT, nullptr, SF_FALSE);
        }
    }
    ~SndfileReader() { if (File) sf_close(File); }
    bool Ok() const { return File != nullptr; }

    // One block; at the end of the file it starts again and completes the block.
    void ReadBlock()
    {
        sf_count_t done = 0;
        while (done < Block) {
            const sf_count_t got = Read(done, Block - done);
            done += got;
            if (done < Block)
                sf_seek(File, 0, SEEK_SET);
        }
        Deinterleave();
    }

    Outputs& Result() { return Out; }

private:
    sf_count_t Read(sf_count_t at, sf_count_t frames)
    {
        uint8_t* p = Interleaved + size_t(at) * size_t(Channels) * size_t(Width);
        if (Width == 8) return sf_readf_double(File, reinterpret_cast<double*>(p), frames);
        if (Width == 4) return sf_readf_float(File, reinterpret_cast<float*>(p), frames);
        return sf_readf_short(File, reinterpret_cast<short*>(p), frames);
    }
    template <typename T> void DeinterleaveAs()
    {
        const T* in = reinterpret_cast<const T*>(Interleaved);
        for (int k = 0; k < Channels; ++k) {
            T* out = reinterpret_cast<T*>(Out.Pins[size_t(k)]);
            for (int j = 0; j < Block; ++j)
                out[j] = in[size_t(j) * size_t(Channels) + size_t(k)];
        }
    }
    void Deinterleave()
    {
        if (Width == 8) DeinterleaveAs<double>();
        else if (Width == 4) DeinterleaveAs<float>();
        else DeinterleaveAs<short>();
    }

    SNDFILE* File = nullptr;
    int Channels, Block, Width;
    Arena Buffers;
    Outputs Out;
    uint8_t* Interleaved = nullptr;
};

#endif

// What no reader can beat: the block's bytes through the same stdio buffer, the pins' bytes copied.
class BoundReader {
public:
    BoundReader(const BenchFile& file, const Case& c, int block)
        : DataOffset(file.DataOffset), BlockBytes(size_t(block) * size_t(file.Channels) * size_t(file.SampleBytes)),
          PinBytes(size_t(block) * size_t(c.Width)), Out(Buffers, file.Channels, block, c.Width)
    {
        Buffer = reinterpret_cast<char*>(Buffers.Take(kStreamBufferBytes));
        Block = Buffers.Take(BlockBytes);
        Source = Buffers.Take(PinBytes * size_t(file.Channels));
        std::memset(Source, 0x3C, PinBytes * size_t(file.Channels));
        File = std::fopen(file.Path.c_str(), "rb");
        if (File) {
            std::setvbuf(File, Buffer, _IOFBF, kStreamBufferBytes);
            std::fseek(File, DataOffset, SEEK_SET);
        }
    }
    ~BoundReader() { if (File) std::fclose(File); }
    bool Ok() const { return File != nullptr; }

    void ReadBlock()
    {
        const size_t got = std::fread(Block, 1, BlockBytes, File);
        if (got < BlockBytes) {
            std::fseek(File, DataOffset, SEEK_SET);
            std::fread(Block + got, 1, BlockBytes - got, File);
        }
        for (size_t k = 0; k < Out.Pins.size(); ++k)
            std::memcpy(Out.Pins[k], Source + k * PinBytes, PinBytes);
    }
    const uint8_t* BlockBytesRead() const { return Block; }

private:
    std::FILE* File = nullptr;
    long DataOffset;
    size_t BlockBytes, PinBytes;
    Arena Buffers;
    Outputs Out;
    char* Buffer = nullptr;
    uint8_t* Block = nullptr;
    uint8_t* Source = nullptr;
};

// The in-memory bound: the pins' bytes of one block copied from buffers already in memory, as if
// reading and converting the block cost nothing.
class MemBoundReader {
public:
    MemBoundReader(const BenchFile& file, const Case& c, int block)
        : PinBytes(size_t(block) * size_t(c.Width)), Out(Buffers, file.Channels, block, c.Width)
    {
        for (int k = 0; k < file.Channels; ++k) {
            Sources.push_back(Buffers.Take(PinBytes));
            std::memset(Sources.back(), 0x3C, PinBytes);
        }
    }

    void ReadBlock()
    {
        for (size_t k = 0; k < Out.Pins.size(); ++k)
            std::memcpy(Out.Pins[k], Sources[k], PinBytes);
    }

private:
    size_t PinBytes;
    Arena Buffers;
    Outputs Out;
    std::vector<uint8_t*> Sources;
};

// The plug-in, in-process, hosted by the reference host with its pins in the case's format.
struct HostedStream {
    HostedStream(const BenchFile& file, const Case& c, int block)
    {
        Module = InProcessModule();
        refhost::Settings settings;
        settings.BlockLength = block;
        settings.TraceProcessCallbacks = false;
        Host = refhost::Instance::Create(*Module, settings);
        if (!Host)
            return;
        PinFormat channel{};
        channel.Flags = c.Flags;
        channel.Length = channel.Count = block;
        PinFormat status{};
        status.Flags = STATUS_PIN_FLAGS;
        status.Length = status.Count = 1;
        std::vector<PinFormat> pins(size_t(file.Channels), channel);
        pins.push_back(status);
        Host->SetPins(pins);
        PlugIn& plug = AsPlugIn(*Host);
        std::snprintf(plug.FilePath, sizeof plug.FilePath, "%s", file.Path.c_str());
        plug.SelType = file.Type;
        plug.SelChannels = file.Channels;
        plug.Loop = 1;
        Host->Start();
    }
    ~HostedStream()
    {
        if (Host) {
            Host->Stop();
            Host->Unload();
        }
    }
    bool Ok() const { return Host && AsPlugIn(*Host).Streaming; }

    std::unique_ptr<refhost::Module> Module;
    std::unique_ptr<refhost::Instance> Host;
};

// A hosted pin's elements as values.
std::vector<double> PinValues(refhost::Instance& host, int k, int width)
{
    if (width == 8)
        return host.PinSamples<double>(k);
    std::vector<double> values;
    if (width == 4)
        for (float f : host.PinSamples<float>(k))
            values.push_back(f);
    else
        for (int16_t s : host.PinSamples<int16_t>(k))
            values.push_back(s);
    return values;
}

// The first two blocks of every method, element by element: the plug-in's pins, libsndfile's
// buffers and the bytes the bound read, decoded here.
bool OutputsAgree(const BenchFile& file, const Case& c, int block, std::string& problem)
{
    HostedStream hosted(file, c, block);
#if TESSARON_BENCH_SNDFILE
    SndfileReader sndfile(file, c, block);
    const bool sndfileOk = sndfile.Ok();
#else
    const bool sndfileOk = true;
#endif
    BoundReader bound(file, c, block);
    if (!hosted.Ok() || !sndfileOk || !bound.Ok()) {
        problem = "a method could not open " + file.Path;
        return false;
    }
    for (int b = 0; b < 2; ++b) {
        hosted.Host->ProcessBlocks(1);
#if TESSARON_BENCH_SNDFILE
        sndfile.ReadBlock();
#endif
        bound.ReadBlock();
        const uint8_t* raw = bound.BlockBytesRead();
        for (int k = 0; k < file.Channels; ++k) {
            const std::vector<double> plugIn = PinValues(*hosted.Host, k, c.Width);
            for (int j = 0; j < block; ++j) {
                const size_t at = (size_t(j) * size_t(file.Channels) + size_t(k)) * size_t(file.SampleBytes);
                double inFile;
                if (file.Type == Float32) {
                    float f;
                    std::memcpy(&f, &raw[at], 4);
                    inFile = f;
                } else {
                    int16_t s;
                    std::memcpy(&s, &raw[at], 2);
                    inFile = s;
                }
#if TESSARON_BENCH_SNDFILE
                const double library = sndfile.Result().Value(k, j);
#else
                const double library = inFile;
#endif
                if (plugIn[size_t(j)] != library || library != inFile) {
                    problem = "block " + std::to_string(b) + " pin " + std::to_string(k) + " element " +
                              std::to_string(j) + ": plug-in " + std::to_string(plugIn[size_t(j)]) + ", libsndfile " +
                              std::to_string(library) + ", file " + std::to_string(inFile);
                    return false;
                }
            }
        }
    }
    return true;
}

// Frames per second of one timed benchmark run, for the summary.
void Record(benchmark::State& state, const std::string& name, double seconds, int64_t frames)
{
    state.SetItemsProcessed(frames);
    if (seconds > 0)
        RecordRate(name, state.iterations(), double(frames) / seconds);
}

// Runs `blocks` blocks through the reference host and times them from the end of the first block
// to the end of the last, on the processing thread: the host's loop and the plug-in's blocks,
// without starting and joining the thread. Returns the seconds on the timing's clock.
double HostedSpan(HostedStream& hosted, int blocks, refhost::ProcessOptions options, Timing timing)
{
    // The host checks the pins after the last block of a run, not after every one: the checks are
    // the reference host's own, not a cost of the plug-in's (OutputsAgree has checked the pins
    // block by block before).
    options.CheckEveryBlock = false;
    double first = 0.0, last = 0.0;
    options.AfterBlock = [&](int n) {
        if (n == 1) first = Now(timing);
        if (n == blocks) last = Now(timing);
        return true;
    };
    hosted.Host->ProcessBlocks(blocks, options);
    return last - first;
}

// One HostedSpan per iteration, the iteration's time; returns the seconds of all iterations.
double TimeHostedBlocks(benchmark::State& state, HostedStream& hosted, int blocks,
                        const refhost::ProcessOptions& options, Timing timing)
{
    double total = 0.0;
    for (auto _ : state) {
        const double seconds = HostedSpan(hosted, blocks, options, timing);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    return total;
}

// The host's own loop around a block: the same run with the control byte clear, so that every
// Process returns at its first test. Subtracted from a 1-frame run it leaves Process's own cost.
void HostLoopBench(benchmark::State& state, Case c, int block, std::string name)
{
    const BenchFile& file = FileFor(c.File);
    HostedStream hosted(file, c, block);
    if (!hosted.Ok()) {
        state.SkipWithError(("cannot open " + file.Path).c_str());
        return;
    }
    const int blocks = BlocksPerRun(block);
    refhost::ProcessOptions options;
    options.Control = uint8_t(0);
    const double total = TimeHostedBlocks(state, hosted, blocks, options, Timing::Wall);
    Record(state, name, total, state.iterations() * int64_t(blocks - 1) * block);
}

// A method whose output differs from the others is not timed: the benchmark is skipped, saying why.
bool OutputsAgreeOrSkip(benchmark::State& state, const BenchFile& file, const Case& c, int block)
{
    std::string problem;
    if (OutputsAgree(file, c, block, problem))
        return true;
    state.SkipWithError(problem.c_str());
    return false;
}

// Process through the reference host: in wall time, how long a block takes; in the process's CPU
// time, what it costs (CpuCost).
void ProcessBench(benchmark::State& state, Case c, int block, Timing timing, std::string name)
{
    const BenchFile& file = FileFor(c.File);
    if (!OutputsAgreeOrSkip(state, file, c, block))
        return;
    HostedStream hosted(file, c, block);
    const refhost::ProcessOptions options;
    const int blocks = TimedBlocks(timing, block, [&](int n) { return HostedSpan(hosted, n, options, Timing::Wall); });
    const double total = TimeHostedBlocks(state, hosted, blocks, options, timing);
    Record(state, name, total, state.iterations() * int64_t(blocks - 1) * block);
    if (!hosted.Host->Violations().empty())
        state.SkipWithError(hosted.Host->Violations().front().c_str());
}

// Process while every block comes from the read-ahead's memory, as it does for a host playing in
// real time while the disk keeps up: a looping file whose whole data the read-ahead holds from the
// opening on (HeldFileFor), so that no block waits for the reader or reads the file itself. The
// blocks that read the file anyway are counted (`sync_reads`); a run with any is not this path and
// ends with that reason.
void InMemoryBench(benchmark::State& state, Case c, int block, std::string name)
{
    const BenchFile& file = HeldFileFor(c.File);
    if (!OutputsAgreeOrSkip(state, file, c, block))
        return;
    HostedStream hosted(file, c, block);
    if (!hosted.Ok()) {
        state.SkipWithError(("cannot open " + file.Path).c_str());
        return;
    }
    const SampleStream& stream = AsPlugIn(*hosted.Host).Stream;
    const refhost::ProcessOptions options;
    // One untimed pass: the data, the block buffer and the pins are in the caches, as they are in a
    // stream that has been playing.
    HostedSpan(hosted, BlocksPerRun(block), options, Timing::Wall);
    const uint32_t syncBefore = stream.BlockReadsFromFile();
    const int blocks = BlocksPerRun(block);
    const double total = TimeHostedBlocks(state, hosted, blocks, options, Timing::Wall);
    const uint32_t syncReads = stream.BlockReadsFromFile() - syncBefore;
    state.counters["sync_reads"] = double(syncReads);
    if (syncReads > 0) {
        state.SkipWithError((std::to_string(syncReads) + " blocks read the file instead of memory").c_str());
        return;
    }
    Record(state, name, total, state.iterations() * int64_t(blocks - 1) * block);
    if (!hosted.Host->Violations().empty())
        state.SkipWithError(hosted.Host->Violations().front().c_str());
}

// A reference method on the benchmark's own thread: in wall time, or in the process's CPU time
// (BoundCpu: the bound is single-threaded, so this is its thread's time, to set against CpuCost).
template <typename Reader>
void ReaderBench(benchmark::State& state, Case c, int block, Timing timing, std::string name)
{
    const BenchFile& file = FileFor(c.File);
    if (!OutputsAgreeOrSkip(state, file, c, block))
        return;
    Reader reader(file, c, block);
    auto span = [&](int blocks, Timing clock) {
        const double start = Now(clock);
        for (int b = 0; b < blocks; ++b) {
            reader.ReadBlock();
            benchmark::ClobberMemory();
        }
        return Now(clock) - start;
    };
    const int blocks = TimedBlocks(timing, block, [&](int n) { return span(n, Timing::Wall); });
    double total = 0.0;
    for (auto _ : state) {
        const double seconds = span(blocks, timing);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    Record(state, name, total, state.iterations() * int64_t(blocks) * block);
}

// ---- Metering ----

struct MeterPins {
    explicit MeterPins(int block)
    {
        for (int k = 0; k < 8; ++k) {
            Buffers.emplace_back(size_t(block));
            for (int j = 0; j < block; ++j)
                Buffers.back()[size_t(j)] = double((j * 37 + k * 11) % 2001 - 1000);
            PinFormat pin{};
            pin.Flags = PIN_PLAY_BUFFER;
            pin.Length = pin.Count = block;
            pin.Buffer = Buffers.back().data();
            Records.push_back(pin);
        }
        for (PinFormat& r : Records)
            Outputs.push_back(&r);
    }
    std::vector<std::vector<double>> Buffers;
    std::vector<PinFormat> Records;
    std::vector<PinFormat*> Outputs;
};

// The metering step written plainly, one running sum per pin.
void PlainMeter(MeterPins& pins, int block, double gain, double levelRef, double* levels)
{
    for (int k = 0; k < 8; ++k) {
        double* buffer = static_cast<double*>(pins.Outputs[size_t(k)]->Buffer);
        double sum = 0.0;
        for (int j = 0; j < block; ++j) {
            const double v = gain * buffer[j];
            buffer[j] = v;
            sum += v * v;
        }
        levels[k] = 20.0 * std::log10(std::sqrt(sum / block)) - levelRef;
    }
}

// Steps per timed batch: a batch is long enough for the clock not to count.
int MeterSteps(int block) { return std::max(8, 32768 / block); }

// The levels of the plug-in's step and of the plain loop, on the benchmark's blocks.
bool MeterAgrees(int block, double& worst)
{
    auto module = InProcessModule();
    refhost::Settings settings;
    settings.BlockLength = block;
    auto host = refhost::Instance::Create(*module, settings);
    PlugIn& plug = AsPlugIn(*host);
    MeterPins ours(block), plain(block);
    double levels[8] = {};
    plug.SetMeterOn(1);
    plug.SetGain(1.0);
    plug.MeterBlock(ours.Outputs.data(), 8, block, false);
    PlainMeter(plain, block, 1.0, kLevelRef16, levels);
    worst = 0.0;
    for (int k = 0; k < 8; ++k)
        worst = std::max(worst, std::fabs(plug.Levels[k] - levels[k]));
    host->Unload();
    return worst <= 1e-9;
}

void MeterBench(benchmark::State& state, int block, std::string name)
{
    double worst = 0.0;
    const bool agrees = MeterAgrees(block, worst);
    RecordMeterAgreement(block, worst);
    if (!agrees) {
        state.SkipWithError(("levels differ from the plain loop by " + std::to_string(worst) + " dB").c_str());
        return;
    }
    auto module = InProcessModule();
    refhost::Settings settings;
    settings.BlockLength = block;
    auto host = refhost::Instance::Create(*module, settings);
    PlugIn& plug = AsPlugIn(*host);
    MeterPins pins(block);
    plug.SetMeterOn(1);
    plug.SetGain(1.0); // the samples stay what they are from block to block
    const int steps = MeterSteps(block);
    double total = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < steps; ++i) {
            plug.MeterBlock(pins.Outputs.data(), 8, block, false);
            benchmark::ClobberMemory();
        }
        const double seconds = Seconds(start, Clock::now());
        state.SetIterationTime(seconds);
        total += seconds;
    }
    Record(state, name, total, state.iterations() * int64_t(steps) * block);
    benchmark::DoNotOptimize(plug.Levels[7]);
    host->Unload();
}

void MeterPlainBench(benchmark::State& state, int block, std::string name)
{
    MeterPins pins(block);
    double levels[8] = {};
    const int steps = MeterSteps(block);
    double total = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < steps; ++i) {
            PlainMeter(pins, block, 1.0, kLevelRef16, levels);
            benchmark::ClobberMemory();
        }
        const double seconds = Seconds(start, Clock::now());
        state.SetIterationTime(seconds);
        total += seconds;
    }
    Record(state, name, total, state.iterations() * int64_t(steps) * block);
    benchmark::DoNotOptimize(levels[7]);
}

// ---- Blocks at a host's pace ----

// 64-frame blocks at eight times the real-time rate of a 48 kHz stream for two seconds, with
// every 8th read of the file stalling for 30 ms: each Process call is timed on its own, as a
// real-time host's deadline sees it, and the reads of the file Process made itself are counted.
constexpr double kPacedFramesPerSecond = 8.0 * 48000.0;
constexpr double kPacedSeconds = 2.0;
constexpr uint32_t kPacedStallEvery = 8;
constexpr uint32_t kPacedStallMs = 30;

void PacedBench(benchmark::State& state, Case c, int block, std::string name)
{
    const BenchFile& file = FileFor(c.File);
    if (!OutputsAgreeOrSkip(state, file, c, block))
        return;
    HostedStream hosted(file, c, block);
    const SampleStream& stream = AsPlugIn(*hosted.Host).Stream;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(block) / kPacedFramesPerSecond));
    const int blocks = int(kPacedSeconds * kPacedFramesPerSecond / block);
    std::vector<double> calls;
    calls.reserve(size_t(blocks));
    uint32_t syncReads = 0;
    double total = 0.0;
    for (auto _ : state) {
        calls.clear();
        platform::testhooks::FileReadFaults faults;
        faults.StallEvery = kPacedStallEvery;
        faults.StallMs = kPacedStallMs;
        platform::testhooks::SetFileReadFaults(faults);
        uint32_t syncAtFirst = 0;
        Clock::time_point from, began;
        refhost::ProcessOptions options;
        options.CheckEveryBlock = false;
        // Processing thread: the time from the end of one pacing wait to the end of the block
        // is that block's call (and the host's lock around it).
        options.AfterBlock = [&](int n) {
            const Clock::time_point ended = Clock::now();
            if (n == 1) {
                from = ended;
                syncAtFirst = stream.SyncReads();
            } else {
                calls.push_back(std::chrono::duration<double, std::nano>(ended - began).count());
            }
            const Clock::time_point due = from + period * n;
            while (Clock::now() < due) {
            }
            began = Clock::now();
            return true;
        };
        hosted.Host->ProcessBlocks(blocks, options);
        platform::testhooks::SetFileReadFaults({});
        syncReads = stream.SyncReads() - syncAtFirst;
        const double seconds = std::chrono::duration<double>(began - from).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    if (calls.empty())
        return;
    std::sort(calls.begin(), calls.end());
    const double median = calls[calls.size() / 2], longest = calls.back();
    state.counters["median_ns"] = median;
    state.counters["longest_ns"] = longest;
    state.counters["sync_reads"] = double(syncReads);
    Record(state, name, total, state.iterations() * int64_t(blocks - 1) * block);
    RecordPaced(name, median, longest, syncReads, double(kPacedStallMs));
}

template <class F, class... Args>
void Add(const std::string& name, F fn, Args... args)
{
    benchmark::RegisterBenchmark(name.c_str(), fn, args..., name)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

void Register()
{
    for (const Case& c : kCases) {
        for (int block : kBlocks) {
            const std::string suffix = std::string(c.Name) + "/" + std::to_string(block);
            Add("Process/" + suffix, ProcessBench, c, block, Timing::Wall);
            Add("CpuCost/" + suffix, ProcessBench, c, block, Timing::ProcessCpu);
#if TESSARON_BENCH_SNDFILE
            Add("LibSndfile/" + suffix, ReaderBench<SndfileReader>, c, block, Timing::Wall);
#endif
            Add("Bound/" + suffix, ReaderBench<BoundReader>, c, block, Timing::Wall);
            Add("BoundCpu/" + suffix, ReaderBench<BoundReader>, c, block, Timing::ProcessCpu);
            Add("MemBound/" + suffix, ReaderBench<MemBoundReader>, c, block, Timing::Wall);
            Add("InMemory/" + suffix, InMemoryBench, c, block);
        }
        Add("Process/" + std::string(c.Name) + "/" + std::to_string(kFrameBlock), ProcessBench, c, kFrameBlock,
            Timing::Wall);
        Add("HostLoop/" + std::string(c.Name) + "/" + std::to_string(kFrameBlock), HostLoopBench, c, kFrameBlock);
        Add("Paced/" + std::string(c.Name) + "/64", PacedBench, c, 64);
    }
    for (int block : kBlocks) {
        Add("Meter/8ch/" + std::to_string(block), MeterBench, block);
        Add("MeterPlain/8ch/" + std::to_string(block), MeterPlainBench, block);
    }
}

} // namespace

// For the summary: the case names and block lengths the benchmarks above use.
std::vector<std::string> CaseNames()
{
    std::vector<std::string> names;
    for (const Case& c : kCases)
        names.push_back(c.Name);
    return names;
}
std::vector<int> BlockLengths() { return std::vector<int>(std::begin(kBlocks), std::end(kBlocks)); }
int FrameBlock() { return kFrameBlock; }
bool HaveLibSndfile() { return TESSARON_BENCH_SNDFILE != 0; }

} // namespace bench

// Besides the benchmark library's own flags:
//   --tessaron_rates_out=FILE    write this run's frames per second, one "name rate" a line
//   --tessaron_compare=FILE      print this run against such a file (the win32 build against
//                                the native one); a name on several lines (rounds): their median
//   --tessaron_pool=FILE         this build's rates of earlier rounds, which join this run's in
//                                that comparison
int main(int argc, char** argv)
{
    std::string ratesOut, compareWith, pool;
    // Five repetitions in shuffled rounds unless the command line says otherwise (its flags come
    // later and win): the ratios are taken from medians, and a slow spell of a shared machine
    // then falls on every method alike instead of on one.
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    std::vector<char*> args = {argv[0], repetitions, interleave, aggregates};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--tessaron_rates_out=", 0) == 0)
            ratesOut = arg.substr(21);
        else if (arg.rfind("--tessaron_compare=", 0) == 0)
            compareWith = arg.substr(19);
        else if (arg.rfind("--tessaron_pool=", 0) == 0)
            pool = arg.substr(16);
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    bench::Register();
    bench::RegisterChangeBenchmarks();
    bench::RegisterConvertBenchmarks();
    bench::MeasureMemory();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::PrintSummary(compareWith, pool);
    if (!ratesOut.empty())
        bench::WriteRates(ratesOut);
    return 0;
}
