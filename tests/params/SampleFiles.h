#pragma once

// Small sample files made by the parameter tests, in scratch folders that go away with the test.

#include <cstdint>
#include <string>
#include <vector>

#include "support/ScratchDir.h"

namespace paramtest {

using testsupport::HostDirectory;
using testsupport::ScratchDir;
using testsupport::WriteBytes;

// A 16-bit PCM RIFF/WAVE file with `channels` channels and `frames` frames of a ramp.
// The header's channel count may be anything, 0 included.
void WriteWav(const std::string& path, uint16_t channels, uint32_t frames);
// A headerless file of `bytes` bytes.
void WriteRaw(const std::string& path, size_t bytes);

} // namespace paramtest
