#include "Console.h"

#include <cmath>
#include <cstdio>

namespace refhost::cli {

namespace {

// The length of the well-formed UTF-8 sequence at `text[at]`, or 0 when the bytes there are none
// (a stray continuation byte, a sequence cut short, an overlong form, a surrogate, past U+10FFFF).
size_t Utf8SequenceAt(const std::string& text, size_t at)
{
    const auto byte = [&](size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u; };
    const unsigned lead = byte(0);
    const auto tail = [&](size_t i) { return (byte(i) & 0xC0u) == 0x80u; };
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return tail(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned second = byte(1);
        const bool fits = lead == 0xE0 ? second >= 0xA0 : lead == 0xED ? second < 0xA0 : true;
        return tail(1) && tail(2) && fits ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned second = byte(1);
        const bool fits = lead == 0xF0 ? second >= 0x90 : lead == 0xF4 ? second < 0x90 : true;
        return tail(1) && tail(2) && tail(3) && fits ? 4 : 0;
    }
    return 0;
}

// A JSON string. Paths are bytes, not always UTF-8: a byte that is no part of a well-formed
// sequence is written as the escape \udcXX of its value, so that the line stays valid UTF-8 and
// the byte can still be told (the convention of "surrogate escapes").
std::string Quoted(const std::string& text)
{
    std::string json = "\"";
    for (size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        const size_t length = Utf8SequenceAt(text, at);
        char escaped[8];
        if (length == 0) {
            std::snprintf(escaped, sizeof escaped, "\\udc%02x", c);
            json += escaped;
            ++at;
            continue;
        }
        if (length > 1) {
            json.append(text, at, length);
            at += length;
            continue;
        }
        ++at;
        switch (c) {
        case '"':  json += "\\\""; break;
        case '\\': json += "\\\\"; break;
        case '\n': json += "\\n"; break;
        case '\r': json += "\\r"; break;
        case '\t': json += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                json += escaped;
            } else {
                json += char(c);
            }
        }
    }
    return json + "\"";
}

} // namespace

std::string OneLine(const std::string& text)
{
    std::string line;
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        case '\t': line += "\\t"; break;
        default:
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

JsonValue::JsonValue(const char* text) : Json(Quoted(text ? text : "")) {}
JsonValue::JsonValue(const std::string& text) : Json(Quoted(text)) {}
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
    std::snprintf(text, sizeof text, "%.17g", value);
    Json = text;
}

JsonValue JsonValue::Raw(std::string json)
{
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
    for (size_t i = 0; i < fields.size(); ++i)
        json += (i ? "," : "") + Quoted(fields[i].first) + ":" + fields[i].second.Text();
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
        Results() << JsonObject(all) << "\n";
    } else if (!text.empty()) {
        Results() << OneLine(text) << "\n";
    }
}

} // namespace refhost::cli

namespace refhost::cli {

void Console::Result(const char* name, const std::vector<JsonField>& fields) const
{
    if (Quiet || !Json)
        return;
    std::vector<JsonField> all{{"event", name}};
    all.insert(all.end(), fields.begin(), fields.end());
    Results() << JsonObject(all) << "\n";
}

} // namespace refhost::cli
