#pragma once

// The writers behind AudioOutput::Open, each given the request (checked) and the file it writes into.

#include <memory>
#include <string>

#include "AudioOutput.h"
#include "OutputFile.h"

namespace refhost::cli {

// The WAV writer of our own: every build, and standard output everywhere.
std::unique_ptr<AudioOutput> OpenOwnWavWriter(const OutputRequest& request, std::unique_ptr<OutputFile> file, std::string* reason);

// libsndfile's WAV writer, writing through `file`; native builds only.
std::unique_ptr<AudioOutput> OpenSndfileWriter(const OutputRequest& request, std::unique_ptr<OutputFile> file, std::string* reason);

// Whether this build has libsndfile.
bool SndfileBuilt();

} // namespace refhost::cli
