// The commands of tessaron-host: `info` describes the plug-in, `play` runs it over a sample file
// and writes what its channel pins delivered into a WAV file.

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "Cli.h"
#include "PlayOptions.h"
#include "ReferenceHost.h"
#include "SampleFile.h"
#include "stream/FileType.h"

namespace refhost::cli {

namespace {

// Printed whole, to `out` for help and to `err` when no command is given. The options are parsed
// elsewhere, in Info and ParsePlayOptions, so a change there has to be repeated in this text.
constexpr const char* kUsage =
    "usage: tessaron-host info [--module PATH]\n"
    "       tessaron-host play FILE [--type wav|i08|i16|i32|f32|f64] [--channels N] [--block N]\n"
    "                          [--pins playbuffer|vector-T|scalar-T] [--blocks N | --loop-seconds S]\n"
    "                          [--format pcm16|float32] [--rate HZ] [--device 16|32] [--adjust]\n"
    "                          [--full-scale X] [--speed X] [--module PATH] -o OUT.wav\n"
    "  T is one of i8, i16, i32, f32, f64. Without --blocks or --loop-seconds the whole file is played.\n"
    "  Blocks run as fast as they go, or with --speed paced at X times real time (1: as a device plays).\n"
    "  Samples are written divided by the full scale: 32768 on a 16-bit device, 2147483648 on a\n"
    "  32-bit one, 1 for float files, unless --full-scale says otherwise.\n";

// One line on stderr: what went wrong.
int Fail(std::ostream& err, const std::string& what, int status = 1)
{
    err << "tessaron-host: " << what << "\n";
    return status;
}

// Joins the names of the set bits in the order of the tests below: PIN_VECTOR with PIN_FLOAT32
// gives "Vector|Float 32bit". Bits without a name here are dropped, so "none" can also mean that
// only unnamed bits were set.
std::string FlagsText(uint32_t flags)
{
    std::string text;
    auto add = [&](uint32_t bit, const char* name) {
        if (flags & bit)
            text += text.empty() ? name : std::string("|") + name;
    };
    add(PIN_VECTOR, "Vector");
    add(PIN_PLAY_BUFFER, "Play Buffer");
    add(PIN_SCALAR, "Scalar");
    add(PIN_INT8, "Integer 8bit");
    add(PIN_INT16, "Integer 16bit");
    add(PIN_INT32, "Integer 32bit");
    add(PIN_FLOAT32, "Float 32bit");
    add(PIN_FLOAT64, "Double 64bit");
    return text.empty() ? "none" : text;
}

std::string ValueTypeText(int32_t type)
{
    switch (type) {
    case PARAM_INT32:      return "int32";
    case PARAM_TEXT:       return "text";
    case PARAM_SWITCH:     return "switch";
    case PARAM_PIN_FORMAT: return "pin format";
    // A type without a name here is shown by its number, so the listing still covers the
    // parameter.
    default:               return "type " + std::to_string(type);
    }
}

// The module named by --module, or the one beside the executable.
std::unique_ptr<Module> LoadModule(const std::string& path, std::string& reason)
{
    return Module::Load(path.empty() ? Module::DefaultPath() : path, &reason);
}

// Prints the rules the module broke and folds them into the exit status. Only a success changes: 0
// with a violation becomes 3, while a 1 from an earlier failure stays 1.
int ReportViolations(const Instance& host, std::ostream& err, int status)
{
    const auto violations = host.Violations();
    for (const std::string& violation : violations)
        err << "tessaron-host: check: " << violation << "\n";
    return violations.empty() ? status : (status == 0 ? 3 : status);
}

// ---- info ----

int Info(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string modulePath;
    // The value is consumed by the extra ++i, so a --module at the very end falls to the second
    // branch. An empty argument is reported as unexpected, since its [0] reads the terminating
    // null.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--module" && i + 1 < args.size())
            modulePath = args[++i];
        else if (args[i] == "--module")
            return Fail(err, "option --module needs a value", 2);
        else
            return Fail(err, args[i][0] == '-' ? "unknown option " + args[i] : "unexpected argument '" + args[i] + "'", 2);
    }
    std::string reason;
    auto module = LoadModule(modulePath, reason);
    if (!module)
        return Fail(err, reason);

