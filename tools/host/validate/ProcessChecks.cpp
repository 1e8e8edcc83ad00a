// Processing: blocks of every pin format at block lengths from 1 to 65 536, with and without a
// file playing, each pin's buffer guarded on both sides; Process must answer 1, write nothing
// past Count, leave no lock held and call nothing but the host's questions. Then what a block
// allocates (natively), and what a block costs.

#include <algorithm>
#include <chrono>
#include <cmath>

#include "AllocationCounter.h"
#include "Checks.h"
#include "Hosting.h"

namespace refhost::validate {

namespace {

// Lengths every run covers, the ends of the range among them; more strictness adds lengths drawn
// evenly on a log scale.
std::vector<int32_t> BlockLengths(CheckContext& check)
{
    std::vector<int32_t> lengths = check.Strictness() <= 2
                                       ? std::vector<int32_t>{1, 7, 256, 65536}
                                       : std::vector<int32_t>{1, 2, 3, 7, 16, 64, 255, 256, 1000, 4096, 65536};
    const int drawn = check.Scaled(0, 12);
    for (int i = 0; i < drawn; ++i) {
        const double exponent = double(check.Dice()() % 16001) / 1000.0; // 2^0 .. 2^16
        lengths.push_back(std::clamp(int32_t(std::pow(2.0, exponent)), 1, 65536));
    }
    return lengths;
}

std::vector<uint32_t> PinFlags(CheckContext& check)
{
    if (check.Strictness() <= 2)
        return {PIN_PLAY_BUFFER, PIN_VECTOR | PIN_FLOAT32, PIN_VECTOR | PIN_INT8, PIN_SCALAR | PIN_INT16};
    return ChannelPinFlags();
}

struct Media {
    std::string Name; // for findings
    std::string Path; // "" for none
};

std::vector<Media> MediaToPlay(CheckContext& check)
{
    return {{"no file", ""},
            {"a stereo WAV file", check.Samples().Stereo},
            {"a mono WAV file", check.Samples().Mono},
            {"a six-channel WAV file", check.Samples().Six},
            {"a five-frame WAV file", check.Samples().Tiny}};
}

std::string Case(uint32_t flags, int32_t length, const Media& media)
{
    return "[" + PinFormatName(flags) + ", block length " + std::to_string(length) + ", " + media.Name + "]";
}

// A running instance for a run of blocks of the cost and allocation checks: the long file where
// registration takes one, the pins as the effect describes them at `length`.
std::unique_ptr<Instance> Playing(CheckContext& check, Module& module, int32_t length, bool traceBlocks)
{
    Settings settings;
    settings.BlockLength = length;
    settings.TraceProcessCallbacks = traceBlocks;
    auto host = check.NewInstance(module, settings);
    if (!host)
        return nullptr;
    check.Step("RegisterParameters");
    host->RegisterParameters();
    OfferFile(check, *host, check.Samples().Long);
    check.Step("Start");
    host->Start();
    return host;
}

} // namespace

void CheckProcess(CheckContext& check)
{
    auto module = check.LoadModule();
    if (!module)
        return;
    const std::vector<int32_t> lengths = BlockLengths(check);
    const std::vector<uint32_t> flags = PinFlags(check);
    const int blocks = check.Scaled(2, 8);

    for (const Media& media : MediaToPlay(check)) {
        // Each file is a case of its own: the first broken case of one says it, the next file may
        // break another way.
        bool broken = false;
        Settings settings;
        settings.BlockLength = lengths.front();
        auto host = check.NewInstance(*module, settings, media.Name);
        if (!host)
            return;
        check.Step("RegisterParameters");
        host->RegisterParameters();
        if (!media.Path.empty() && !OfferFile(check, *host, media.Path)) {
            check.Unload(host); // registration names no file parameter: the files play nowhere
            break;
        }
        for (int32_t length : lengths) {
            // The host's block length changes, and it asks the effect to describe its pins again.
            check.Step("block length " + std::to_string(length) + ": GetPinFormat of every pin");
            host->SetBlockLength(length);
            host->RefreshPinFormats();
            check.Step("Start at block length " + std::to_string(length));
            host->Start();
            for (uint32_t flag : flags) {
                const std::string where = Case(flag, length, media);
                RewirePins(check, *host, MakePin(flag, (flag & PIN_SCALAR) ? 1 : length));
                check.Step("blocks " + where);
                const ProcessReport run = host->ProcessBlocks(blocks);
                if (!run.AllReturnedOne) {
                    check.Fail("Process did not answer 1 " + where);
                    broken = true;
                }
                broken = !check.TakeViolations(*host, where) || broken;
                if (broken && check.Strictness() < 10)
                    break; // the first broken case says it; the rest would say it again
            }
            check.Step("Stop at block length " + std::to_string(length));
            host->Stop();
            broken = !check.TakeViolations(*host, "[Stop at block length " + std::to_string(length) + ", " + media.Name + "]") || broken;
            if (broken && check.Strictness() < 10)
                break;
        }
        check.Unload(host, "[" + media.Name + "]");
    }
}

void CheckAllocation(CheckContext& check)
{
    auto module = check.LoadModule();
    if (!module)
        return;
    if (!allocations::CanCount()) {
        check.Skip(allocations::WhyNot());
        return;
    }
    struct Run {
        uint32_t Flags;
        int32_t Length;
    };
    const Run runs[] = {{PIN_PLAY_BUFFER, 256}, {PIN_VECTOR | PIN_INT16, 64}, {PIN_VECTOR | PIN_FLOAT32, 1000},
                        {PIN_SCALAR | PIN_FLOAT64, 1}, {PIN_PLAY_BUFFER, 4096}};
    const int blocks = check.Scaled(100, 2000);
    for (const Run& r : runs) {
        const std::string where = "[" + PinFormatName(r.Flags) + ", block length " + std::to_string(r.Length) + "]";
        // Callbacks of a block are answered at once, untraced, so that the host allocates nothing
        // inside Process on its own account.
        auto host = Playing(check, *module, r.Length, false);
        if (!host)
            return;
        RewirePins(check, *host, MakePin(r.Flags, (r.Flags & PIN_SCALAR) ? 1 : r.Length));
        uint64_t made = 0;
        int firstBlock = 0, block = 0;
        ProcessOptions options;
        options.AroundProcess = [&](bool before) {
            if (before) {
                ++block;
                allocations::Begin();
                return;
            }
            const uint64_t now = allocations::End();
            if (now && !firstBlock)
                firstBlock = block;
            made += now;
        };
        check.Step("counting allocations in " + std::to_string(blocks) + " blocks " + where);
        host->ProcessBlocks(blocks, options);
        if (made)
            check.Fail("Process allocated " + std::to_string(made) + " times in " + std::to_string(blocks) +
                       " blocks, first in block " + std::to_string(firstBlock) + " " + where + " (counted: " +
                       allocations::WhatIsCounted() + ")");
        host->Stop();
        check.TakeViolations(*host, where);
        check.Unload(host, where);
    }
}

void CheckBlockCost(CheckContext& check)
{
    auto module = check.LoadModule();
    if (!module)
        return;
    constexpr int32_t kLength = 256;
    auto host = Playing(check, *module, kLength, false);
    if (!host)
        return;
    const int blocks = check.Scaled(500, 4000);
    std::vector<double> us;
    us.reserve(size_t(blocks));
    std::chrono::steady_clock::time_point began;
    ProcessOptions options;
    options.CheckEveryBlock = false; // the host's own checks stay out of the figures
    options.AroundProcess = [&](bool before) {
        if (before) {
            began = std::chrono::steady_clock::now();
            return;
        }
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began).count());
    };
    check.Step("timing " + std::to_string(blocks) + " blocks");
    const ProcessReport run = host->ProcessBlocks(blocks, options);
    host->Stop();
    if (!run.AllReturnedOne)
        check.Fail("Process did not answer 1 while it was timed");
    check.TakeViolations(*host, "[timed blocks]");
    if (!us.empty()) {
        std::sort(us.begin(), us.end());
        BlockCost cost;
        const PinFormat pin = host->PinRecord(0);
        cost.Pin = std::to_string(std::max(host->PinCount() - 1, 0)) + " channel pins of " + PinFormatName(pin.Flags);
        cost.BlockLength = kLength;
        cost.Blocks = int(us.size());
        cost.MedianUs = us[us.size() / 2];
        cost.P99Us = us[std::min(us.size() - 1, us.size() * 99 / 100)];
        cost.MaxUs = us.back();
        check.ReportCost(cost);
    }
    check.Unload(host);
}

} // namespace refhost::validate
