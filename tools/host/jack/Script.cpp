/*
 * Turns the text of a timed script into a checked list of steps, so that a bad line is refused
 * before any change is made. LoadScript reads the file and hands its text and folder to
 * ParseScript, which cuts it into lines and passes each one that is not blank or a comment to
 * ParseLine. That splits off the time and the change and checks the value by the rule for that
 * change. An error text gains context on the way up: the line number in ParseScript, the script's
 * path in LoadScript.
 */
#include "Script.h"

#include <cstdio>
#include <cstdlib>

#include "PlaySetup.h"
#include "host/PinFormat.h"
#include "platform/Path.h"
#include "stream/FileType.h"

namespace refhost::jack {

namespace {

constexpr size_t kMaxPathBytes = 1023; // the plug-in's file name parameter holds 1024 with its end

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string Trimmed(const std::string& text)
{
    // The kept part is [from, to). Text of blanks alone brings from up to to, which gives an empty
    // string.
    size_t from = 0, to = text.size();
    while (from < to && IsBlank(text[from]))
        ++from;
    while (to > from && IsBlank(text[to - 1]))
        --to;
    return text.substr(from, to - from);
}

// The first word of `text` from `at`, and where the next begins.
std::string NextWord(const std::string& text, size_t& at)
{
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    const size_t from = at;
    while (at < text.size() && !IsBlank(text[at]))
        ++at;
    return text.substr(from, at - from);
}

// Digits with at most one point, nothing else: no sign, exponent, hex or infinity.
bool ParseSeconds(const std::string& word, double& seconds)
{
    // The length cap keeps the number far inside a double's range, so the conversion cannot
    // overflow to infinity.
    if (word.empty() || word.size() > 32)
        return false;
    int points = 0, digits = 0;
    for (char c : word) {
        if (c == '.')
            ++points;
        else if (c >= '0' && c <= '9')
            ++digits;
        else
            return false;
    }
    // "5." and ".5" pass, while "." alone has no digit and "1.2.3" has two points.
    if (points > 1 || digits == 0)
        return false;
    seconds = std::strtod(word.c_str(), nullptr);
    return seconds <= kMaxScriptSeconds;
}

bool ParsePercent(const std::string& word, int32_t& percent)
{
    if (word.empty() || word.size() > 3)
        return false;
    // Three digits at most means value stays below 1000 and cannot overflow. Leading zeros are
    // fine: "007" gives 7.
    int32_t value = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value > 100)
        return false;
    percent = value;
    return true;
}

bool ParseSwitch(const std::string& word, bool& on)
{
    if (word == "on" || word == "off") {
        on = word == "on";
        return true;
    }
    return false;
}

std::string FolderOf(const std::string& path)
{
    // The separator stays on the folder so that a relative name can simply be appended: "a/b.txt"
    // gives "a/". A bare file name gives an empty folder, and paths in the script then stay as
    // written.
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

bool IsAbsolute(const std::string& path)
{
    // A colon in second place counts as a drive, so "C:x.wav" is also left as written.
    return !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}

// One line that is not blank or a comment. False with what is wrong.
bool ParseLine(const std::string& line, const std::string& folder, int32_t fileType, ScriptStep& step, std::string& wrong)
{
    size_t at = 0;
    const std::string time = NextWord(line, at);
    if (!ParseSeconds(time, step.Seconds)) {
        wrong = "'" + time + "' is not a time in seconds from 0 to " + std::to_string(int(kMaxScriptSeconds));
        return false;
    }
    const std::string change = NextWord(line, at);
    // For "4 file my song.wav" the two words taken are "4" and "file", and "my song.wav" is left.
    // If nothing follows the change, at equals the line's size, which substr accepts, and value is
    // empty.
    const std::string value = Trimmed(line.substr(at));
    // The path is the rest of the line, blanks and all; every other change takes one word.
    if (change != "file" && value.find_first_of(" \t") != std::string::npos) {
        wrong = "'" + change + "' takes one value, not '" + value + "'";
        return false;
    }
    if (change == "loop" || change == "pause") {
        step.Change = change == "loop" ? ScriptChange::Loop : ScriptChange::Pause;
        if (!ParseSwitch(value, step.On)) {
            wrong = change + " takes on or off, not '" + value + "'";
            return false;
        }
        return true;
    }
    if (change == "position") {
        step.Change = ScriptChange::Position;
        if (!ParsePercent(value, step.Percent)) {
            wrong = "position takes a whole percentage from 0 to 100, not '" + value + "'";
            return false;
        }
        return true;
    }
    if (change == "file") {
        step.Change = ScriptChange::File;
        if (value.empty()) {
            wrong = "file takes a path";
            return false;
        }
        step.Path = IsAbsolute(value) ? value : folder + value;
        // Measured after the folder is joined on, since the full path is what the plug-in
        // receives.
        if (step.Path.size() > kMaxPathBytes) {
            wrong = "the path is " + std::to_string(step.Path.size()) + " bytes long; the plug-in takes at most " +
                    std::to_string(kMaxPathBytes);
            return false;
        }
        const std::string extension = platform::PathExtension(step.Path.c_str());
        if (!extension.empty() && !FileTypeAcceptsExtension(fileType, extension.c_str())) {
            const FileTypeInfo* info = FileTypeOf(fileType);
            wrong = "'" + value + "' is not a " + std::string(info ? info->Name : "?") +
                    " file by its extension, and the type cannot change while playing";
            return false;
        }
        return true;
    }
    if (change == "pins") {
        step.Change = ScriptChange::Pins;
        // Zero flags stand for a name that is not known, so they are tested before the scalar bit.
        step.PinFlags = cli::PinFlagsOfName(value);
        if (step.PinFlags == 0) {
            wrong = "pins takes playbuffer or vector-T (T: i8 i16 i32 f32 f64), not '" + value + "'";
            return false;
        }
        if (step.PinFlags & PIN_SCALAR) {
            wrong = "scalar pins hold one sample a block, and a port plays a period of them";
            return false;
        }
        return true;
    }
    // A line with only a time also ends up here, with change empty.
    wrong = change.empty() ? "a time needs a change after it" : "no change is called '" + change + "'";
    return false;
}

} // namespace

bool ParseScript(const std::string& text, const std::string& folder, int32_t fileType, std::vector<ScriptStep>& steps,
                 std::string& reason)
{
    // On failure the steps parsed before the bad line stay in the list, so callers must use it
    // only after true.
    steps.clear();
    if (text.size() > kMaxScriptBytes) {
        reason = "the script holds " + std::to_string(text.size()) + " bytes, more than " +
                 std::to_string(kMaxScriptBytes);
        return false;
    }
    if (!FileTypeOf(fileType)) {
        reason = "no file type chosen";
        return false;
    }
    int number = 0;
    for (size_t from = 0; from < text.size();) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        ++number;
        const std::string prefix = "line " + std::to_string(number) + ": ";
        // Measured before trimming, so blanks and a carriage return at the ends count too.
        if (end - from > kMaxScriptLine) {
            reason = prefix + "longer than " + std::to_string(kMaxScriptLine) + " bytes";
            return false;
        }
        const std::string line = Trimmed(text.substr(from, end - from));
        // Moved on before the continue below, which would otherwise loop forever on a blank line.
        // A last line without a newline sets from past the end and finishes the loop.
        from = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        // C strings end at the first NUL, so a path holding one would be cut short where c_str()
        // is used.
        if (line.find('\0') != std::string::npos) {
            reason = prefix + "holds a NUL byte";
            return false;
        }
        if (steps.size() >= kMaxScriptSteps) {
            reason = prefix + "more than " + std::to_string(kMaxScriptSteps) + " changes";
            return false;
        }
        ScriptStep step;
        std::string wrong;
        if (!ParseLine(line, folder, fileType, step, wrong)) {
            reason = prefix + wrong;
            return false;
        }
        // Equal times are allowed and keep their order in the script. The runner walks the steps
        // in sequence, so it relies on times that never decrease.
        if (!steps.empty() && step.Seconds < steps.back().Seconds) {
            reason = prefix + "its time goes back from line " + std::to_string(steps.back().Line);
            return false;
        }
        step.Line = number;
        step.Text = line;
        steps.push_back(std::move(step));
    }
    return true;
}

bool LoadScript(const std::string& path, int32_t fileType, std::vector<ScriptStep>& steps, std::string& reason)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        reason = "cannot read the script '" + path + "'";
        return false;
    }
    std::string text;
    char chunk[4096];
    size_t got = 0;
    // One byte past the limit is enough to know the script is too long.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0 && text.size() <= kMaxScriptBytes)
        text.append(chunk, got);
    // A read of zero bytes means either the end or an error; only ferror tells them apart, and it
    // must be asked before the file is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        reason = "cannot read the script '" + path + "'";
        return false;
    }
    if (!ParseScript(text, FolderOf(path), fileType, steps, reason)) {
        reason = "script '" + path + "', " + reason;
        return false;
    }
    return true;
}

} // namespace refhost::jack
