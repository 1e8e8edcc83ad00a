/*
 * Writes optional progress lines to stderr, gated by one environment lookup that both Say and
 * SayPins check before doing anything else.
 */
#include "Narration.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzsupport {

bool Narrating()
{
    // Looked up once per process; a variable set to an empty value or to 0 still counts as on.
    static const bool on = std::getenv("TESSARON_FUZZ_NARRATE") != nullptr;
    return on;
}

void Say(const char* format, ...)
{
    if (!Narrating())
        return;
    std::va_list args;
    va_start(args, format);
    std::fputs("fuzz: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

void SayPins(refhost::Instance& host)
{
    if (!Narrating())
        return;
    std::string line;
    for (int32_t pin = 0; pin < host.PinCount(); ++pin) {
        const PinFormat format = host.PinRecord(pin);
        char one[64];
        // snprintf cuts the entry at 63 characters, so extreme values shorten it rather than
        // overrun the buffer.
        std::snprintf(one, sizeof one, " [%d: flags %#x count %d, %zu bytes]", int(pin), unsigned(format.Flags),
                      int(format.Count), host.PinBytes(pin));
        line += one;
    }
    Say("pins:%s", line.c_str());
}

} // namespace fuzzsupport
