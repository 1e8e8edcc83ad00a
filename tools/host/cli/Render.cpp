#include "Render.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <thread>

#include "PinSamples.h"
#include "Progress.h"
#include "FileVerdict.h"
#include "RenderStart.h"
#include "RenderStats.h"
#include "output/Interrupt.h"
#include "plot/PlotRecorder.h"
#include "stream/FileType.h"

namespace refhost::cli {

namespace {

constexpr int64_t kMostBlocks = 100000000;
constexpr int kMostLevels = 16; // the plug-in meters its first 16 channel pins
constexpr size_t kMostLoopMarks = 10000; // reported; the rest only counted

// A paced render sleeps in slices of this, so that an interrupt ends it while it waits.
constexpr auto kPaceSlice = std::chrono::milliseconds(20);

// What the source file was when playing began, to tell whether it changed while it played.
struct SourceState {
    bool Known = false;
    uint64_t Bytes = 0;
    std::filesystem::file_time_type Modified{};
};

SourceState StateOf(const std::string& path)
{
    SourceState state;
    std::error_code error;
    state.Bytes = std::filesystem::file_size(path, error);
    if (error)
        return {};
    state.Modified = std::filesystem::last_write_time(path, error);
    state.Known = !error;
    return state;
}

// Whether `path` names something that is there and no regular file (a directory, a device): the
// output refuses that as it is, whatever its extension.
bool IsThereButNoFile(const std::string& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

// The file a render writes: a symbolic link's extension says nothing, the file it names does (also
// when that file is not there yet).
std::string NamedFile(std::string path)
{
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code error;
        if (!std::filesystem::is_symlink(path, error))
            return path;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error)
            return path;
        path = target.is_absolute() ? target.string() : (std::filesystem::path(path).parent_path() / target).string();
    }
    return path;
}

// What one run of blocks does with each block: the processing thread's state.
struct BlockSink {
    Instance& Host;
    const Console& Out;
    AudioOutput& Output;
    BlockGather Gather;
    PlotRecorder* Plot;
    ProgressLine& Progress;
    ChannelStats* Stats;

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
    uint64_t FilePosition; // frames into the file, for the loop points of a WAV file

