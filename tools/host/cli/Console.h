#pragma once

// Where a command's words go: results on `Out` (or on `Err` while the samples themselves go to
// standard output), one line per failure on `Err`, as text or, with --json, as one JSON object per
// line. The progress line is drawn only on a terminal.

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace refhost::cli {

// Exit statuses of every command.
enum ExitStatus : int {
    kDone = 0,          // the command did what it was asked
    kFailed = 1,        // it could not (a file, the module, the disk, an interrupt)
    kUsage = 2,         // the command line was wrong
    kContractBroken = 3, // the module broke a rule of the host interface (the work is still complete)
    kOwnError = 4        // the tool's own part failed (validate: its host), whatever the module did
};

// `text` fit for one line of a terminal: control characters (a newline in a file name, an escape
// sequence) shown as \n, \r, \t or \xNN instead of acting.
std::string OneLine(const std::string& text);

// One JSON value, already written out. Texts are written as valid UTF-8 whatever their bytes.
class JsonValue {
public:
    JsonValue(const char* text);
    JsonValue(const std::string& text);
    JsonValue(bool value);
    JsonValue(int value) : JsonValue(int64_t(value)) {}
    JsonValue(int64_t value);
    JsonValue(uint64_t value);
    JsonValue(double value);
    static JsonValue Raw(std::string json); // an object or array written by the caller
    static JsonValue Array(const std::vector<JsonValue>& items);
    const std::string& Text() const { return Json; }

private:
    JsonValue() = default;
    std::string Json;
};
using JsonField = std::pair<const char*, JsonValue>;
std::string JsonObject(std::initializer_list<JsonField> fields);
std::string JsonObject(const std::vector<JsonField>& fields);

struct Console {
    std::ostream& Out;
    std::ostream& Err;
    bool Json = false;          // --json
    bool Quiet = false;         // --quiet: failures and warnings only
    bool ErrIsTerminal = false; // the progress line is drawn only then
    bool ResultsToErr = false;  // set while the samples go to standard output

    std::ostream& Results() const { return ResultsToErr ? Err : Out; }

    // A failure: one line on Err ("tessaron-host: ..."), or a JSON "error" event. Returns `status`.
    int Fail(const std::string& what, int status = kFailed) const;
    // A warning that does not fail the command (clipped samples, a rule the module broke).
    void Warn(const std::string& what, std::initializer_list<JsonField> fields = {}) const;
    // An event of the work: "status rose in block 3" as text, {"event":"status_rose",...} in JSON.
    // Not shown with --quiet; an empty text is shown only in JSON.
    void Event(const std::string& text, const char* name, std::initializer_list<JsonField> fields) const;
    // A result shown in JSON only (text stays quiet on success), as the event `name`.
    void Result(const char* name, const std::vector<JsonField>& fields) const;
};

} // namespace refhost::cli
