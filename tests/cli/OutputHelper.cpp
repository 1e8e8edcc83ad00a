// A process of the output tests' own, for what a test cannot do inside itself: write to its
// standard output, be interrupted, and measure the writers.
//
//   output_helper stdout ENCODING CHANNELS FRAMES   the signal to "-", committed
//   output_helper interrupt PATH poll|ignore        writes PATH until an interrupt: with poll the
//                                                   loop discards and exits 128 + the signal; with
//                                                   ignore it never looks
//   output_helper console PATH ctrl-c|close         win32: writes PATH, then runs the console
//                                                   handler as the system would for Ctrl-C (the
//                                                   loop discards and exits 130 when a second
//                                                   Ctrl-C goes to the system's handler) or for a
//                                                   closed console (the process is ended at once)
//   output_helper measure FOLDER                    MB/s of 240 s of stereo pcm16, per writer

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "OutputReadBack.h"
#include "output/AudioOutput.h"
#include "output/Interrupt.h"
#include "output/OutputTestHooks.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using namespace refhost::cli;

int Fail(const std::string& reason)
{
    std::fprintf(stderr, "output_helper: %s\n", reason.c_str());
    return 1;
}

int WriteToStandardOutput(const std::string& encodingName, int channels, uint64_t frames)
{
    OutputRequest request{"-", channels, 44100, Encoding::Pcm16};
    if (!ParseEncoding(encodingName, &request.SampleEncoding))
        return Fail("no encoding " + encodingName);
    std::string reason;
    auto output = AudioOutput::Open(request, &reason);
    if (!output || !outputtest::WriteSignal(*output, channels, frames, 300, &reason) || !output->Commit(&reason))
        return Fail(reason);
    return 0;
}

// The handlers installed, a stereo take opened at `path` and its first block written; null after
// saying why.
std::unique_ptr<AudioOutput> StartTake(const std::string& path, const std::vector<double>& block)
{
    InstallInterruptHandlers();
    std::string reason;
    auto output = AudioOutput::Open({path, 2, 44100, Encoding::Pcm16}, &reason);
    if (!output || !output->Write(block.data(), block.size() / 2, &reason)) {
        Fail(reason);
        return nullptr;
    }
    // The test waits for this line before it interrupts.
    std::printf("writing\n");
    std::fflush(stdout);
    return output;
}

int WriteUntilInterrupted(const std::string& path, bool poll)
{
    const std::vector<double> block(2 * 256, 0.25);
    auto output = StartTake(path, block);
    if (!output)
        return 1;
    std::string reason;
    for (;;) {
        if (!output->Write(block.data(), 256, &reason))
            return Fail(reason);
        if (poll && InterruptRequested()) {
            output->Discard();
            return 128 + InterruptSignal();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

#ifdef _WIN32
// There is no console to press Ctrl-C in under the tests: the helper runs the handler itself.
int ConsoleEvent(const std::string& path, bool close)
{
    const std::vector<double> block(2 * 256, 0.25);
    auto output = StartTake(path, block);
    if (!output)
        return 1;
    std::string reason;
    if (!testhooks::RunConsoleHandler(close ? CTRL_CLOSE_EVENT : CTRL_C_EVENT))
        return Fail("the handler left the first event to the system");
    if (close) {
        // What the system does once the handler returns: no destructor runs.
        TerminateProcess(GetCurrentProcess(), 0xC000013A);
    }
    for (;;) {
        if (!output->Write(block.data(), 256, &reason))
            return Fail(reason);
        if (InterruptRequested()) {
            if (output->Commit(&reason) || reason != "cannot write '" + path + "': interrupted")
                return Fail("an interrupted output committed: " + reason);
            if (testhooks::RunConsoleHandler(CTRL_C_EVENT))
                return Fail("the handler kept a second Ctrl-C from the system");
            return 128 + InterruptSignal();
        }
    }
}
#endif

int Measure(const std::string& folder)
{
    constexpr uint64_t kFrames = 240 * 44100;
    constexpr size_t kBlock = 4096;
    std::vector<double> block(kBlock * 2);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = outputtest::SignalSample(i / 2, int(i % 2));
    for (OutputBackend backend : outputtest::Backends()) {
        const std::string path = (std::filesystem::path(folder) / "measure.wav").string();
        double best = 0;
        for (int run = 0; run < 5; ++run) {
            const auto start = std::chrono::steady_clock::now();
            std::string reason;
            auto output = AudioOutput::Open(backend, {path, 2, 44100, Encoding::Pcm16}, &reason);
            if (!output)
                return Fail(reason);
            for (uint64_t done = 0; done < kFrames; done += kBlock)
                if (!output->Write(block.data(), size_t(std::min<uint64_t>(kBlock, kFrames - done)), &reason))
                    return Fail(reason);
            if (!output->Commit(&reason))
                return Fail(reason);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double rate = double(kFrames) * 4 / 1e6 / seconds;
            best = rate > best ? rate : best;
        }
        std::printf("%s: %.0f MB/s (240 s of stereo pcm16, %.1f MB, the best of 5 runs)\n", outputtest::BackendName(backend),
                    best, double(kFrames) * 4 / 1e6);
        std::filesystem::remove(path);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "stdout")
        return WriteToStandardOutput(args[1], std::atoi(args[2].c_str()), std::strtoull(args[3].c_str(), nullptr, 10));
    if (args.size() == 3 && args[0] == "interrupt")
        return WriteUntilInterrupted(args[1], args[2] == "poll");
#ifdef _WIN32
    if (args.size() == 3 && args[0] == "console")
        return ConsoleEvent(args[1], args[2] == "close");
#endif
    if (args.size() == 2 && args[0] == "measure")
        return Measure(args[1]);
    return Fail("usage: output_helper stdout ENCODING CHANNELS FRAMES | interrupt PATH poll|ignore | measure FOLDER");
}
