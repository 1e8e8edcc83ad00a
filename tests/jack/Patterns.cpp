/*
 * Builds stereo test files in which the two samples of a frame encode its frame number, and turns
 * heard samples back into that number. In both formats one formula serves the written file and the
 * value expected at a port, and Decode undoes it, so a change to one means a change to the other.
 * The factories at the end hand the formats out behind the Pattern interface, and a frame count
 * past a format's limit throws std::invalid_argument.
 */
#include "Patterns.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "support/ScratchDir.h"
#include "support/WavBuilder.h"

namespace jacktest {

namespace {

constexpr float kScale16 = 32768.0f;
constexpr float kStep = 1.0f / 1048576.0f; // 2^-20

// A float that is a whole number of `unit`s, as that number; false otherwise.
bool Whole(float value, float unit, int64_t& number)
{
    const double scaled = double(value) / double(unit);
    // Infinity equals its own floor, so it has to be caught here, before the cast to an integer.
    if (!std::isfinite(scaled) || std::floor(scaled) != scaled)
        return false;
    number = int64_t(scaled);
    return true;
}

class Wav16 final : public Pattern {
public:
    Wav16(uint32_t frames, bool second) : Count(frames), Sign(second ? -1 : 1)
    {
        // The last frame allowed has j >> 16 = 126, which makes the right sample 127 * 256 + 255 =
        // 32767, the largest int16_t.
        if (frames > 127u * 65536u)
            throw std::invalid_argument("too many frames for the pattern");
    }
    uint32_t Frames() const override { return Count; }

    int16_t Sample(uint32_t j, int k) const
    {
        if (k == 0)
            return int16_t(uint16_t(j & 0xFFFF));
        // The + 1 keeps the magnitude at 256 or more, so no frame looks like silence. Frame 65541
        // gives left 5 and right 2 * 256 + 5 = 517.
        return int16_t(Sign * int32_t(((j >> 16) + 1) * 256 + (j & 0xFF)));
    }
    float Expected(uint32_t j, int k) const override { return float(Sample(j, k)) / kScale16; }

    int64_t Decode(float left, float right) const override
    {
        int64_t low = 0, high = 0;
        if (!Whole(left, 1.0f / kScale16, low) || !Whole(right, 1.0f / kScale16, high))
            return -1;
        high *= Sign;
        // Silence ends here, and so does a frame of the variant with the other sign.
        if (high < 256)
            return -1;
        // For 5 and 517: ((517 >> 8) - 1) << 16 is 65536, and the low 16 bits add 5. The cast to
        // uint16_t undoes the wrap of left samples that went negative.
        const int64_t j = (int64_t((high >> 8) - 1) << 16) | int64_t(uint16_t(int16_t(low)));
        return j < int64_t(Count) ? j : -1;
    }

    void Write(const std::string& path) const override
    {
        std::vector<int16_t> samples(size_t(Count) * 2);
        for (uint32_t j = 0; j < Count; ++j) {
            samples[2 * size_t(j)] = Sample(j, 0);
            samples[2 * size_t(j) + 1] = Sample(j, 1);
        }
        testsupport::WriteBytes(path, testsupport::SimpleWav(2, 48000, samples));
    }

private:
    uint32_t Count;
    int Sign;
};

class RawFloat final : public Pattern {
public:
    explicit RawFloat(uint32_t frames) : Count(frames)
    {
        if (frames > (1u << 22))
            throw std::invalid_argument("too many frames for the pattern");
    }
    uint32_t Frames() const override { return Count; }
    float Expected(uint32_t j, int k) const override
    {
        // The half step keeps the right channel nonzero even in frame 0, where the left one is
        // zero.
        return k == 0 ? float(j) * kStep : -(float(j) + 0.5f) * kStep;
    }
    int64_t Decode(float left, float) const override
    {
        int64_t j = 0;
        return Whole(left, kStep, j) && j >= 0 && j < int64_t(Count) ? j : -1;
    }
    void Write(const std::string& path) const override
    {
        std::vector<uint8_t> bytes(size_t(Count) * 2 * sizeof(float));
        for (uint32_t j = 0; j < Count; ++j)
            for (int k = 0; k < 2; ++k) {
                const float sample = Expected(j, k);
                std::memcpy(bytes.data() + (size_t(j) * 2 + size_t(k)) * sizeof(float), &sample, sizeof sample);
            }
        testsupport::WriteBytes(path, bytes);
    }

private:
    uint32_t Count;
};

} // namespace

std::unique_ptr<Pattern> WavPattern(uint32_t frames, bool second)
{
    return std::make_unique<Wav16>(frames, second);
}

std::unique_ptr<Pattern> RawFloatPattern(uint32_t frames)
{
    return std::make_unique<RawFloat>(frames);
}

} // namespace jacktest
