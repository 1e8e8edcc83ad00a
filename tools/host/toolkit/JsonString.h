#pragma once

// Texts as JSON strings, for every program of the host side that writes JSON (the command line's
// events, the validator's report). A text is bytes: a path or what a module wrote need not be
// UTF-8, yet the line written must be.

#include <string>

namespace refhost {

// `text` as a quoted JSON string, valid UTF-8 whatever its bytes. A well-formed UTF-8 sequence
// is kept as it is; a byte that is no part of one (a stray continuation byte, a sequence cut
// short, an overlong form, a surrogate, a code point past U+10FFFF) is written as the escape
// \udcXX of its value (a "surrogate escape"), so that a reader can still tell the byte. The quote,
// the backslash and the control characters (DEL among them) are escaped.
std::string JsonString(const std::string& text);

} // namespace refhost
