/*
 * Turns the argument list into a CommandLine and runs the JACK host with it. ParseArguments walks
 * the arguments once, left to right, filling the nested setup as it goes and stopping at the first
 * error with a reason. Main turns that into usage text and an exit status, or hands the options to
 * Run. A failed parse can leave the line partly filled, and Main then uses only its output
 * switches.
 */
#include "Arguments.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "PlayOptions.h"
#include "host/PinFormat.h"

namespace refhost::jack {

const char* const kUsageText =
    "usage: tessaron-jack FILE [--type wav|i08|i16|i32|f32|f64] [--channels N] [--pins playbuffer|vector-T]\n"
    "                     [--device 16|32] [--adjust] [--loop] [--server NAME] [--seconds S]\n"
    "                     [--connect PORT...] [--script FILE] [--name CLIENT] [--module PATH] [--json] [--quiet]\n"
    "  Plays FILE into a running JACK server, one block of the plug-in a period; T is one of i8 i16 i32 f32 f64.\n"
    "  --connect feeds the ports given (e.g. system:playback_1 system:playback_2) with channels 0, 1, ... in turn.\n"
    "  Ends after --seconds, at the end of the file without --loop, or on Ctrl-C. A server without a sound card:\n"
    "    jackd -r -d dummy -r 48000 -p 64\n";

namespace {

// strtol alone would accept "12x" or an empty string, so the number must reach the end of a
// non-empty text. errno is cleared first because a successful call does not reset it. On failure
// `value` is left untouched.
bool ParseWhole(const std::string& text, long low, long high, long& value)
{
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || errno != 0 || *end != '\0' || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

bool ParseTime(const std::string& text, double& value)
{
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // strtod also reads "inf" and "nan", which the finite check turns away; 0 is refused as well.
    if (text.empty() || errno != 0 || *end != '\0' || !std::isfinite(parsed) || parsed <= 0)
        return false;
    value = parsed;
    return true;
}

} // namespace

bool ParseArguments(const std::vector<std::string>& args, CommandLine& line, std::string& reason)
{
    Options& options = line.Run;
    cli::PlaySetup& setup = options.Setup;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        // Moves i on to the option's value, so it may be called once per option and only after
        // hasValue has been tested; the conditions below rely on || stopping first.
        auto value = [&]() -> const std::string& { return args[++i]; };
        auto needs = [&](const char* what) {
            reason = "option " + arg + " needs " + what;
            return false;
        };
        if (arg == "--help" || arg == "-h") {
            line.Help = true;
        } else if (arg == "--json") {
            line.Json = true;
        } else if (arg == "--quiet") {
            line.Quiet = true;
        } else if (arg == "--adjust") {
            setup.Adjust = true;
        } else if (arg == "--loop") {
            setup.Loop = true;
        } else if (arg == "--type") {
            if (!hasValue || (setup.Type = cli::FileTypeOfName(value())) < 0)
                return needs("one of wav, i08, i16, i32, f32, f64");
        } else if (arg == "--channels") {
            long channels = 0;
            if (!hasValue || !ParseWhole(value(), 1, 8, channels))
                return needs("a channel count from 1 to 8");
            setup.Channels = int32_t(channels);
            setup.ChannelsGiven = true;
        } else if (arg == "--pins") {
            if (!hasValue || (setup.PinFlags = cli::PinFlagsOfName(value())) == 0)
                return needs("playbuffer or vector-T, T one of i8 i16 i32 f32 f64");
        } else if (arg == "--device") {
            long bits = 0;
            // 24 passes the range but is neither of the two accepted widths.
            if (!hasValue || !ParseWhole(value(), 16, 32, bits) || (bits != 16 && bits != 32))
                return needs("16 or 32");
            setup.DeviceBits = int32_t(bits);
        } else if (arg == "--seconds") {
            if (!hasValue || !ParseTime(value(), options.Seconds))
                return needs("a time in seconds above 0");
        } else if (arg == "--connect") {
            if (!hasValue || args[i + 1].rfind("--", 0) == 0)
                return needs("one port or more");
            // Takes everything up to the next argument that starts with "--": `--connect a b
            // --loop` adds a and b. A sample file placed straight after the ports is therefore
            // read as one more port.
            while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0)
                options.Connect.push_back(args[++i]);
        } else if (arg == "--server" || arg == "--script" || arg == "--name" || arg == "--module") {
            if (!hasValue || args[i + 1].empty())
                return needs("a value");
            std::string& target = arg == "--server" ? options.Server
                                : arg == "--script" ? options.Script
                                : arg == "--name"   ? options.ClientName
                                                    : options.ModulePath;
            target = value();
        } else if (!arg.empty() && arg[0] == '-') {
            reason = "unknown option " + arg;
            return false;
        } else if (setup.Input.empty()) {
            setup.Input = arg;
        } else {
            reason = "unexpected argument '" + arg + "'";
            return false;
        }
    }
    // Checked after the loop, so --help works without a file wherever it stands.
    if (setup.Input.empty() && !line.Help) {
        reason = "no sample file given";
        return false;
    }
    return true;
}

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    CommandLine line;
    std::string reason;
    const bool parsed = ParseArguments(args, line, reason);
    // Built even after a failed parse, so that the error honours --json and --quiet if they came
    // before the argument that failed.
    cli::Console console{out, err, line.Json, line.Quiet};
    if (!parsed) {
        err << kUsageText;
        return console.Fail(reason, cli::kUsage);
    }
    if (line.Help) {
        out << kUsageText;
        return cli::kDone;
    }
    // An exception derived from std::exception that leaves Run ends as a reported failure here
    // instead of passing out of Main.
    try {
        return Run(line.Run, console);
    } catch (const std::exception& e) {
        return console.Fail(e.what());
    }
}

} // namespace refhost::jack