    // One byte larger than the name field and zeroed; together with the strnlen below this copes
    // with a name that fills all kEffectNameSize bytes without a terminator.
    char name[kEffectNameSize + 1] = {};
    int32_t value = 0;
    EffectInfo info{};
    module->GetInfoEffect(name, &value, &info);
    out << "module: " << module->Path() << "\n";
    out << "name: " << std::string(name, strnlen(name, kEffectNameSize)) << "\n";
    out << "value: " << value << "\n";
    out << "inputs: " << info.InputCount << ", outputs: " << info.OutputCount << ", flag: " << info.InfoFlag << "\n";

    // The facts above come from the module alone; the effect name, pins and parameters below are
    // read from an instance.
    auto host = Instance::Create(*module, Settings{}, &reason);
    if (!host)
        return Fail(err, reason);
    host->RegisterParameters();
    out << "effect name: " << host->EffectName() << "\n";
    for (int32_t pin = 0; pin < host->PinCount(); ++pin) {
        const PinFormat format = host->PinRecord(pin);
        out << "pin " << pin << ": \"" << host->PinName(pin) << "\" " << FlagsText(format.Flags) << ", length "
            << format.Length << ", count " << format.Count << "\n";
    }
    for (const ParamCopy& param : host->Parameters()) {
        out << "parameter " << param.Id << ": \"" << param.Name << "\" " << ValueTypeText(param.ValueType) << " ("
            << param.ValueSize << " bytes), " << (param.Enabled ? "enabled" : "disabled");
        if (param.DetailKind == PARAM_DETAIL_RANGE)
            out << ", range " << param.RangeLow << " to " << param.RangeHigh;
        if (param.DetailKind == PARAM_DETAIL_CHOICES)
            out << ", \"" << param.OnLabel << "\" / \"" << param.OffLabel << "\"";
        if (param.DetailKind == PARAM_DETAIL_LIST) {
            out << ", list:";
            for (const ListEntryCopy& entry : param.Entries)
                out << " \"" << entry.Text << "\"=" << (entry.Value ? std::to_string(*entry.Value) : "?");
        }
        out << "\n";
    }
    // Unloading comes before the violations are read, so that those recorded during the unload can
    // be reported too.
    host->Unload();
    return ReportViolations(*host, err, 0);
}

// ---- play ----

// One element of a pin buffer as a number, by the pins' data type.
double Element(const uint8_t* buffer, uint32_t flags, size_t index)
{
    // The argument only selects the type, its value is overwritten. memcpy avoids any demand on
    // the buffer's alignment. The index counts elements, not bytes: index 3 of 16-bit samples
    // reads bytes 6 and 7.
    auto read = [&](auto sample) {
        std::memcpy(&sample, buffer + index * sizeof sample, sizeof sample);
        return double(sample);
    };
    if (flags & PIN_FLOAT64)
        return read(double{});
    if (flags & PIN_FLOAT32)
        return read(float{});
    if (flags & PIN_INT32)
        return read(int32_t{});
    if (flags & PIN_INT16)
        return read(int16_t{});
    if (flags & PIN_INT8)
        return read(int8_t{});
    return read(double{}); // Play Buffer
}

// Checks the input file, opens the output, sets up the plug-in, runs it block by block while
// collecting samples in memory, and writes them in one go at the end. The output is opened early
// so that a bad path fails before a long run.
int Play(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    PlayOptions options;
    std::string reason;
    if (!ParsePlayOptions(args, options, reason))
        return Fail(err, reason, 2);

    const SampleFileFacts facts = InspectSampleFile(options.Input, &reason);
    if (!facts.Readable)
        return Fail(err, "cannot read '" + options.Input + "': " + reason);
    const bool wav = options.Type == Wave16;
    // Besides the format, this rules out zero channels, which would make frameBytes zero and the
    // division below undefined.
    if (wav && (!facts.IsWav || facts.FormatTag != 1 || facts.BitsPerSample != 16 || facts.Channels == 0))
        return Fail(err, "'" + options.Input + "' is not a 16-bit PCM WAV file");
    if (wav && facts.Channels > 8)
        return Fail(err, "'" + options.Input + "' has " + std::to_string(facts.Channels) + " channels; at most 8 play");
    const int32_t channels = wav ? int32_t(facts.Channels) : options.Channels;
    const uint64_t frameBytes = uint64_t(channels) * uint64_t(RawSampleBytes(options.Type));
    // Whole frames only: at 4 bytes a frame, 1003 bytes give 250 frames and the last 3 bytes do
    // not count.
    const uint64_t fileFrames = wav ? facts.DataBytes / frameBytes : facts.Bytes / frameBytes;
    if (fileFrames == 0)
        return Fail(err, "'" + options.Input + "' holds no complete frame of samples");
    // --rate wins, then the WAV header, then 44100. The rate sets the loop length, the pacing and
    // what the writer is told; no samples are converted to it here.
    const uint32_t rate = options.Rate ? options.Rate : (wav && facts.SampleRate ? facts.SampleRate : 44100);

    WavWriter writer;
    if (!writer.Open(options.Output, &reason))
        return Fail(err, "cannot write '" + options.Output + "': " + reason);

    auto module = LoadModule(options.ModulePath, reason);
    if (!module)
        return Fail(err, reason);
    Settings settings;
    settings.BlockLength = options.BlockLength;
    settings.SampleFormat = options.DeviceBits == 32 ? HOST_SAMPLES_32BIT : HOST_SAMPLES_16BIT;
    settings.TraceProcessCallbacks = false;
    auto host = Instance::Create(*module, settings, &reason);
    if (!host)
        return Fail(err, reason);

    // The plug-in is set up through its parameters, as a host's automation would.
    host->RegisterParameters();
    // The sample type and channel count are set before the file name, so they are in place when
    // the plug-in is given the file.
    host->SetInt(6, options.Type);
    // Parameter 7 counts from zero: two channels are sent as 1. For a WAV file it is left alone,
    // the header having the count.
    if (!wav)
        host->SetInt(7, channels - 1);
    host->SetByte(1, options.LoopSeconds > 0.0 ? 1 : 0);
    if (options.Adjust)
        host->SetByte(64, 1);
    host->SetText(0, options.Input);
    // Read only after the file name is set; anything but this exact text ends the run, with the
    // status quoted in the message.
    const std::string status = host->GetText(10);
    if (status != "FILE OPENED")
        return Fail(err, "the plug-in did not take '" + options.Input + "' (status \"" + status + "\")");
    // One pin is not a channel, so a stereo file must give a PinCount of 3.
    if (host->PinCount() - 1 != channels)
        return Fail(err, "the plug-in made " + std::to_string(host->PinCount() - 1) + " channel pins for " +
                             std::to_string(channels) + " channels");
    PinFormat wanted{};
    wanted.Flags = options.PinFlags;
    // Scalar pins carry one sample per block, so --block has no effect on them.
    wanted.Length = wanted.Count = (options.PinFlags & PIN_SCALAR) ? 1 : options.BlockLength;
    host->SetPinFormatParam(wanted);
    // The format is only a request. It is read back from pin 0, and the loops below take their
    // frame count from this record.
    const PinFormat pins = host->PinRecord(0);
    if (pins.Flags != wanted.Flags || pins.Count != wanted.Count)
        return Fail(err, "the plug-in did not take the pin format " + FlagsText(wanted.Flags));

    const int32_t frames = pins.Count;
    // The divisor that brings samples to the range of the output: 16384 on a 16-bit device is
    // written as 0.5. A positive --full-scale overrides the choice by type and device.
    const double fullScale = options.FullScale > 0.0                           ? options.FullScale
                           : options.Type == Float32 || options.Type == Float64 ? 1.0
                           : options.DeviceBits == 32                           ? 2147483648.0
                                                                                : 32768.0;
    const bool wholeFile = options.Blocks == 0 && options.LoopSeconds <= 0.0;
    // Rounded to the nearest frame: 0.5 seconds at 44100 Hz are 22050 frames.
    const uint64_t loopFrames = uint64_t(std::llround(options.LoopSeconds * rate));
    // Every frame holds at least one byte, so the file's end comes within this many blocks.
    const int64_t blocks = options.Blocks > 0      ? options.Blocks
                         : options.LoopSeconds > 0 ? int64_t((loopFrames + uint64_t(frames) - 1) / uint64_t(frames))
                                                   : int64_t(facts.Bytes / uint64_t(frames) + 3);
    // The limit also keeps the count within int, to which it is narrowed for ProcessBlocks.
    if (blocks > 100000000)
        return Fail(err, "that run would need " + std::to_string(blocks) + " blocks; give a longer --block");

    std::vector<float> samples;
    bool reachedEnd = false;
    // Starts from the present status, so that one already nonzero before the first block does not
    // count as a rise.
    uint8_t previousStatus = host->StatusByte();
    ProcessOptions run;
    // With --speed, block n ends no earlier than n blocks of sound after the first began, as a
    // device's clock would call them.
    const double blockSeconds = options.Speed > 0.0 ? double(frames) / (double(rate) * options.Speed) : 0.0;
    const auto paceFrom = std::chrono::steady_clock::now();
    // Processing thread, under the host's lock.
    run.AfterBlock = [&](int block) {
        // Each deadline is counted from the common start and not from the previous block, so one
        // late block does not delay all that follow.
        if (blockSeconds > 0.0)
            std::this_thread::sleep_until(paceFrom + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                         std::chrono::duration<double>(blockSeconds * block)));
        const uint8_t statusNow = host->StatusByte();
        const bool rose = previousStatus == 0 && statusNow != 0;
        previousStatus = statusNow;
        // Only a whole-file run stops on the rise. With --blocks or --loop-seconds the status may
        // rise and the samples are still collected.
        if (wholeFile && rose) {
            reachedEnd = true; // the block that meets the end carries no more of the file
            return false;
        }
        // Interleaves the channels frame by frame, as frame 0 of every channel, then frame 1. The
        // channel pins come first, so k never reaches the extra pin.
        for (int32_t j = 0; j < frames; ++j)
            for (int32_t k = 0; k < channels; ++k)
                samples.push_back(float(Element(host->PinBuffer(k), pins.Flags, size_t(j)) / fullScale));
        return true;
    };
    // The callback holds references to locals of this function, which must stay alive until
    // ProcessBlocks has returned.
    host->Start();
    const ProcessReport report = host->ProcessBlocks(int(blocks), run);
    host->Stop();
    for (int block : report.StatusRose)
        out << "status rose in block " << block << "\n";
    // Without the end the recording cannot be known to be complete, so nothing is committed.
    // Violations are still printed, but the status stays 1.
    if (wholeFile && !reachedEnd)
        return ReportViolations(*host, err, Fail(err, "the plug-in never reported the end of '" + options.Input + "'"));

