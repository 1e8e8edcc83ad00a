#include "Render.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "PinSamples.h"
#include "Progress.h"
#include "FileVerdict.h"
#include "output/Interrupt.h"
#include "plot/PlotRecorder.h"
#include "stream/FileType.h"

namespace refhost::cli {

namespace {

constexpr int64_t kMostBlocks = 100000000;
constexpr int kMostLevels = 16; // the plug-in meters its first 16 channel pins

// What one run of blocks does with each block: the processing thread's state.
struct BlockSink {
    Instance& Host;
    const Console& Out;
    AudioOutput& Output;
    BlockGather Gather;
    PlotRecorder* Plot;
    ProgressLine& Progress;

    // Fixed for the run.
    int32_t Channels;
    uint32_t Rate;
    bool WholeFile;      // stop at the status pin's rise
    bool Loop;
    bool Wav;
    uint64_t KeepFrames; // at most this many frames go out
    uint64_t FileFrames;
    double BlockSeconds; // > 0: pace the blocks
    std::chrono::steady_clock::time_point PaceFrom;

    // Changed by the run.
    std::vector<const uint8_t*> Buffers{};
    uint8_t PreviousStatus = 0;
    uint64_t Written = 0;
    uint64_t FilePosition = 0; // frames into the file, for the loop points of a WAV file
    bool ReachedEnd = false;
    bool Interrupted = false;
    std::string WriteError{};
    std::vector<int> StatusRose{};

    // Processing thread, under the host's lock.
    bool AfterBlock(int block)
    {
        if (InterruptRequested()) {
            Interrupted = true;
            return false;
        }
        if (BlockSeconds > 0.0)
            std::this_thread::sleep_until(PaceFrom + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                         std::chrono::duration<double>(BlockSeconds * block)));
        const size_t frames = size_t(Gather.Frames());
        const uint8_t status = Host.StatusByte();
        const bool rose = PreviousStatus == 0 && status != 0;
        PreviousStatus = status;
        if (rose)
            StatusRose.push_back(block);
        if (WholeFile && rose) {
            ReachedEnd = true; // the block that meets the end carries no more of the file
            if (Plot)
                Plot->AddBlock(nullptr, 0, true, nullptr);
            return false;
        }
        for (int32_t k = 0; k < Channels; ++k)
            Buffers[size_t(k)] = Host.PinBuffer(k);
        const double* samples = Gather.Gather(Buffers.data());
        const size_t keep = size_t(std::min<uint64_t>(frames, KeepFrames - Written));
        if (Plot) {
            double levels[kMostLevels];
            const int metered = std::min<int32_t>(Channels, kMostLevels);
            for (int k = 0; k < metered; ++k)
                levels[k] = Host.GetDouble(-3 - k);
            Plot->AddBlock(samples, keep, rose, Channels <= kMostLevels ? levels : nullptr);
            if (rose && Loop && Wav && FileFrames > 0) {
                // A WAV block that met the end goes on from the start of the data within itself.
                const uint64_t left = FileFrames > FilePosition ? FileFrames - FilePosition : 0;
                if (left < frames)
                    Plot->MarkLoop(Written + left);
                FilePosition = frames - std::min<uint64_t>(left, frames);
            } else if (rose && Loop) {
                Plot->MarkLoop(Written);
                FilePosition = 0;
            } else {
                FilePosition += frames;
            }
        }
        if (keep > 0 && !Output.Write(samples, keep, &WriteError))
            return false;
        Written += keep;
        Progress.Update(Written, Rate);
        // A whole file runs on to the block where the status rose, past a raw file's last frame.
        return WholeFile || Written < KeepFrames;
    }
};

} // namespace

