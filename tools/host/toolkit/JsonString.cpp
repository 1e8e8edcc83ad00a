#include "JsonString.h"

#include <cstdio>

namespace refhost {

namespace {

// The length of the well-formed UTF-8 sequence at `text[at]`, or 0 when the bytes there are none.
// The second byte's range rules out the overlong forms (E0, F0), the surrogates (ED) and what lies
// past U+10FFFF (F4); C0, C1 and F5 to FF never lead a sequence.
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

} // namespace

std::string JsonString(const std::string& text)
{
    std::string json = "\"";
    json.reserve(text.size() + 2);
    char escaped[8];
    for (size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        const size_t length = Utf8SequenceAt(text, at);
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
        case '"': json += "\\\""; break;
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

} // namespace refhost
