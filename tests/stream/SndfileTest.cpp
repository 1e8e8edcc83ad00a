// What the channel pins deliver from sox's 16-bit files, compared with what libsndfile decodes
// from the same files: every block length from one frame to longer than the file, through the
// end of the data and around the loop, into Play Buffer and Integer 16bit pins.

#include <sndfile.h>

#include <gtest/gtest.h>

#include "StreamHost.h"

namespace streamtest {
namespace {

// One file as libsndfile reads it. A file that cannot be opened leaves channels at 0 and samples
// empty.
struct Decoded {
    int channels = 0;
    std::vector<int16_t> samples; // interleaved
    // Samples are counted over all channels, so 2000 of them in a stereo file are 1000 frames. The
    // test for 0 channels keeps a failed Decode from dividing by zero.
    int32_t Frames() const { return channels ? int32_t(samples.size() / size_t(channels)) : 0; }
};

// Reads the whole file at once. A headerless file says nothing about itself, so with `raw` the
// caller supplies the channel count and the layout is set here; otherwise libsndfile fills `info`
// from the header.
Decoded Decode(const std::string& path, bool raw, int rawChannels)
{
    SF_INFO info{};
    if (raw) {
        info.format = SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
        info.channels = rawChannels;
        info.samplerate = 8000;
    }
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    Decoded d;
    if (!file)
        return d;
    d.channels = info.channels;
    d.samples.resize(size_t(info.frames) * size_t(info.channels));
    // The buffer has its full size before the read and is then cut to what was really read.
    // sf_readf_short counts frames, not samples, hence the factor of the channels.
    d.samples.resize(size_t(sf_readf_short(file, d.samples.data(), info.frames)) * size_t(info.channels));
    sf_close(file);
    return d;
}

// The frames a block should hold (-1: silence) and its status, by the rules of each file kind.
class Model {
public:
    Model(int32_t length, bool wav, bool loop) : Length(length), Wav(wav), Loop(loop) {}

