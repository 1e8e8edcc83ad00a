// Every text written into JSON comes out valid UTF-8 with its bytes still told: UTF-8 as it is,
// every other byte as a surrogate escape, the characters JSON reserves escaped.

#include <gtest/gtest.h>

#include <string>

#include "JsonString.h"

namespace {

struct Case {
    const char* What;
    std::string Text;
    std::string Json; // between the quotes
};

const Case kCases[] = {
    {"ASCII", "Load File ... 42", "Load File ... 42"},
    {"quote and backslash", "C:\\My \"Take\"", "C:\\\\My \\\"Take\\\""},
    {"control characters", std::string("a\n\r\tb\x01\x1f\x7f\0z", 10), "a\\n\\r\\tb\\u0001\\u001f\\u007f\\u0000z"},
    // Two, three and four bytes, and the last code points of each length.
    {"valid UTF-8", "M\xc3\xb6" "dul \xe2\x82\xac \xf0\x9d\x84\x9e \xdf\xbf \xef\xbf\xbf \xf4\x8f\xbf\xbf",
     "M\xc3\xb6" "dul \xe2\x82\xac \xf0\x9d\x84\x9e \xdf\xbf \xef\xbf\xbf \xf4\x8f\xbf\xbf"},
    {"bytes of the ANSI code page", "caf\xe9 \xff", "caf\\udce9 \\udcff"},
    {"stray continuation byte", "a\x80z", "a\\udc80z"},
    // A lead byte whose sequence is cut short: the lead is escaped, what follows is judged anew.
    {"cut sequence", "\xe2\x82z \xf0\x9d\x84", "\\udce2\\udc82z \\udcf0\\udc9d\\udc84"},
    {"cut at the end", "end\xc3", "end\\udcc3"},
    {"overlong forms", "\xc0\xaf \xc1\xbf \xe0\x80\xaf \xf0\x80\x80\xaf",
     "\\udcc0\\udcaf \\udcc1\\udcbf \\udce0\\udc80\\udcaf \\udcf0\\udc80\\udc80\\udcaf"},
    {"surrogates", "\xed\xa0\x80 \xed\xbf\xbf", "\\udced\\udca0\\udc80 \\udced\\udcbf\\udcbf"},
    {"past U+10FFFF", "\xf4\x90\x80\x80 \xf5\x80", "\\udcf4\\udc90\\udc80\\udc80 \\udcf5\\udc80"},
};

TEST(JsonString, KeepsUtf8AndEscapesEveryOtherByte)
{
    for (const Case& c : kCases)
        EXPECT_EQ(refhost::JsonString(c.Text), "\"" + c.Json + "\"") << c.What;
}

} // namespace
