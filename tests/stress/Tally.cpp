/*
 * Reduces each finding to a pattern and uses that as the key of a map, which holds a count and the
 * first full text. Adding and reading share the map and the running sum under one mutex.
 */
#include "Tally.h"

#include <algorithm>
#include <cctype>

namespace stress {

namespace {

// The finding with every run of digits (and a sign before it) replaced by "#".
std::string PatternOf(const std::string& text)
{
    std::string pattern;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        // A minus counts as a sign whenever a digit follows, even right after a number: "12-15"
        // becomes "##", "pin -1" becomes "pin #".
        const bool sign = text[i] == '-' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]));
        if (!digit && !sign) {
            pattern += text[i];
            continue;
        }
        pattern += '#';
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        // The for loop steps on by itself; without this the character after the digits would be
        // lost.
        --i;
    }
    return pattern;
}

} // namespace

void Findings::Add(const std::vector<std::string>& violations)
{
    std::lock_guard<std::mutex> hold(Lock);
    for (const std::string& text : violations) {
        Kind& kind = ByPattern[PatternOf(text)];
        if (kind.Count++ == 0) {
            kind.Pattern = PatternOf(text);
            kind.Example = text;
        }
        ++Sum;
    }
}

uint64_t Findings::Total() const
{
    std::lock_guard<std::mutex> hold(Lock);
    return Sum;
}

std::vector<Findings::Kind> Findings::Kinds() const
{
    std::vector<Kind> kinds;
    {
        std::lock_guard<std::mutex> hold(Lock);
        for (const auto& entry : ByPattern)
            kinds.push_back(entry.second);
    }
    // Equal counts keep the map's order, by pattern.
    std::stable_sort(kinds.begin(), kinds.end(), [](const Kind& a, const Kind& b) { return a.Count > b.Count; });
    return kinds;
}

} // namespace stress
