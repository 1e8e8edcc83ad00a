// Conversion alone: the loop the conversion table chooses for a pairing of a file type and a pin
// type, timed over a block and pins that stay in the L1 cache, without the host, the stream or the
// read-ahead around it, beside a copy of the pins' bytes (what no conversion beats). Where
// `Process` is slower than this, the time goes elsewhere.
//   Convert/<pairing>/<block>          the loop this processor takes
//   ConvertBaseline/<pairing>/<block>  the loop for every processor (SSE2), which a processor
//                                      with AVX2 never takes: the only way to time it there
//   ConvertCopy/<pairing>/<block>      one memcpy of each pin's bytes

#include "ConvertBench.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "Summary.h"
#include "host/HostServices.h"
#include "host/PinFormat.h"
#include "stream/Convert.h"
#include "stream/FileType.h"

namespace bench {
namespace {

struct Pairing {
    const char* Name;
    int32_t FileType;
    uint32_t Flags;
    int32_t Channels;
};

// The four cases of the stream benchmarks, then pairings with no loop of their own before the step
// loops.
const Pairing kPairings[] = {
    {"wav16x2_i16", Wave16, PIN_VECTOR | PIN_INT16, 2},   {"wav16x2_f64", Wave16, PIN_PLAY_BUFFER, 2},
    {"f32x2_f64", Float32, PIN_PLAY_BUFFER, 2},           {"i16x8_f32", Integer16, PIN_VECTOR | PIN_FLOAT32, 8},
    {"i16x2_f32", Integer16, PIN_VECTOR | PIN_FLOAT32, 2}, {"f32x2_i16", Float32, PIN_VECTOR | PIN_INT16, 2},
    {"f32x2_f32", Float32, PIN_VECTOR | PIN_FLOAT32, 2},  {"f32x1_f64", Float32, PIN_PLAY_BUFFER, 1},
    {"i32x2_i32", Integer32, PIN_VECTOR | PIN_INT32, 2},  {"f64x2_f64", Float64, PIN_PLAY_BUFFER, 2},
    {"i8x2_f64", Integer8, PIN_PLAY_BUFFER, 2},
};
const int kBlocks[] = {512, 4096};

enum class Method { Processor, Baseline, Copy };

// A block of the pairing's file samples (noise within the pins' range) and its pins, each pin's
// buffer at its own offset within its page.
struct Fixture {
    Fixture(const Pairing& p, int block)
        : Width(size_t(PinElementWidth(p.Flags))), Records(size_t(p.Channels))
    {
        const int32_t type = p.FileType == Wave16 ? Integer16 : p.FileType;
        const size_t sampleBytes = size_t(RawSampleBytes(type));
        Block.resize(size_t(block) * size_t(p.Channels) * sampleBytes);
        uint32_t state = 0x2545F491u;
        for (size_t i = 0; i < Block.size() / sampleBytes; ++i) {
            state = state * 1664525u + 1013904223u;
            const float f = float(int32_t(state)) / 2147483648.0f;
            const double d = double(f);
            void* at = &Block[i * sampleBytes];
            if (type == Float32)
                std::memcpy(at, &f, 4);
            else if (type == Float64)
                std::memcpy(at, &d, 8);
            else
                std::memcpy(at, &state, sampleBytes);
        }
        const size_t pinBytes = size_t(block) * Width;
        for (int32_t k = 0; k < p.Channels; ++k) {
            Storage.emplace_back(pinBytes + 8192, 0);
            Sources.emplace_back(pinBytes + 8192, 0x3C);
            PinFormat& r = Records[size_t(k)];
            r.Flags = p.Flags;
            r.Count = r.Length = block;
            r.Buffer = Storage.back().data() + 4096 - size_t(k) * 448 % 4096;
            Pins.push_back(&r);
        }
    }

    size_t Width;
    std::vector<uint8_t> Block;
    std::vector<std::vector<uint8_t>> Storage, Sources;
    std::vector<PinFormat> Records;
    std::vector<PinFormat*> Pins;
};

void ConvertBench(benchmark::State& state, Pairing p, int block, Method method, std::string name)
{
    Fixture f(p, block);
    const VectorUnit unit = method == Method::Baseline ? VectorUnit::Baseline : ProcessorVectorUnit();
    const ConvertBlockFn convert = SelectConversion(p.FileType, p.Flags, false, HOST_SAMPLES_16BIT, p.Channels, unit);
    if (!convert) {
        state.SkipWithError("no conversion for the pairing");
        return;
    }
    const size_t pinBytes = size_t(block) * f.Width;
    auto once = [&] {
        if (method == Method::Copy)
            for (size_t k = 0; k < f.Pins.size(); ++k)
                std::memcpy(f.Pins[k]->Buffer, f.Sources[k].data() + 128 * k, pinBytes);
        else
            convert(f.Block.data(), f.Pins.data(), p.Channels, block);
        benchmark::ClobberMemory();
    };
    // Enough blocks an iteration that the clock's own cost does not count.
    const int blocks = block >= 65536 ? 1 : 65536 / block;
    for (int i = 0; i < blocks; ++i)
        once();
    double total = 0.0;
    for (auto _ : state) {
        const auto from = std::chrono::steady_clock::now();
        for (int i = 0; i < blocks; ++i)
            once();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const int64_t frames = state.iterations() * int64_t(blocks) * block;
    state.SetItemsProcessed(frames);
    if (total > 0)
        RecordRate(name, state.iterations(), double(frames) / total);
}

} // namespace

void RegisterConvertBenchmarks()
{
    for (const Pairing& p : kPairings)
        for (int block : kBlocks) {
            const std::string suffix = std::string(p.Name) + "/" + std::to_string(block);
            for (const auto& [kind, method] : {std::pair{"Convert/", Method::Processor},
                                               std::pair{"ConvertBaseline/", Method::Baseline},
                                               std::pair{"ConvertCopy/", Method::Copy}}) {
                if (method == Method::Baseline && ProcessorVectorUnit() == VectorUnit::Baseline)
                    continue; // the same loops as Convert/
                const std::string name = kind + suffix;
                benchmark::RegisterBenchmark(name.c_str(), ConvertBench, p, block, method, name)
                    ->UseManualTime()
                    ->Unit(benchmark::kMicrosecond);
            }
        }
}

} // namespace bench