    // Advances the model by one block, so it must be called exactly once for each Process or the
    // two drift apart.
    std::vector<int32_t> Next(int32_t count, uint8_t& status)
    {
        std::vector<int32_t> frames(size_t(count), -1);
        const auto take = [&](size_t at, int32_t from, int32_t n) {
            for (int32_t j = 0; j < n; ++j)
                frames[at + size_t(j)] = from + j;
        };
        const int32_t remaining = Length - Position;
        if (Wav) {
            if (Ended) { // without Loop the end stays
                status = 1;
                return frames;
            }
            // A block that ends exactly on the last frame is still an ordinary one: 1000 frames in
            // a block of 1000 give status 0, and the next block, with 0 remaining, meets the end.
            if (remaining >= count) {
                take(0, Position, count);
                Position += count;
                status = 0;
                return frames;
            }
            status = 1;
            // The tail is not delivered without Loop. With 1000 frames in blocks of 300, the
            // fourth block is silent although frames 900 to 999 remain.
            if (!Loop) {
                Ended = true;
                return frames;
            }
            take(0, Position, remaining);
            Position = 0;
            // With 1000 frames and blocks of 300, the fourth block holds 900 to 999, then 0 to
            // 199, and Position becomes 200. A file no longer than the block is not wrapped: 1000
            // frames in a block of 1001 leave one silent element.
            if (Length > count) { // completed from the start of the data
                take(size_t(remaining), 0, count - remaining);
                Position = count - remaining;
            }
            return frames;
        }
        // Raw: the block that finds the end state is silent; with Loop the next starts again.
        if (Ended) {
            status = 1;
            if (Loop) {
                Ended = false;
                Position = 0;
            }
            return frames;
        }
        const int32_t n = remaining < count ? remaining : count;
        take(0, Position, n);
        Position += n;
        // With 1000 frames and blocks of 300, the fourth block holds 100 frames and 200 silent
        // elements at status 0, and the fifth reports the end. When the length divides evenly, a
        // block with no frames and status 0 comes in between.
        Ended = remaining < count; // a short read runs into the end
        status = 0;
        return frames;
    }

private:
    int32_t Length;
    bool Wav, Loop;
    int32_t Position = 0;
    bool Ended = false;
};

TEST(AgainstLibsndfile, EveryBlockLengthThroughTheEndAndTheLoop)
{
    struct File { const char* name; int32_t type; int channels; };
    const File files[] = {
        {"wav_mono_1000.wav", Wave16, 1},
        {"wav_stereo_1000.wav", Wave16, 2},
        {"wav_stereo_900.wav", Wave16, 2},
        {"wav_6ch_1000.wav", Wave16, 6},
        {"raw_stereo_1000.i16", Integer16, 2},
        {"raw_stereo_900.i16", Integer16, 2},
    };
    const int32_t counts[] = {1, 7, 64, 299, 300, 450, 899, 900, 901, 1000, 1001, 4096};
    for (const File& f : files) {
        const Decoded decoded = Decode(FixturePath(f.name), f.type != Wave16, f.channels);
        ASSERT_EQ(decoded.channels, f.channels) << f.name;
        // A short decode would leave the model expecting mostly silence, and the comparison would
        // prove little.
        ASSERT_GE(decoded.Frames(), 900) << f.name;
        for (int32_t count : counts) {
            for (bool loop : {false, true}) {
                for (uint32_t flags : {PIN_PLAY_BUFFER, PIN_VECTOR | PIN_INT16}) {
                    SCOPED_TRACE(std::string(f.name) + ", block " + std::to_string(count) + (loop ? ", Loop" : "") +
                                 (flags == PIN_PLAY_BUFFER ? ", Play Buffer" : ", Integer 16bit"));
                    StreamHost host(f.channels, flags, count);
                    host.Play(FixturePath(f.name), f.type, f.channels, loop);
                    ASSERT_EQ(host.Plug().Streaming, 1);
                    Model model(decoded.Frames(), f.type == Wave16, loop);
                    // About two and a half passes through the file, so Loop wraps more than once
                    // for short blocks: 1000 frames in blocks of 300 give 8 + 3 = 11 blocks. The 3
                    // extra keep several blocks when one is longer than the file.
                    const int32_t blocks = (decoded.Frames() * 5 / 2) / count + 3;
                    int failures = 0;
                    for (int32_t b = 0; b < blocks && failures == 0; ++b) {
                        // An element that Process leaves unwritten keeps this pattern and differs
                        // from the silence expected there.
                        host.Fill(0xEE);
                        host.Process();
                        uint8_t status = 0;
                        const std::vector<int32_t> frames = model.Next(count, status);
                        if (host.Status() != status) {
                            ADD_FAILURE() << "block " << b + 1 << ": status " << int(host.Status());
                            ++failures;
                        }
                        for (int k = 0; k < f.channels && failures == 0; ++k) {
                            // Both vectors view the same bytes, but the one whose type does not
                            // match the pin may hold fewer than `count` elements. The flags
                            // therefore decide which one is indexed.
                            const std::vector<double> doubles = host.Samples<double>(k);
                            const std::vector<int16_t> shorts = host.Samples<int16_t>(k);
                            for (int32_t j = 0; j < count; ++j) {
                                const double got = flags == PIN_PLAY_BUFFER ? doubles[size_t(j)] : shorts[size_t(j)];
                                const int32_t frame = frames[size_t(j)];
                                const double want = frame < 0 ? 0.0
                                    : decoded.samples[size_t(frame) * size_t(f.channels) + size_t(k)];
                                // An exact comparison is sound, since a double holds any 16-bit
                                // integer without rounding.
                                if (got != want) {
                                    ADD_FAILURE() << "block " << b + 1 << ", pin " << k << ", element " << j << ": "
                                                  << got << ", libsndfile's frame " << frame << " is " << want;
                                    ++failures;
                                    break;
                                }
                            }
                        }
                    }
                    // Fill leaves the guard bytes alone, so one check after the last block finds
                    // an overrun from any of them.
                    EXPECT_TRUE(host.GuardsIntact());
                    host.Stop();
                }
            }
        }
    }
}

} // namespace
} // namespace streamtest
