#pragma once

// Hooks through which tests reach what the real system needs gigabytes or a console for: the RIFF
// size past which a WAV file becomes RF64, and the console's events on win32. Production code
// never calls them.

#include <cstdint>

namespace refhost::cli::testhooks {

// The limit for outputs committed from now on; 0 gives the real one (0xFFFFFFFF) back. Set it
// while no output commits.
void SetRiffSizeLimit(uint64_t bytes);

// For the writers: the limit in force.
uint64_t RiffSizeLimit();

// win32: runs the console handler for `event` (CTRL_C_EVENT, CTRL_CLOSE_EVENT, ...) on this
// thread, as the system would on one of its own; answers what the handler answers (false: the
// system's handler is to end the process). Under the tests there is no console to press keys in.
bool RunConsoleHandler(unsigned long event);

} // namespace refhost::cli::testhooks