    // The last block runs past the end of the file or of the wanted time.
    const uint64_t keepFrames = wholeFile ? fileFrames : options.LoopSeconds > 0 ? loopFrames : UINT64_MAX;
    // Only ever shortens: 22528 collected frames are cut to the 22050 wanted. A --blocks run
    // without a loop time has no limit and keeps everything.
    if (samples.size() / size_t(channels) > keepFrames)
        samples.resize(size_t(keepFrames) * size_t(channels));
    if (!writer.Commit(samples, channels, rate, options.Format, &reason))
        return Fail(err, "cannot write '" + options.Output + "': " + reason);
    host->Unload();
    // Reached after the file is written, so a status of 3 still leaves complete output behind.
    return ReportViolations(*host, err, 0);
}

} // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // Turns exceptions from either command into one line on `err` and status 1, so those derived
    // from std::exception do not reach the caller.
    try {
        if (args.empty()) {
            err << kUsage;
            return 2;
        }
        const std::string& command = args[0];
        // Drops the command's own name; the check for empty `args` above makes begin() + 1 valid.
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        if (command == "--help" || command == "-h" || command == "help") {
            out << kUsage;
            return 0;
        }
        if (command == "info")
            return Info(rest, out, err);
        if (command == "play")
            return Play(rest, out, err);
        return Fail(err, "unknown command '" + command + "' (try --help)", 2);
    } catch (const std::exception& e) {
        return Fail(err, e.what());
    }
}

} // namespace refhost::cli
