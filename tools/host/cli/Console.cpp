#include "Console.h"

#include <cmath>
#include <cstdio>

namespace refhost::cli {

namespace {

std::string Quoted(const std::string& text)
{
    std::string json = "\"";
    for (const unsigned char c : text) {
        switch (c) {
        case '"':  json += "\\\""; break;
        case '\\': json += "\\\\"; break;
        case '\n': json += "\\n"; break;
        case '\r': json += "\\r"; break;
        case '\t': json += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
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
        Err << "tessaron-host: " << what << "\n";
    return status;
}

void Console::Warn(const std::string& what, std::initializer_list<JsonField> fields) const
{
    if (Json) {
        std::vector<JsonField> all{{"event", "warning"}, {"message", what}};
        all.insert(all.end(), fields.begin(), fields.end());
        Err << JsonObject(all) << "\n";
    } else {
        Err << "tessaron-host: warning: " << what << "\n";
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
        Results() << text << "\n";
    }
}

} // namespace refhost::cli
