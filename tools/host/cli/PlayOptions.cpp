/*
 * Turns the argument list of the play command into a PlayOptions, or into one line saying why it
 * cannot. ParsePlayOptions walks the arguments once, checking each value as it meets it, and
 * leaves the rules that span several options until the walk is over, so the order of options does
 * not matter to them. The number parsers and name lookups report a bad value by false, -1 or 0,
 * and the walk turns that into a reason naming the option and the value.
 */
#include "PlayOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "host/PinFormat.h"
#include "stream/FileType.h"

namespace refhost::cli {

namespace {

bool ParseInteger(const std::string& text, int64_t low, int64_t high, int64_t& value)
{
    // strtoll would read an empty text as 0 with nothing left over, which passes the checks below
    // when 0 is in range.
    if (text.empty())
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    // An overflowing number is caught by errno and trailing text by the end pointer: "12x" stops
    // at 'x' and fails. Both bounds are inclusive, and value stays untouched on failure.
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

bool ParseNumber(const std::string& text, double low, double high, double& value)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // The low bound is exclusive and the high one inclusive: with 0 and 1000, "0" fails and "1000"
    // passes. strtod also reads "nan", which would slip through both comparisons, hence the finite
    // test.
    if (errno != 0 || *end != '\0' || !std::isfinite(parsed) || parsed <= low || parsed > high)
        return false;
    value = parsed;
    return true;
}

} // namespace

int32_t FileTypeOfName(const std::string& name)
{
    for (int32_t type = 0; type < kFileTypeCount; ++type)
        if (name == kFileTypes[type].Extension)
            return type;
    return -1;
}

int32_t FileTypeOfPath(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t separator = path.find_last_of("/\\");
    // A dot before the last separator belongs to a directory: "takes.v2/drum" has its dot at 5 and
    // its separator at 8, so the path has no extension.
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return -1;
    // Every extension a type opens, as the plug-in compares them: byte for byte.
    const std::string extension = path.substr(dot);
    for (int32_t type = 0; type < kFileTypeCount; ++type)
        if (FileTypeAcceptsExtension(type, extension.c_str()))
            return type;
    return -1;
}

uint32_t PinFlagsOfName(const std::string& name)
{
    if (name == "playbuffer")
        return PIN_PLAY_BUFFER;
    const size_t dash = name.find('-');
    if (dash == std::string::npos)
        return 0;
    const std::string kind = name.substr(0, dash);
    const std::string type = name.substr(dash + 1);
    const uint32_t kindBit = kind == "vector" ? PIN_VECTOR : kind == "scalar" ? PIN_SCALAR : 0;
    const uint32_t typeBit = type == "i8"  ? PIN_INT8
                           : type == "i16" ? PIN_INT16
                           : type == "i32" ? PIN_INT32
                           : type == "f32" ? PIN_FLOAT32
                           : type == "f64" ? PIN_FLOAT64
                           : 0;
    // Both halves must be known. "vector-i16" gives two bits, while "vector-x" or "vector-i16-x"
    // gives 0, since the split is at the first dash and the rest is compared whole.
    return kindBit && typeBit ? kindBit | typeBit : 0;
}

// Repeated options overwrite earlier ones, but a second input file is an error. Options are filled
// in as they are read, so after a false return they may hold part of the command line and must not
// be used.
bool ParsePlayOptions(const std::vector<std::string>& args, PlayOptions& options, std::string& reason)
{
    bool blocksGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        // "--name=value" and "--name value" both work.
        const size_t equals = name.find('=');
        // Only long options are split, and at the first equals sign: "--output=a=b.wav" gives
        // "a=b.wav". A file name such as "a=b.wav" stays whole, and "-o=x" ends up as an unknown
        // option.
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }
        // Fetches the option's value, from behind the equals sign or from the next argument.
        // Advancing i here keeps the loop from reading that value as an argument of its own. The
        // next argument is taken even if it starts with a dash, so "-o -" yields the name "-".
        auto take = [&]() -> bool {
            if (hasValue)
                return true;
            if (i + 1 >= args.size()) {
                reason = "option " + name + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        // Returns false so that a branch can set the reason and leave in one statement.
        auto range = [&](const std::string& what) {
            reason = "option " + name + ": '" + value + "' is not " + what;
            return false;
        };
        int64_t number = 0;

        if (name == "-o" || name == "--output") {
            if (!take())
                return false;
            options.Output = value;
        } else if (name == "--module") {
            if (!take())
                return false;
            options.ModulePath = value;
        } else if (name == "--type") {
            if (!take())
                return false;
            options.Type = FileTypeOfName(value);
            if (options.Type < 0)
                return range("one of wav, i08, i16, i32, f32, f64");
        } else if (name == "--channels") {
            if (!take())
                return false;
            if (!ParseInteger(value, 1, 8, number))
                return range("a channel count from 1 to 8");
            options.Channels = int32_t(number);
            options.ChannelsGiven = true;
        } else if (name == "--block") {
            if (!take())
                return false;
            if (!ParseInteger(value, 1, 65536, number))
                return range("a block length from 1 to 65536");
            options.BlockLength = int32_t(number);
        } else if (name == "--pins") {
            if (!take())
                return false;
            options.PinFlags = PinFlagsOfName(value);
            if (!options.PinFlags)
                return range("playbuffer, vector-T or scalar-T with T one of i8, i16, i32, f32, f64");
            options.PinsGiven = true;
        } else if (name == "--blocks") {
            if (!take())
                return false;
            if (!ParseInteger(value, 1, 100000000, number))
                return range("a block count from 1 to 100000000");
            options.Blocks = number;
            blocksGiven = true;
        } else if (name == "--loop-seconds") {
            if (!take())
                return false;
            // ParseNumber writes to the option only on success, so a rejected value leaves the
            // previous one in place.
            if (!ParseNumber(value, 0.0, 86400.0, options.LoopSeconds))
                return range("a duration above 0 and at most 86400 seconds");
        } else if (name == "--format") {
            if (!take())
                return false;
            if (value == "pcm16")
                options.Format = OutputFormat::Pcm16;
            else if (value == "float32")
                options.Format = OutputFormat::Float32;
            else
                return range("pcm16 or float32");
        } else if (name == "--rate") {
            if (!take())
                return false;
            if (!ParseInteger(value, 1, 768000, number))
                return range("a sample rate from 1 to 768000");
            options.Rate = uint32_t(number);
        } else if (name == "--device") {
            if (!take())
                return false;
            if (value != "16" && value != "32")
                return range("16 or 32");
            options.DeviceBits = value == "16" ? 16 : 32;
        } else if (name == "--full-scale") {
            if (!take())
                return false;
            if (!ParseNumber(value, 0.0, 1e300, options.FullScale))
                return range("a positive number");
        } else if (name == "--speed") {
            if (!take())
                return false;
            if (!ParseNumber(value, 0.0, 1000.0, options.Speed))
                return range("a speed above 0 and at most 1000 times real time");
        } else if (name == "--adjust") {
            if (hasValue) {
                reason = "option --adjust takes no value";
                return false;
            }
            options.Adjust = true;
        } else if (!name.empty() && name[0] == '-' && name != "-") {
            reason = "unknown option " + name;
            return false;
        } else if (options.Input.empty()) {
            options.Input = name;
        } else {
            reason = "unexpected argument '" + name + "'";
            return false;
        }
    }
    if (options.Input.empty()) {
        reason = "play needs a sample file";
        return false;
    }
    if (options.Output.empty()) {
        reason = "play needs an output file (-o out.wav)";
        return false;
    }
    if (blocksGiven && options.LoopSeconds > 0.0) {
        reason = "--blocks and --loop-seconds exclude each other";
        return false;
    }
    // An explicit --type wins; the extension is consulted only without one.
    if (options.Type < 0) {
        options.Type = FileTypeOfPath(options.Input);
        if (options.Type < 0) {
            reason = "cannot tell the type of '" + options.Input + "' from its name; give --type";
            return false;
        }
    }
    // This has to follow the lookup above, so that it also catches a WAV type found by extension,
    // wherever --channels stood.
    if (options.Type == Wave16 && options.ChannelsGiven) {
        reason = "--channels is for raw files; a WAV file's header gives its channel count";
        return false;
    }
    return true;
}

} // namespace refhost::cli
