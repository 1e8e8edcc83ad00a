#pragma once

// For triage: with TESSARON_FUZZ_NARRATE set in the environment, a target says what it does to
// the effect, step by step, with the host's pins after each step, so that the last lines before
// a sanitizer's report show how the input got there. Silent otherwise.

#include "ReferenceHost.h"

namespace fuzzsupport {

bool Narrating();
// printf-style; one line.
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The host's pins: flags, Count and buffer bytes of each.
void SayPins(refhost::Instance& host);

} // namespace fuzzsupport
