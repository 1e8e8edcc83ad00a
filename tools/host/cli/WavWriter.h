#pragma once

// The command line's output file: a WAV file of 16-bit PCM or 32-bit float samples. It is written
// under a temporary name that is renamed at the end, so that a failed run leaves no empty or
// partial output behind.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace refhost::cli {

enum class OutputFormat { Pcm16, Float32 };

class WavWriter {
public:
    ~WavWriter(); // removes the temporary file unless Commit succeeded
    // Creates the temporary file beside `path`; false with a reason when it cannot.
    bool Open(const std::string& path, std::string* reason);
    // Writes the header and the samples (interleaved, full scale +-1.0) and renames the file.
    bool Commit(const std::vector<float>& samples, int channels, uint32_t rate, OutputFormat format, std::string* reason);
    void Discard();

private:
    std::string Target;
    std::string Temporary;
    std::FILE*  File = nullptr;
};

} // namespace refhost::cli
