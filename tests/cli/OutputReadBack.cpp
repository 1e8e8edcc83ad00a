/*
 * Makes a test signal that can be computed again for any frame and channel, and takes WAV files
 * apart without an audio library. WriteSignal feeds the signal to an open output in blocks and
 * leaves the commit to the caller. ParseWav keeps the whole file in the WavFile it returns, with
 * the header's fields and the place of the data; StoredInteger and StoredFloat then decode single
 * samples from those bytes. A test can so check a sample by its index against SignalValue or
 * SignalSample.
 */
#include "OutputReadBack.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace outputtest {

namespace {

// Little-endian, at most 4 bytes: 34 12 gives 0x1234. Nothing is checked against the end of `b`,
// so the caller must know that the bytes are there.
uint32_t Le(const std::vector<uint8_t>& b, uint64_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(b[size_t(at) + size_t(i)]) << (8 * i);
    return v;
}

uint64_t Le64(const std::vector<uint8_t>& b, uint64_t at) { return uint64_t(Le(b, at, 4)) | (uint64_t(Le(b, at + 4, 4)) << 32); }

} // namespace

std::vector<refhost::cli::OutputBackend> Backends()
{
    // The own writer comes first, and libsndfile's follows only where it is available, so a loop
    // over this runs once or twice.
    std::vector<refhost::cli::OutputBackend> backends{refhost::cli::OutputBackend::OwnWriter};
    if (refhost::cli::OutputBackendAvailable(refhost::cli::OutputBackend::Sndfile))
        backends.push_back(refhost::cli::OutputBackend::Sndfile);
    return backends;
}

const char* BackendName(refhost::cli::OutputBackend backend)
{
    return backend == refhost::cli::OutputBackend::Sndfile ? "libsndfile" : "own writer";
}

int32_t SignalValue(uint64_t frame, int channel)
{
    // 7919 is odd, so a channel runs through all 65536 values before it repeats, and a shifted or
    // swapped sample shows. Frame 0 of channel 0 is -32768, frame 1 is -24849, and frame 0 of
    // channel 1 is -22761.
    return int32_t((frame * 7919u + uint64_t(channel) * 10007u) % 65536u) - 32768;
}

// Exact in a double and in a float, and at most 32767/32768, so the signal does not clip.
double SignalSample(uint64_t frame, int channel) { return SignalValue(frame, channel) / 32768.0; }

// `block` must not be 0, or the loop would not advance. The last block may be shorter: 777 frames
// by 100 end with one of 77. The first write that fails ends it, with the reason Write gave.
bool WriteSignal(refhost::cli::AudioOutput& output, int channels, uint64_t frames, size_t block, std::string* reason)
{
    std::vector<double> samples(block * size_t(channels));
    for (uint64_t done = 0; done < frames;) {
        const size_t now = size_t(std::min<uint64_t>(block, frames - done));
        for (size_t f = 0; f < now; ++f)
            for (int c = 0; c < channels; ++c)
                samples[f * size_t(channels) + size_t(c)] = SignalSample(done + f, c);
        if (!output.Write(samples.data(), now, reason))
            return false;
        done += now;
    }
    return true;
}

std::vector<std::string> WavFile::Order() const
{
    std::vector<std::string> ids;
    for (const Chunk& chunk : Chunks)
        ids.push_back(chunk.Id);
    return ids;
}

WavFile ParseWav(std::vector<uint8_t> bytes)
{
    WavFile file;
    file.Bytes = std::move(bytes);
    const std::vector<uint8_t>& b = file.Bytes;
    if (b.size() < 12 || std::memcmp(&b[8], "WAVE", 4) != 0)
        return file;
    file.Rf64 = std::memcmp(&b[0], "RF64", 4) == 0;
    if (!file.Rf64 && std::memcmp(&b[0], "RIFF", 4) != 0)
        return file;
    file.RiffSize = Le(b, 4, 4);
    // Walks chunk by chunk as long as an id and a size, 8 bytes, still fit.
    for (uint64_t at = 12; at + 8 <= b.size();) {
        Chunk chunk{std::string(reinterpret_cast<const char*>(&b[size_t(at)]), 4), at + 8, Le(b, at + 4, 4)};
        file.Chunks.push_back(chunk);
        const uint64_t body = chunk.Offset;
        // The data ends the walk, so fmt and ds64 count only if they come before it. It is handled
        // ahead of the bounds check below because its stated size may be 0xFFFFFFFF or more than
        // the file holds.
        if (chunk.Id == "data") {
            file.DataOffset = body;
            file.DataBytes = file.Rf64 ? file.Ds64DataSize : chunk.Size;
            // A streamed header states more than came.
            file.DataBytes = std::min<uint64_t>(file.DataBytes, b.size() - body);
            // A file is valid only with a data chunk and, before it, a format that has channels.
            file.Valid = file.Channels > 0;
            return file;
        }
        if (body + chunk.Size > b.size())
            return file;
        if (chunk.Id == "fmt " && chunk.Size >= 16) {
            file.FormatTag = uint16_t(Le(b, body, 2));
            file.Channels = uint16_t(Le(b, body + 2, 2));
            file.Rate = Le(b, body + 4, 4);
            file.ByteRate = Le(b, body + 8, 4);
            file.BlockAlign = uint16_t(Le(b, body + 12, 2));
            file.Bits = uint16_t(Le(b, body + 14, 2));
            // The extensible part: valid bits at 18, speaker mask at 20, and at 24 the subformat's
            // GUID, whose first two bytes are the format code.
            if (chunk.Size >= 40) {
                file.ValidBits = uint16_t(Le(b, body + 18, 2));
                file.ChannelMask = Le(b, body + 20, 4);
                file.SubFormat = uint16_t(Le(b, body + 24, 2));
            }
        } else if (chunk.Id == "fact" && chunk.Size >= 4) {
            file.HasFact = true;
            file.FactFrames = Le(b, body, 4);
        } else if (chunk.Id == "ds64" && chunk.Size >= 24) {
            file.Ds64RiffSize = Le64(b, body);
            file.Ds64DataSize = Le64(b, body + 8);
            file.Ds64Frames = Le64(b, body + 16);
        }
        // Chunks start at even distances: a body of 5 bytes at 20 puts the next chunk at 26.
        at = body + chunk.Size + (chunk.Size & 1);
    }
    return file;
}

WavFile ReadWav(const std::string& path) { return ParseWav(FileBytes(path)); }

int32_t StoredInteger(const WavFile& file, uint64_t index)
{
    const int bytes = file.Bits / 8;
    const uint32_t raw = Le(file.Bytes, file.DataOffset + index * uint64_t(bytes), bytes);
    const int shift = 32 - 8 * bytes;
    // Moves the sample's top bit to bit 31 and back, which extends the sign: 0xFFFFFF in 24 bits
    // becomes -1.
    return int32_t(raw << shift) >> shift;
}

double StoredFloat(const WavFile& file, uint64_t index)
{
    const uint64_t at = file.DataOffset + index * (file.Bits / 8u);
    // 32 bits are read as a float, which widens to double without loss; any other width is read as
    // a double.
    if (file.Bits == 32) {
        const uint32_t raw = Le(file.Bytes, at, 4);
        float value;
        std::memcpy(&value, &raw, 4);
        return value;
    }
    const uint64_t raw = Le64(file.Bytes, at);
    double value;
    std::memcpy(&value, &raw, 8);
    return value;
}

std::vector<uint8_t> FileBytes(const std::string& path)
{
    // A file that cannot be opened gives no bytes, which ParseWav then returns as not valid.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    // Sorted because a directory is listed in no particular order.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace outputtest
