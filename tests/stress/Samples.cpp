/*
 * Builds the input of a stress run: sound files on disk and, in memory, the host projects that
 * name them. The constructor writes the files first and assembles the projects second, because one
 * project uses a path that is set while the files are written. A project pairs a pin list from
 * PinsOf with the three chunks from SettingsChunks, or with no chunks. The flags in Leftout drop
 * the many-channel file together with the project naming it, and the projects with short pins.
 */
#include "Samples.h"

#include <algorithm>
#include <cstring>

#include "params/SampleFiles.h"
#include "params/SettingsBlock.h"
#include "platform/Path.h"

namespace stress {

namespace {

using paramtest::WriteBytes;
using paramtest::WriteRaw;
using paramtest::WriteWav;

// File-type codes as the list and the saved settings number them.
constexpr uint8_t kWave16 = 0, kInteger8 = 1, kInteger16 = 2, kInteger32 = 3, kFloat32 = 4, kFloat64 = 5;

// The three chunks the effect keeps in a project: the path's length, the settings block, Loop.
std::vector<std::vector<uint8_t>> SettingsChunks(const std::string& path, uint8_t typeIndex, uint8_t channelIndex,
                                                 uint8_t adjust, uint8_t loop)
{
    SettingsBlock block;
    std::memset(&block, 0, sizeof block);
    // A path as long as the field or longer fills it and leaves no terminating zero; a shorter one
    // is ended by the zeroes from memset.
    std::memcpy(block.Path, path.data(), std::min(path.size(), sizeof block.Path));
    block.AdjustBits = adjust;
    block.TypeIndex = typeIndex;
    block.ChannelIndex = channelIndex;

    // The full length is stored even if the copy above was cut, so this chunk can state more
    // characters than the block holds.
    const int32_t length = int32_t(path.size());
    std::vector<uint8_t> lengthChunk(sizeof length);
    std::memcpy(lengthChunk.data(), &length, sizeof length);
    std::vector<uint8_t> blockChunk(sizeof block);
    std::memcpy(blockChunk.data(), &block, sizeof block);
    // The inner braces make a one-byte chunk holding the value: loop 9 gives the single byte 9,
    // not nine bytes.
    return {lengthChunk, blockChunk, {loop}};
}

// Gives channels + 1 pins with the status pin last, an order ChangeOnePin relies on when it takes
// PinCount() - 1 as the number of channel pins. The number must not be negative, as the cast would
// make it a huge size.
std::vector<PinFormat> PinsOf(int channels, const PinFormat& channel)
{
    std::vector<PinFormat> pins(size_t(channels), channel);
    pins.push_back(Samples::StatusPin());
    return pins;
}

} // namespace

Samples::Samples(int32_t blockLength, int32_t sampleFormat, const Spared& spared)
    : Leftout(spared), Scratch(std::make_unique<testsupport::ScratchDir>(testsupport::ScratchDir::Where::Outside))
{
    WriteFiles();
    MakeProjects(blockLength, sampleFormat);
}

// Defined here because the header only forward-declares ScratchDir, and unique_ptr needs the
// complete type to delete it.
Samples::~Samples() = default;

const std::string& Samples::Folder() const { return Scratch->Path(); }

// Fields not set here stay zero, so Buffer is null.
PinFormat Samples::ChannelPin(uint32_t flags, int32_t length, int32_t count)
{
    PinFormat pin{};
    pin.Flags = flags;
    pin.Length = length;
    pin.Count = count;
    return pin;
}

PinFormat Samples::StatusPin() { return ChannelPin(STATUS_PIN_FLAGS, 1, 1); }

void Samples::WriteFiles()
{
    const testsupport::ScratchDir& dir = *Scratch;
    // Lengths that are no multiple of a block, so that ends of file fall inside blocks.
    struct Wav { const char* Name; uint16_t Channels; uint32_t Frames; };
    // The order matters: the run starts by playing Playable()[1], which has to stay the stereo
    // file.
    for (const Wav& wav : {Wav{"mono.wav", 1, 30011}, Wav{"stereo.wav", 2, 20011}, Wav{"six.wav", 6, 9001},
                           Wav{"eight.wav", 8, 4001}, Wav{"tiny.wav", 2, 3}}) {
        PlayableFiles.push_back(dir.File(wav.Name));
        WriteWav(PlayableFiles.back(), wav.Channels, wav.Frames);
    }
    struct Raw { const char* Name; size_t Bytes; };
    // From i08 to f64 each size holds 24001 elements: 48002 / 2, 96004 / 4, 192008 / 8.
    for (const Raw& raw : {Raw{"ramp.i08", 24001}, Raw{"ramp.i16", 48002}, Raw{"ramp.i32", 96004},
                           Raw{"ramp.f32", 96004}, Raw{"ramp.f64", 192008}, Raw{"ramp.flt", 64008},
                           Raw{"ramp.dat", 8}}) {
        PlayableFiles.push_back(dir.File(raw.Name));
        WriteRaw(PlayableFiles.back(), raw.Bytes);
    }
    Other = dir.File("other/ramp.i16");
    WriteRaw(Other, 32000);
    PlayableFiles.push_back(Other);
    PlayableFiles.push_back(dir.File("other/stereo.wav"));
    WriteWav(PlayableFiles.back(), 2, 12007);
    // Until here Other held the file's path; cutting the name leaves the folder with its trailing
    // separator.
    Other = Other.substr(0, Other.rfind("ramp.i16"));

    if (!Leftout.ManyChannels) {
        HostileFiles.push_back(dir.File("many.wav"));
        // 65535 is the most that the 16-bit channel field of a WAV header can hold.
        WriteWav(HostileFiles.back(), 65535, 1);
    }
    HostileFiles.push_back(dir.File("twelve.wav"));
    WriteWav(HostileFiles.back(), 12, 2001);
    HostileFiles.push_back(dir.File("none.wav"));
    WriteWav(HostileFiles.back(), 0, 100);
    HostileFiles.push_back(dir.File("cut.wav"));
    // The data stops two bytes into the four-byte size of the fmt chunk.
    WriteBytes(HostileFiles.back(), {'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0});
    HostileFiles.push_back(dir.File("empty.i16"));
    WriteBytes(HostileFiles.back(), {});
    HostileFiles.push_back(dir.File("odd.i32"));
    // Seven bytes are one whole 32-bit element and three bytes over.
    WriteRaw(HostileFiles.back(), 7);
    HostileFiles.push_back(dir.File("unknown.xyz"));
    WriteRaw(HostileFiles.back(), 4000);
    // Only the path is kept and nothing is written to it; MakeProjects uses it too.
    MissingFile = dir.File("missing.wav");
}

void Samples::MakeProjects(int32_t blockLength, int32_t sampleFormat)
{
    const std::string folder = Folder() + platform::kPathSeparator;
    const PinFormat playBuffer = ChannelPin(PIN_PLAY_BUFFER, blockLength, blockLength);
    const PinFormat vector16 = ChannelPin(PIN_VECTOR | PIN_INT16, 64, 64);
    const PinFormat scalarFloat = ChannelPin(PIN_SCALAR | PIN_FLOAT32, 1, 1);

    // Every project carries the host's own block length and sample format, so restoring one in
    // full writes back the values already in use.
    auto add = [&](std::vector<PinFormat> pins, std::vector<std::vector<uint8_t>> chunks) {
        refhost::Project project;
        project.BlockLength = blockLength;
        project.SampleFormat = sampleFormat;
        project.Pins = std::move(pins);
        project.Chunks = std::move(chunks);
        ProjectList.push_back(std::move(project));
    };

    // Other files and channel counts than the pins restored with them.
    add(PinsOf(2, playBuffer), SettingsChunks(folder + "six.wav", kWave16, 5, 0, 0));
    add(PinsOf(6, playBuffer), SettingsChunks(folder + "stereo.wav", kWave16, 1, 1, 1));
    add(PinsOf(4, playBuffer), SettingsChunks(folder + "ramp.i16", kInteger16, 3, 1, 0));
    add(PinsOf(1, playBuffer), SettingsChunks(folder + "ramp.f64", kFloat64, 7, 0, 1));
    // Here file and pins agree: eight channels on eight channel pins.
    add(PinsOf(8, playBuffer), SettingsChunks(folder + "eight.wav", kWave16, 7, 1, 1));
    add(PinsOf(1, vector16), SettingsChunks(folder + "mono.wav", kWave16, 0, 1, 1));
    add(PinsOf(3, scalarFloat), SettingsChunks(folder + "ramp.f32", kFloat32, 2, 0, 0));
    add(PinsOf(2, playBuffer), SettingsChunks(folder + "other" + platform::kPathSeparator + "ramp.i16", kInteger16, 1, 0, 1));
    add(PinsOf(3, playBuffer), SettingsChunks(folder + "ramp.i32", kInteger32, 2, 0, 0));
    // A channel pin shorter than pin 0, as a damaged project restores it.
    if (!Leftout.ShortPins) {
        std::vector<PinFormat> pins = PinsOf(2, playBuffer);
        // Only Count shrinks while Length stays the block length: a block of 1024 leaves 256
        // elements. Index 1 is the second channel pin; the status pin is at 2.
        pins[1].Count = blockLength / 4;
        add(pins, SettingsChunks(folder + "ramp.i08", kInteger8, 1, 0, 1));
    }
    if (!Leftout.ShortPins) {
        std::vector<PinFormat> pins = PinsOf(3, vector16);
        // The last channel pin holds 1 element of its 64, while pins 0 and 1 stay full.
        pins[2].Count = 1;
        add(pins, SettingsChunks(folder + "six.wav", kWave16, 5, 0, 1));
    }
    // Files that are missing or hostile.
    add(PinsOf(2, playBuffer), SettingsChunks(MissingFile, kWave16, 1, 0, 0));
    // Left out along with its file, or the path would merely repeat the missing-file case.
    if (!Leftout.ManyChannels)
        add(PinsOf(1, playBuffer), SettingsChunks(folder + "many.wav", kWave16, 0, 0, 0));
    add(PinsOf(2, playBuffer), SettingsChunks(folder + "twelve.wav", kWave16, 1, 0, 1));
    add(PinsOf(2, playBuffer), SettingsChunks(folder + "none.wav", kWave16, 1, 0, 0));
    // Damaged settings: a path without its end, indexes of no item, bytes other than 0 and 1.
    add(PinsOf(2, playBuffer), SettingsChunks(std::string(kSettingsPathSize, 'A'), 200, 200, 7, 9));
    add(PinsOf(2, playBuffer), SettingsChunks(folder + "stereo.wav", 255, 255, 0, 0));
    // Nothing stored for the effect; and the status pin alone.
    add(PinsOf(3, playBuffer), {});
    // The pin list is not empty even with zero channels, so a restore still calls SetPins and
    // takes the channel pins away.
    add(PinsOf(0, playBuffer), SettingsChunks(folder + "stereo.wav", kWave16, 1, 0, 0));
}

} // namespace stress
