#pragma once

// Timed changes while the plug-in plays, as a user of a real host makes them: a script of one
// change per line,
//
//     # seconds from the start of playing, a change, its value
//     2.5 loop on
//     3 position 50
//     4 file other.wav
//     6 pins vector-f32
//     7 pause on
//
//   loop on|off          the plug-in's "Loop" parameter
//   pause on|off         its pause (the "Bypass" write)
//   position P           a seek to P percent of the file, 0 to 100
//   file PATH            the file to play, the rest of the line; a relative path is taken from the
//                        script's folder. Its type stays the one playing: its extension must be one
//                        that type opens (or none, which the plug-in completes).
//   pins KIND            the pin format: playbuffer or vector-T, T one of i8 i16 i32 f32 f64; a
//                        port takes a period of samples, so scalar pins do not play here.
//
// Blank lines and lines whose first character (after blanks) is '#' are skipped. Times are
// seconds of playing (the server's frames, not the wall clock), at most 86400, and never go back.
// A script holds at most 10000 changes, lines of at most 4096 bytes and 1 MiB in all. Any line
// that breaks a rule is refused with its number: nothing of the script runs.

#include <cstdint>
#include <string>
#include <vector>

namespace refhost::jack {

enum class ScriptChange { Loop, Pause, Position, File, Pins };

struct ScriptStep {
    double  Seconds = 0.0;
    ScriptChange Change = ScriptChange::Loop;
    bool    On = false;         // loop, pause
    int32_t Percent = 0;        // position
    std::string Path;           // file, resolved against the script's folder
    uint32_t PinFlags = 0;      // pins
    int     Line = 0;           // 1-based, for the reports
    std::string Text;           // the line as written, without its ends' blanks
};

constexpr size_t kMaxScriptBytes = 1u << 20;
constexpr size_t kMaxScriptLine = 4096;
constexpr size_t kMaxScriptSteps = 10000;
constexpr double kMaxScriptSeconds = 86400.0;

// Parses a script's text. `folder` is where relative paths start ("" = as written); `fileType` is
// the type playing. False with "line N: what is wrong" in `reason`.
bool ParseScript(const std::string& text, const std::string& folder, int32_t fileType, std::vector<ScriptStep>& steps,
                 std::string& reason);

// Reads and parses the script at `path`. False with a one-line reason that names the file.
bool LoadScript(const std::string& path, int32_t fileType, std::vector<ScriptStep>& steps, std::string& reason);

} // namespace refhost::jack
