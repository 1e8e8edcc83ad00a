#pragma once

// The temporary files the outputs have open, kept where an interrupt handler can reach them without
// taking a lock or allocating: a fixed table of path buffers, each with an atomic state. The
// handler may run on any thread (a console handler always does on win32, a signal may go to any
// thread that does not block it), also while the owner of a slot is giving it back.

#include <string>

namespace refhost::cli::temporaries {

// Records `path`; the slot's number, or -1 when the table is full or the path too long (the output
// is then removed by its Discard only). Any thread.
int Register(const std::string& path);

// Gives the slot back, waiting for a handler that is removing its file right now. Any thread.
void Unregister(int slot);

// For the handlers: removes every registered file with `remove`, which must be safe in a signal
// handler. Never blocks.
void RemoveAll(void (*remove)(const char* path));

} // namespace refhost::cli::temporaries
