#pragma once

// What the command line learns about a sample file before handing it to the plug-in: whether it is
// a regular file it can read (a FIFO or a device is refused without being opened for a blocking
// read), its size, and for a WAV file what the plug-in's own chunk walk finds in it.

#include <cstdint>
#include <string>

#include "stream/WavWalk.h"

namespace refhost::cli {

struct SampleFileFacts {
    bool Readable = false;  // a regular file that opened for reading
    std::string NotReadable; // why not: "it is a FIFO", or the system's reason
    bool NotRegular = false; // the path names a FIFO, a device, a directory: nothing to play
    uint64_t Bytes = 0;
    // WAV files: the plug-in's walk over the file's chunks.
    bool Walked = false;
    WavLayout Wav;
};

// Reads the facts of `path`; `walkWav`: walks its chunks as a WAV file's.
SampleFileFacts InspectSampleFile(const std::string& path, bool walkWav);

} // namespace refhost::cli
