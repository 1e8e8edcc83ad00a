#pragma once

// The scratch directory at run time: the fixed sample files every target may name, and the
// directory of this process for the files it writes itself.

#include <cstdint>
#include <string>
#include <vector>

#include "ScratchFiles.h"

namespace fuzzsupport {

// Start-up: creates the scratch directory and writes the fixed sample files (each through a
// file of this process that is then renamed into place, so that parallel fuzzing processes never
// see half a file); removes what processes that are gone left behind. Ends the process when the
// directory cannot be had.
void PrepareScratch();

// This process's own directory below kScratchRoot (created by PrepareScratch, removed at exit).
const std::string& ProcessDirectory();

// The bytes of one fixed sample file (the seed generator writes seeds from the same bytes).
std::vector<uint8_t> ScratchSampleBytes(const ScratchFile& file);

// The full path of a fixed sample file.
std::string ScratchPath(const char* name);

// Writes `bytes` to `path` (below the scratch directory); false when it cannot.
bool WriteScratchFile(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace fuzzsupport