int Render(const RenderOptions& options, const Console& console)
{
    PlaySetup setup = options.Setup;
    setup.Loop = options.LoopSeconds > 0.0;
    std::string reason;
    if (const int status = ResolveType(setup, reason))
        return console.Fail(reason, status);

    if (!options.Plot.empty() && !PlotRecorder::CanDraw(&reason))
        return console.Fail(reason, kUsage);

    // The one verdict on the file; a file it refuses never reaches the plug-in.
    FileVerdict verdict = JudgeFile(setup);
    if (!verdict.Plays)
        return console.Fail(verdict.Rule);
    const SampleFileFacts& facts = verdict.Facts;
    const bool wav = setup.Type == Wave16;

    HostedPlugIn hosted;
    if (!HostPlugIn(options.ModulePath, setup, options.BlockLength, hosted, reason))
        return console.Fail(reason);
    Instance* const host = hosted.Host.get();
    PlugInView view;
    if (!SetUpToPlay(*host, setup, options.BlockLength, verdict, view))
        return ReportViolations(*host, console, console.Fail(verdict.Rule));

    const int32_t channels = view.Channels;
    const int32_t frames = view.Pins.Count;
    const uint64_t fileFrames = verdict.Frames;
    const uint32_t rate = options.Rate ? options.Rate : (wav && verdict.Rate ? verdict.Rate : 44100);

    const bool wholeFile = options.Blocks == 0 && options.LoopSeconds <= 0.0;
    const uint64_t loopFrames = uint64_t(std::llround(options.LoopSeconds * rate));
    // Every frame holds at least one byte, so the file's end comes within this many blocks.
    const int64_t blocks = options.Blocks > 0      ? options.Blocks
                         : options.LoopSeconds > 0 ? int64_t((loopFrames + uint64_t(frames) - 1) / uint64_t(frames))
                                                   : int64_t(facts.Bytes / uint64_t(frames) + 3);
    if (blocks > kMostBlocks)
        return console.Fail("that run would need " + std::to_string(blocks) + " blocks; give a longer --block", kUsage);

    OutputRequest request;
    request.Path = options.Output;
    request.Channels = channels;
    request.Rate = rate;
    request.SampleEncoding = options.Format;
    auto output = AudioOutput::Open(request, &reason);
    if (!output)
        return console.Fail(reason); // names the path
    Console local = console;
    local.ResultsToErr = options.Output == "-";

    std::unique_ptr<PlotRecorder> plot;
    if (!options.Plot.empty()) {
        plot = std::make_unique<PlotRecorder>(channels, rate);
        host->SetInt(-1, 1); // the plug-in's level metering, at a gain of 1: the samples stay as they are
    }

    const double fullScale = options.FullScale > 0.0 ? options.FullScale : FullScaleOf(view.Pins.Flags, setup.Type, setup.DeviceBits);
    const uint64_t keepFrames = wholeFile ? fileFrames : options.LoopSeconds > 0 ? loopFrames : uint64_t(blocks) * uint64_t(frames);
    ProgressLine progress(console.ErrIsTerminal && !console.Quiet && !console.Json && !local.ResultsToErr ? &console.Err : nullptr,
                          double(keepFrames) / rate);
    BlockSink sink{*host, local, *output, BlockGather(channels, frames, view.Pins.Flags, fullScale), plot.get(), progress,
                   channels, rate, wholeFile, setup.Loop, wav, keepFrames, fileFrames,
                   options.Speed > 0.0 ? double(frames) / (double(rate) * options.Speed) : 0.0,
                   std::chrono::steady_clock::now()};
    sink.Buffers.resize(size_t(channels));

    ProcessOptions run;
    run.AfterBlock = [&sink](int block) { return sink.AfterBlock(block); };
    host->Start();
    sink.PaceFrom = std::chrono::steady_clock::now();
    host->ProcessBlocks(int(blocks), run);
    host->Stop();
    progress.Finish();

    for (int block : sink.StatusRose)
        local.Event("status rose in block " + std::to_string(block), "status_rose", {{"block", block}});
    if (sink.Interrupted) {
        output->Discard();
        return ReportViolations(*host, local, local.Fail("interrupted; '" + options.Output + "' was not written"));
    }
    if (!sink.WriteError.empty()) {
        output->Discard();
        return ReportViolations(*host, local, local.Fail(sink.WriteError));
    }
    if (wholeFile && !sink.ReachedEnd) {
        output->Discard();
        return ReportViolations(*host, local, local.Fail("the plug-in never reported the end of '" + setup.Input + "'"));
    }
    if (!output->Commit(&reason))
        return ReportViolations(*host, local, local.Fail(reason));
    if (output->Clipped() > 0)
        local.Warn("clipped " + std::to_string(output->Clipped()) + " samples; the pins carry more than the output's full scale" +
                       ((setup.PinFlags & PIN_PLAY_BUFFER) && !setup.Adjust && IsRawFileType(setup.Type) ? " (--adjust scales them to the device)" : ""),
                   {{"clipped", output->Clipped()}});
    if (plot) {
        const std::string title = setup.Input + "  block " + std::to_string(frames) + "  " + PinFlagsText(view.Pins.Flags) +
                                  (setup.Loop ? "  loop" : "");
        if (!plot->WritePng(options.Plot, title, &reason))
            return ReportViolations(*host, local, local.Fail("cannot draw '" + options.Plot + "': " + reason));
    }
    // Quiet on success in text, as audio tools are; the JSON result says what was written.
    local.Event("", "done",
                {{"output", options.Output}, {"frames", sink.Written}, {"channels", channels}, {"rate", int64_t(rate)},
                 {"seconds", double(sink.Written) / rate}, {"clipped", output->Clipped()},
                 {"status_rose", JsonValue::Array(std::vector<JsonValue>(sink.StatusRose.begin(), sink.StatusRose.end()))}});
    host->Unload();
    return ReportViolations(*host, local, kDone);
}

} // namespace refhost::cli
