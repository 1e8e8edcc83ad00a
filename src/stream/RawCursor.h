#pragma once

// The open raw file's position, followed by the stream itself (PlugIn::RawFilePosition). Asking
// the C library for it costs a system call on some targets (a seek through the operating system),
// which would be paid in every block for the progress report alone. Every read and seek of RawFile
// goes through these routines, which keep it; -1 means "not known: ask the file".
// Threads: whoever holds the stream (Process, or a host thread under the host's lock).

#include <cstddef>
#include <cstdint>

#include "host/PlugIn.h"

// The raw file's position in bytes from its start; -1 when closed.
inline int64_t RawPosition(PlugIn& self)
{
    if (!self.RawFile.IsOpen())
        return -1;
    if (self.RawFilePosition < 0)
        self.RawFilePosition = self.RawFile.Tell();
    return self.RawFilePosition;
}

// After a read that asked `asked` items of `size` bytes and got `got`: a whole read moves the file
// by exactly its bytes; a short one may have taken part of an item too, so the file is asked.
inline void RawReadDone(PlugIn& self, size_t got, size_t asked, size_t size)
{
    if (got == asked && self.RawFilePosition >= 0)
        self.RawFilePosition += int64_t(got * size);
    else
        self.RawFilePosition = self.RawFile.Tell();
}

// A seek of RawFile to `offset` from the start; false (position unchanged) when it failed.
inline bool RawSeek(PlugIn& self, int64_t offset)
{
    const bool moved = self.RawFile.Seek(offset, platform::FileStream::Origin::Begin);
    self.RawFilePosition = moved ? offset : self.RawFile.Tell();
    return moved;
}
