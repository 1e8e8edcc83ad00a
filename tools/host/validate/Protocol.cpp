/*
 * Packs a list of fields into one line and unpacks it again. Separators inside a field are
 * escaped, so a raw tab in an encoded line always parts two fields.
 */
#include "Protocol.h"

namespace refhost::validate::protocol {

std::string Encode(const std::vector<std::string>& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i)
            line += '\t';
        for (char c : fields[i]) {
            switch (c) {
            case '\\': line += "\\\\"; break;
            case '\t': line += "\\t"; break;
            case '\n': line += "\\n"; break;
            case '\r': line += "\\r"; break;
            default: line += c; break;
            }
        }
    }
    return line;
}

std::vector<std::string> Decode(const std::string& line)
{
    // Starting with one field makes an empty line decode to one empty field, not to none.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else if (c != '\r') {
            // Only an unescaped carriage return is dropped; one inside a field travels escaped and
            // survives.
            fields.back() += c;
        }
    }
    return fields;
}

} // namespace refhost::validate::protocol