    // Changed by the run.
    std::vector<const uint8_t*> Buffers{};
    uint8_t PreviousStatus = 0;
    uint64_t Written = 0;
    std::vector<uint64_t> LoopMarks{};
    uint64_t LoopMarksNotKept = 0;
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
        if (BlockSeconds > 0.0 && !Pace(block)) {
            Interrupted = true;
            return false;
        }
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
        }
        // Every block that met the end starts the file again, not only the first of a run of them
        // (a file shorter than a block meets it in each).
        if (status != 0 && Loop)
            MarkLoop(frames);
        else
            FilePosition += frames;
        if (Stats)
            Stats->Add(samples, keep);
        if (keep > 0 && !Output.Write(samples, keep, &WriteError))
            return false;
        Written += keep;
        Progress.Update(Written, Rate);
        // A whole file runs on to the block where the status rose, past a raw file's last frame.
        return WholeFile || Written < KeepFrames;
    }

    // Sleeps until block `block` is due; false when an interrupt came meanwhile.
    bool Pace(int block)
    {
        const auto due = PaceFrom + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(BlockSeconds * block));
        for (auto now = std::chrono::steady_clock::now(); now < due; now = std::chrono::steady_clock::now()) {
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(due - now, kPaceSlice));
            if (InterruptRequested())
                return false;
        }
        return true;
    }

    // A block of `frames` in which the status was set with Loop: where the file started again. A WAV
    // file longer than a block goes on from the start of its data within the block that met the end;
    // a shorter one, and a raw file (whose block that meets the end is silent), in the next block.
    void MarkLoop(uint64_t frames)
    {
        uint64_t at = frames;
        if (Wav && FileFrames > frames) {
            at = std::min<uint64_t>(FileFrames > FilePosition ? FileFrames - FilePosition : 0, frames);
            FilePosition = frames - at;
        } else {
            FilePosition = 0;
        }
        const uint64_t mark = Written + at;
        if (mark >= KeepFrames)
            return;
        if (Plot)
            Plot->MarkLoop(mark);
        if (LoopMarks.size() < kMostLoopMarks)
            LoopMarks.push_back(mark);
        else
            ++LoopMarksNotKept;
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
    StartPoint start;
    if (!ParseStartPoint(options.Start, start, reason))
        return console.Fail(reason, kUsage);
    // The container follows the name, and one this build cannot write is refused before anything plays.
    Container container = Container::Wav;
    if (!options.Null && options.Output != "-" && !IsThereButNoFile(options.Output)) {
        if (!ContainerOfPath(NamedFile(options.Output), &container, &reason))
            return console.Fail(reason, kUsage); // names the path and what this build writes
        if (!ContainerTakes(container, options.Format, &reason))
            return console.Fail("cannot write '" + options.Output + "': " + reason, kUsage);
    }

    // The one verdict on the file; a file it refuses never reaches the plug-in. The source's state is
    // taken before the verdict first reads it: whatever changes it from here on is seen at the end.
    const SourceState asGiven = StateOf(setup.Input);
    FileVerdict verdict = JudgeFile(setup);
    if (!verdict.Plays)
        return console.Fail(verdict.Rule);
    const std::string& source = verdict.Path; // the name as given, or with its type's extension
    const SourceState before = source == setup.Input ? asGiven : StateOf(source);
    const SampleFileFacts& facts = verdict.Facts;
    const bool wav = setup.Type == Wave16;
    // A WAV file's header says its rate; another would only relabel the samples.
    if (wav && options.Rate != 0)
        return console.Fail("--rate is for raw files: a WAV file's header gives its rate" +
                                (verdict.Rate ? " (" + std::to_string(verdict.Rate) + " Hz in '" + setup.Input + "')"
                                              : std::string()),
                            kUsage);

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
    const StartMove move = StartMoveFor(start, wav, rate, frames, fileFrames);
    if (start.Given && move.Frame >= fileFrames)
        return console.Fail("--start " + options.Start + " is at or past the end of '" + setup.Input + "' (" +
                                std::to_string(fileFrames) + " frames)",
                            kUsage);

    const bool wholeFile = options.Blocks == 0 && options.LoopSeconds <= 0.0;
    const uint64_t loopFrames = uint64_t(std::llround(options.LoopSeconds * rate));
    // Every frame holds at least one byte, so the file's end comes within this many blocks.
    const int64_t blocks = options.Blocks > 0      ? options.Blocks
                         : options.LoopSeconds > 0 ? int64_t((loopFrames + uint64_t(frames) - 1) / uint64_t(frames))
                                                   : int64_t(facts.Bytes / uint64_t(frames) + 3);
    if (blocks > kMostBlocks)
        return console.Fail("that run would need " + std::to_string(blocks) + " blocks; give a longer --block", kUsage);

    // What a run writes is known before it plays: without Loop a WAV file's last, partial block is
    // dropped, and a raw file plays to its last frame.
    const uint64_t remaining = fileFrames - move.Frame;
    const uint64_t keepFrames = wholeFile ? remaining : options.LoopSeconds > 0 ? loopFrames : uint64_t(blocks) * uint64_t(frames);
    const uint64_t expectedFrames = wholeFile && wav ? remaining / uint64_t(frames) * uint64_t(frames) : keepFrames;

    OutputRequest request;
    request.Path = options.Output;
    request.Channels = channels;
    request.Rate = rate;
    request.SampleEncoding = options.Format;
    request.FileContainer = container;
    request.ExpectedFrames = int64_t(expectedFrames);
    auto output = options.Null ? AudioOutput::OpenNull(request) : AudioOutput::Open(request, &reason);
    if (!output)
        return console.Fail(reason); // names the path
    Console local = console;
    local.ResultsToErr = options.Output == "-";
    const std::string shownOutput = options.Null ? std::string("no output") : "'" + options.Output + "'";

    std::unique_ptr<PlotRecorder> plot;
    if (!options.Plot.empty()) {
        plot = std::make_unique<PlotRecorder>(channels, rate);
        host->SetInt(-1, 1); // the plug-in's level metering, at a gain of 1: the samples stay as they are
    }
    std::unique_ptr<ChannelStats> stats = options.Stat ? std::make_unique<ChannelStats>(channels, options.Format) : nullptr;

    const double fullScale = options.FullScale > 0.0 ? options.FullScale : FullScaleOf(view.Pins.Flags, setup.Type, setup.DeviceBits);
    ProgressLine progress(console.ErrIsTerminal && !console.Quiet && !console.Json && !local.ResultsToErr ? &console.Err : nullptr,
                          double(keepFrames) / rate);
    BlockSink sink{*host, local, *output, BlockGather(channels, frames, view.Pins.Flags, fullScale), plot.get(), progress,
                   stats.get(), channels, rate, wholeFile, setup.Loop, wav, keepFrames, fileFrames,
                   options.Speed > 0.0 ? double(frames) / (double(rate) * options.Speed) : 0.0,
                   std::chrono::steady_clock::now(), move.Frame};
    sink.Buffers.resize(size_t(channels));

    ProcessOptions run;
    run.AfterBlock = [&sink](int block) { return sink.AfterBlock(block); };
    host->Start();
    if (start.Given) {
        // Through the plug-in's parameters, as a host moves it; the position read back says it went there.
        host->SetInt(move.Parameter, move.Value);
        const int32_t now = host->GetInt(move.Parameter, -1);
        if (now != move.Value) {
            host->Stop();
            output->Discard();
            return ReportViolations(*host, local, local.Fail("the plug-in did not move to --start " + options.Start + " (" +
                                                                 (move.Parameter == 9 ? "\"Position\" " : "position ") +
                                                                 std::to_string(move.Value) + "; it reads " +
                                                                 std::to_string(now) + ")"));
        }
    }
    sink.PaceFrom = std::chrono::steady_clock::now();
    host->ProcessBlocks(int(blocks), run);
    host->Stop();
    progress.Finish();

    for (int block : sink.StatusRose)
        local.Event("status rose in block " + std::to_string(block), "status_rose", {{"block", block}});
    if (sink.Interrupted) {
        output->Discard();
        return ReportViolations(*host, local, local.Fail("interrupted; " + shownOutput + " was not written"));
    }
    if (!sink.WriteError.empty()) {
        output->Discard();
        return ReportViolations(*host, local, local.Fail(sink.WriteError));
    }
    // The plug-in reads the file as it plays: one that shrank or changed meanwhile played something
    // that is not the file, and what was written of it is not kept.
    const SourceState after = StateOf(source);
    if (before.Known && (!after.Known || after.Bytes < before.Bytes)) {
        output->Discard();
        const uint64_t framesNow = after.Known ? JudgeFile(setup).Frames : 0;
        return ReportViolations(*host, local,
                                local.Fail("'" + setup.Input + "': the file shrank while playing: " + std::to_string(framesNow) +
                                           " of " + std::to_string(fileFrames) + " frames; " + shownOutput + " was not written"));
    }
    if (before.Known && (after.Bytes != before.Bytes || after.Modified != before.Modified)) {
        output->Discard();
        return ReportViolations(*host, local,
                                local.Fail("'" + setup.Input + "': the file changed while playing; " + shownOutput + " was not written"));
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
    if (stats)
        stats->Report(local);
    // Quiet on success in text, as audio tools are; the JSON result says what was written.
    std::vector<JsonField> done{
        {"output", options.Null ? JsonValue::Raw("null") : JsonValue(options.Output)}, {"frames", sink.Written},
        {"channels", channels}, {"rate", int64_t(rate)}, {"seconds", double(sink.Written) / rate},
        {"clipped", output->Clipped()},
        {"status_rose", JsonValue::Array(std::vector<JsonValue>(sink.StatusRose.begin(), sink.StatusRose.end()))}};
    // With Loop: the output frames at which the file started again, as --plot marks them.
    if (setup.Loop)
        done.emplace_back("loops", JsonValue::Array(std::vector<JsonValue>(sink.LoopMarks.begin(), sink.LoopMarks.end())));
    if (sink.LoopMarksNotKept > 0)
        done.emplace_back("loops_not_listed", sink.LoopMarksNotKept);
    local.Result("done", done);
    host->Unload();
    return ReportViolations(*host, local, kDone);
}

} // namespace refhost::cli
