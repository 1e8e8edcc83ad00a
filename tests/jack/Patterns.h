#pragma once

// Sample files whose every frame tells its own place in the file: a frame that reaches a capture
// client decodes to the frame of the file it came from, so that a recording can be checked block
// by block against the file, wherever playing started, jumped or looped.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace jacktest {

class Pattern {
public:
    virtual ~Pattern() = default;
    virtual uint32_t Frames() const = 0;
    // What a port carries for channel `k` (0 or 1) of frame `j`: the file's sample at full scale.
    virtual float Expected(uint32_t j, int k) const = 0;
    // The frame whose two channels carry `left` and `right`; -1 when no frame of the file does.
    virtual int64_t Decode(float left, float right) const = 0;
    // The file, written to `path`.
    virtual void Write(const std::string& path) const = 0;
};

// A 16-bit stereo WAV file at 48 kHz of up to 127 x 65536 frames: the left channel holds the
// frame's low 16 bits, the right one its high bits and low byte again, negated in the `second`
// variant, so that two files never share a frame.
std::unique_ptr<Pattern> WavPattern(uint32_t frames, bool second = false);

// A raw stereo file of 32-bit floats (".f32") of up to 2^22 frames: the frame number over 2^20,
// and its negation less half a step.
std::unique_ptr<Pattern> RawFloatPattern(uint32_t frames);

} // namespace jacktest
