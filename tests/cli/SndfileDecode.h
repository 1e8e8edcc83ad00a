#pragma once

// What libsndfile decodes from an audio file: the independent reading the command-line tests hold
// the tool's output (and the files of other tools) to. Native builds only.

#include <string>
#include <vector>

namespace clitest {

struct Decoded {
    int channels = 0;
    int rate = 0;
    std::vector<double> samples; // interleaved
};

// The samples with libsndfile's normalisation off, each divided by `scale`: integers come out as
// their own values over the scale (exactly, for 16- and 32-bit ones), floats as written. An empty
// result when the file does not open.
Decoded DecodeWithSndfile(const std::string& path, double scale);

} // namespace clitest
