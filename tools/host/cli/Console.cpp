/*
 * Turns what a command reports into single lines, either plain text or one JSON object. Each
 * JsonValue holds text already encoded as JSON, so JsonObject only has to join the fields.
 * Failures and warnings go to Err even when Quiet is set, while events and results go to Results()
 * and are dropped by it.
 */
#include "Console.h"

#include <cmath>
#include <cstdio>

#include "JsonString.h"

namespace refhost::cli {

std::string OneLine(const std::string& text)
{
    std::string line;
    for (const char ch : text) {
        // Without the cast, bytes of UTF-8 text could be negative where char is signed and be
        // escaped as control characters.
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        case '\t': line += "\\t"; break;
        default:
            // An escape byte becomes \x1b. Backslashes are not doubled, so the result is for
            // reading and cannot be turned back reliably.
            if (c < 0x20 || c == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                line += escaped;
            } else {
                line += ch;
            }
        }
    }
    return line;
}

// A null pointer becomes the empty JSON string.
JsonValue::JsonValue(const char* text) : Json(JsonString(text ? text : "")) {}
JsonValue::JsonValue(const std::string& text) : Json(JsonString(text)) {}
JsonValue::JsonValue(bool value) : Json(value ? "true" : "false") {}
JsonValue::JsonValue(int64_t value) : Json(std::to_string(value)) {}
JsonValue::JsonValue(uint64_t value) : Json(std::to_string(value)) {}

JsonValue::JsonValue(double value)
{
    // JSON has no infinities or NaN: a level of silence is -inf, written as null.
    if (!std::isfinite(value)) {
        Json = "null";
        return;
    }
    char text[32];
    // 17 significant digits let a double be read back exactly, at the price of 0.1 appearing as
    // 0.10000000000000001.
    std::snprintf(text, sizeof text, "%.17g", value);
    Json = text;
}

JsonValue JsonValue::Raw(std::string json)
{
    // Nothing is checked or escaped, so the caller must pass valid JSON.
    JsonValue value;
    value.Json = std::move(json);
    return value;
}

JsonValue JsonValue::Array(const std::vector<JsonValue>& items)
{
    std::string json = "[";
    for (size_t i = 0; i < items.size(); ++i)
        json += (i ? "," : "") + items[i].Text();
    return Raw(json + "]");
}

std::string JsonObject(const std::vector<JsonField>& fields)
{
    std::string json = "{";
    // Fields keep their order, and repeated names are not merged.
    for (size_t i = 0; i < fields.size(); ++i)
        json += (i ? "," : "") + JsonString(fields[i].first) + ":" + fields[i].second.Text();
    return json + "}";
}

std::string JsonObject(std::initializer_list<JsonField> fields)
{
    return JsonObject(std::vector<JsonField>(fields));
}

int Console::Fail(const std::string& what, int status) const
{
    if (Json)
        Err << JsonObject({{"event", "error"}, {"message", what}, {"exit", status}}) << "\n";
    else
        Err << "tessaron-host: " << OneLine(what) << "\n";
    return status;
}

void Console::Warn(const std::string& what, std::initializer_list<JsonField> fields) const
{
    if (Json) {
        std::vector<JsonField> all{{"event", "warning"}, {"message", what}};
        all.insert(all.end(), fields.begin(), fields.end());
        Err << JsonObject(all) << "\n";
    } else {
        Err << "tessaron-host: warning: " << OneLine(what) << "\n";
    }
}

void Console::Event(const std::string& text, const char* name, std::initializer_list<JsonField> fields) const
{
    if (Quiet)
        return;
    if (Json) {
        std::vector<JsonField> all{{"event", name}};
        all.insert(all.end(), fields.begin(), fields.end());
        // JSON output includes events with an empty text; plain output skips them.
        Results() << JsonObject(all) << "\n";
    } else if (!text.empty()) {
        Results() << OneLine(text) << "\n";
    }
}

} // namespace refhost::cli

namespace refhost::cli {

void Console::Result(const char* name, const std::vector<JsonField>& fields) const
{
    // Plain output gets nothing from here, so a command must print its readable form by other
    // means.
    if (Quiet || !Json)
        return;
    std::vector<JsonField> all{{"event", name}};
    all.insert(all.end(), fields.begin(), fields.end());
    Results() << JsonObject(all) << "\n";
}

} // namespace refhost::cli
