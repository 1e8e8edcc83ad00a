// Writes the seed corpora of the fuzz targets from sample files written by sox (sox-files.sh)
// and by libsndfile (here), and from the scratch directory's own files:
//   wav_reader_fuzz/   every WAV file as it is
//   sample_file_fuzz/  every file under its extension, with a few ways of opening and playing it
//   settings_fuzz/     projects naming the scratch files, absolute and host-relative, with
//                      damaged choices, and second restores while a file plays
//   actions_fuzz/      sequences of what a host and a user do
// Usage: make_fuzz_seeds SOXDIR OUTDIR

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ActionsInput.h"
#include "SampleFileInput.h"
#include "SettingsInput.h"
#include "support/PinChoice.h"
#include "support/Scratch.h"
#include "support/TextChoice.h"
#include "support/WavBuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---- Files ----

[[noreturn]] void Fail(const std::string& what)
{
    // The helpers below call this in place of returning an error, and carry on without a check of
    // their own. The exit status of 1 lets a build step notice that the corpora are incomplete.
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", what.c_str());
    std::exit(1);
}

// Collects the file in pieces of up to 4096 bytes, so its size need not be known first: 10000
// bytes arrive as 4096, 4096 and 1808. An empty file gives an empty vector, while a file that
// cannot be opened ends the program.
Bytes ReadFile(const std::string& path)
{
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        Fail("cannot read " + path);
    Bytes bytes;
    uint8_t buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(in);
    return bytes;
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    // The tests run from left to right and stop at the first failure. An empty vector skips
    // fwrite, as its data pointer may be null. The result of fclose counts too, because buffered
    // bytes may only reach the disk there and a full disk would otherwise go unnoticed.
    if (!out || (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) || std::fclose(out) != 0)
        Fail("cannot write " + path);
}

void MakeDirectory(const std::string& path)
{
    // A directory that already exists is accepted, so the tool can run again over its earlier
    // output. mkdir creates one level only, so callers must create parents before children.
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        Fail("cannot create " + path);
}

// ---- Files written by libsndfile ----

struct SndfileFile {
    // The extension matters: SamplePlans derives the file type from it, and main also puts the
    // names ending in ".wav" into the WAV reader's corpus.
    const char* Name;
    // A libsndfile format word: container, sample encoding and, for the raw files, the byte order.
    int Format;
    int Channels;
    // Counted per channel, so the file holds Channels times Frames samples.
    int Frames;
    bool Strings;    // title and software strings: a LIST chunk
    bool Instrument; // an instrument: a "smpl" chunk
};

// The raw entries have no header that could tell their shape, so extension, encoding and channel
// count in a row must agree. The channel count travels on in SampleSource and becomes the channel
// choice of the plans.
constexpr SndfileFile kSndfileFiles[] = {
    {"snd-mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 150, true, false},
    {"snd-stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 257, false, true},
    {"snd-six.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 6, 80, false, false},
    {"snd-eight.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 8, 50, true, false},
    {"snd-float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 100, false, false},
    {"snd-u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 120, false, false},
    {"snd-24bit.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 90, false, false},
    {"snd-rf64.wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 2, 60, false, false},
    {"snd-stereo.i16", SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 2, 200, false, false},
    {"snd-mono.i32", SF_FORMAT_RAW | SF_FORMAT_PCM_32 | SF_ENDIAN_LITTLE, 1, 150, false, false},
    {"snd-stereo.f32", SF_FORMAT_RAW | SF_FORMAT_FLOAT | SF_ENDIAN_LITTLE, 2, 100, false, false},
    {"snd-four.f64", SF_FORMAT_RAW | SF_FORMAT_DOUBLE | SF_ENDIAN_LITTLE, 4, 40, false, false},
};

// Writes the file to disk through libsndfile and returns the bytes read back, so the seeds hold
// the headers that library really produces. The directory must exist already.
Bytes WriteWithSndfile(const SndfileFile& file, const std::string& directory)
{
    const std::string path = directory + "/" + file.Name;
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = file.Channels;
    info.format = file.Format;
    SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
    // No handle exists after a failed open, so the error text is asked for with a null handle,
    // which gives libsndfile's last general error.
    if (!out)
        Fail(std::string("libsndfile cannot write ") + file.Name + ": " + sf_strerror(nullptr));
    if (file.Strings) {
        sf_set_string(out, SF_STR_TITLE, "tessaron seed");
        sf_set_string(out, SF_STR_SOFTWARE, "make_fuzz_seeds");
    }
    if (file.Instrument) {
        SF_INSTRUMENT instrument{};
        instrument.basenote = 60;
        instrument.velocity_hi = 127;
        instrument.key_hi = 127;
        instrument.loop_count = 1;
        instrument.loops[0].mode = SF_LOOP_FORWARD;
        instrument.loops[0].end = uint32_t(file.Frames);
        sf_command(out, SFC_SET_INSTRUMENT, &instrument, sizeof instrument);
    }
    std::vector<double> frames(size_t(file.Channels) * size_t(file.Frames));
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = 0.8 * std::sin(double(i) * 0.05 * double(1 + i % size_t(file.Channels)));
    sf_writef_double(out, frames.data(), file.Frames);
    // Closing completes the header and flushes the samples, so it has to come before the file is
    // read back.
    sf_close(out);
    return ReadFile(path);
}

// A WAV file whose first chunk is not the format chunk (a JUNK chunk whose body would pass for
// one): the walk finds "fmt " behind it.
Bytes JunkFirst(const Bytes& wav)
{
    // The first 12 bytes are the RIFF id, its size and the WAVE id; chunks begin right after them.
    // The input must be at least that long. The inserted chunk is 28 bytes, 8 of header and 20 of
    // body, and with an even body it needs no pad byte.
    Bytes out(wav.begin(), wav.begin() + 12);
    const uint8_t junk[] = {'J', 'U', 'N', 'K', 20, 0, 0, 0, 1, 0, 2, 0, 0x40, 0x1F, 0, 0, 0, 0x7D, 0, 0, 4, 0, 16, 0, 0, 0, 0, 0};
    out.insert(out.end(), junk, junk + sizeof junk);
    out.insert(out.end(), wav.begin() + 12, wav.end());
    return out;
}

// The chunk of `id` in a plain WAV file (its header and body), empty when there is none.
Bytes FindChunk(const Bytes& wav, const char* id)
{
    // Starts behind the 12-byte RIFF header and goes on while a whole 8-byte chunk header fits.
    // Each step advances by at least those 8 bytes, so the loop ends even when every size is zero.
    for (size_t at = 12; at + 8 <= wav.size();) {
        const uint32_t size = uint32_t(wav[at + 4]) | uint32_t(wav[at + 5]) << 8 | uint32_t(wav[at + 6]) << 16 |
                              uint32_t(wav[at + 7]) << 24;
        // A size that points past the end of the file is cut to what is there, so the ranges built
        // from it stay inside the vector.
        const size_t end = std::min(wav.size(), at + 8 + size_t(size));
        if (std::memcmp(&wav[at], id, 4) == 0)
            return Bytes(wav.begin() + std::ptrdiff_t(at), wav.begin() + std::ptrdiff_t(end));
        // Chunks start at even offsets, so an odd size is followed by one pad byte. A 5-byte body
        // at offset 12 ends at 25 and the next chunk is looked for at 26. The pad byte is not part
        // of the returned chunk.
        at = end + (size & 1);
    }
    return {};
}

// Layouts the walk must take or refuse, around the format and samples of a sox file: chunks ahead
// of "fmt ", odd chunks with their pad byte and without, RF64 and BW64 with ds64, a streamed header,
// big-endian RIFX, and an empty data chunk that ends the file.
std::vector<std::pair<std::string, Bytes>> WalkLayouts(const Bytes& wav)
{
    using testsupport::Chunk;
    using testsupport::Riff;
    const Bytes fmt = FindChunk(wav, "fmt ");
    const Bytes data = FindChunk(wav, "data");
    // The 8 bytes are the chunk header, which is dropped below to get the bare samples; a shorter
    // chunk would make that range invalid.
    if (fmt.empty() || data.size() < 8)
        Fail("the sox file has no format or data chunk");
    const Bytes samples(data.begin() + 8, data.end());
    const Bytes pad{0};
    // The samples are all present, but the header gives the size 0xFFFFFFFF. In RF64 and BW64 that
    // value means the real size is in the ds64 chunk; in the plain RIFF layout it stands for a
    // length left open.
    const Bytes streamed = Chunk("data", samples, 0xFFFFFFFFu);
    const uint64_t dataBytes = samples.size();
    Bytes rifx = Riff({fmt, data});
    // Only the four id bytes change. The sizes and samples behind them stay little-endian.
    std::memcpy(rifx.data(), "RIFX", 4);
    // The names become seed file names in main and must end in ".wav" to reach the WAV reader's
    // corpus. A pad byte is a separate element of the list, which is how the odd 13-byte LIST
    // chunk can be followed directly by the data chunk.
    return {
        {"walk-list-first-odd.wav", Riff({Chunk("LIST", Bytes(5, 'i')), pad, fmt, data})},
        {"walk-bext-first.wav", Riff({Chunk("bext", Bytes(603, ' ')), pad, fmt, Chunk("fact", Bytes(4, 1)), data})},
        {"walk-pad-left-out.wav", Riff({fmt, Chunk("LIST", Bytes(13, 'i')), data})},
        {"walk-rf64.wav", testsupport::WideRiff("RF64", {Chunk("ds64", testsupport::Ds64Body(dataBytes + 72, dataBytes, dataBytes / 4)),
                                                         fmt, streamed})},
        {"walk-bw64-junk.wav", testsupport::WideRiff("BW64", {Chunk("JUNK", Bytes(12, 0)),
                                                              Chunk("ds64", testsupport::Ds64Body(0, dataBytes, 0)), fmt, streamed})},
        {"walk-rf64-no-ds64.wav", testsupport::WideRiff("RF64", {fmt, streamed})},
        {"walk-streamed.wav", Riff({fmt, streamed})},
        {"walk-rifx.wav", rifx},
        {"walk-format-after-data.wav", Riff({data, fmt})},
        {"walk-empty-data-last.wav", Riff({fmt, Chunk("data", {})})},
    };
}

// ---- The sample-file target ----

struct SampleSource {
    // Must contain a dot, and must be unique among the sources because the seed file names are
    // built from it.
    std::string Name; // its extension says the type
    Bytes File;
    int Channels;     // of the frames
};

uint8_t ExtensionIndex(const std::string& name)
{
    // A name without a dot makes substr throw std::out_of_range. An extension that is not in the
    // table falls through to index 0, which TypeOfExtension treats as ".wav".
    const std::string extension = name.substr(name.rfind('.'));
    for (uint8_t i = 0; i < samplefile::kExtensionCount; ++i)
        if (extension == samplefile::kExtensions[i])
            return i;
    return 0;
}

// The file type an extension stands for: 0 for ".wav", 1 to 5 for the raw ones.
uint8_t TypeOfExtension(uint8_t extension)
{
    // Indexes above 5 are further names for the Float64 type, so they all fold to 5.
    return extension <= 5 ? extension : 5;
}

// Makes four plans from one source, each a copy of the same base with its own naming, pins and
// switches. main uses the position in the vector as the number in the seed's name, so a plan
// inserted in the middle renames those after it.
std::vector<samplefile::Plan> SamplePlans(const SampleSource& source)
{
    using namespace samplefile;
    Plan base;
    base.Extension = ExtensionIndex(source.Name);
    base.Type = TypeOfExtension(base.Extension);
    // The choice counts from zero: two channels give 1. A count outside 1 to 8 falls back to 0,
    // which also keeps the subtraction from wrapping.
    base.ChannelIndex = uint8_t(source.Channels > 0 && source.Channels <= 8 ? source.Channels - 1 : 0);
    base.File = source.File;
    base.PinChoice = fuzzsupport::PinChoiceFor(PIN_PLAY_BUFFER, 0);

    std::vector<Plan> plans;
    // Played as it comes, looping, in blocks shorter than the file.
    Plan plain = base;
    plain.Switches = kLoop;
    plain.BlockLengthLessOne = 63;
    plans.push_back(plain);

    // Vector Integer 16bit pins through parameter 5, seeks by percent and by position.
    Plan seeking = base;
    seeking.Name = Naming::DirectoryThenName;
    seeking.PinChoice = fuzzsupport::PinChoiceFor(PIN_VECTOR, PIN_INT16);
    seeking.PinCount = 48;
    seeking.Pins = PinRoute::Parameter5;
    seeking.Switches = kMeter;
    // The percent seeks aim at the middle, at the very end and, with 150, beyond the range.
    seeking.Events = {{10, EventKind::SeekPercent, 50}, {20, EventKind::SeekBlock, 1}, {30, EventKind::ReadBack, 0},
                      {40, EventKind::SeekPercent, 100}, {41, EventKind::Loop, 1}, {50, EventKind::SeekPercent, 150}};
    plans.push_back(seeking);

    // Scalar Float 32bit pins from the host's slot 23, a 32-bit device, bit adjustment, a
    // restart halfway, pauses.
    Plan scalar = base;
    scalar.Name = Naming::DirectoryThenStem;
    scalar.PinChoice = fuzzsupport::PinChoiceFor(PIN_SCALAR, PIN_FLOAT32);
    scalar.PinCount = 1;
    scalar.Pins = PinRoute::PinFormatChanged;
    scalar.SampleFormat = 1;
    scalar.Switches = kAdjust | kRestart | kLoop;
    scalar.Events = {{5, EventKind::Pause, 1}, {9, EventKind::Pause, 0}, {12, EventKind::Gain, 128}};
    plans.push_back(scalar);

    // The file named while the host runs, play buffers the host rewires itself, a long block.
    Plan running = base;
    running.Name = Naming::FullPathAsDirectory;
    running.PinChoice = fuzzsupport::PinChoiceFor(PIN_PLAY_BUFFER, 0);
    running.PinCount = 700;
    running.Pins = PinRoute::HostAllPins;
    // One less than the block length, so blocks are 700 long and match the pin count above.
    running.BlockLengthLessOne = 699;
    running.Switches = kStartFirst | kPinsRunning | kAdjust;
    running.Events = {{3, EventKind::SeekBlock, 0}, {7, EventKind::ReadBack, 0}};
    plans.push_back(running);
    return plans;
}

std::string Stem(const std::string& name)
{
    // The last dot counts, so "sox-stereo.wav" gives "sox-stereo". Without a dot rfind returns
    // npos and the whole name comes back, unlike in ExtensionIndex.
    return name.substr(0, name.rfind('.'));
}

// ---- The settings target ----

std::string Absolute(const char* name)
{
    return fuzzsupport::ScratchPath(name);
}

std::string HostRelative(const char* name)
{
    // Nothing is put between the two parts, so the scratch path has to bring its own leading
    // separator.
    return fuzzsupport::StepsUp() + fuzzsupport::ScratchPath(name);
}

uint8_t TypeOfName(const char* name)
{
    return TypeOfExtension(ExtensionIndex(name));
}

// Writes plans that name the scratch files by path and never holds their contents. A seed
// therefore finds its file only where ScratchPath gives the same path when the target runs.
void WriteSettingsSeeds(const std::string& out)
{
    using namespace settings;
    int written = 0;
    // The counter is captured by reference and rises with every call, so seeds are numbered in the
    // order they are saved and names stay unique. Adding one early in the function renumbers the
    // later ones.
    const auto save = [&](const std::string& what, const Plan& plan) {
        WriteFile(out + "/" + std::to_string(written++) + "-" + what, Write(plan));
    };

    for (const fuzzsupport::ScratchFile& file : fuzzsupport::kScratchFileList) {
        if (file.Channels > 8)
            continue; // the header alone asks for more pins than a restore may add
        const uint8_t type = TypeOfName(file.Name);
        const uint8_t channelIndex = uint8_t(file.Channels > 0 ? file.Channels - 1 : 0);
        Plan plan;
        plan.PinChoice = fuzzsupport::PinChoiceFor(PIN_PLAY_BUFFER, 0);
        plan.PinCount = 256;
        // One more than the channel pins, since 0 means that no pins are restored. A stereo file
        // gives 3, which ProjectFor turns into two channel pins and the status pin. A file with no
        // channels still gets one channel pin.
        plan.RestoredPins = uint8_t(1 + (file.Channels > 0 ? file.Channels : 1));
        plan.First = ChunksFor(Absolute(file.Name), 1, type, channelIndex, 1);
        save(std::string("absolute-") + file.Name, plan);

        // Relative to the host program; the host restores no channel pin, so the restore adds
        // them from the dialog's settings.
        plan.RestoredPins = 1;
        // The plan is reused, so the pin format and count carry over, but with RestoredPins 1 no
        // channel pin is made from them.
        plan.First = ChunksFor(HostRelative(file.Name), 0, type, channelIndex, 0);
        plan.Switches = kRegisterAfter | kSaveAfter;
        save(std::string("relative-") + file.Name, plan);
    }

    // Pins of other formats than the new ones would have, and the dialog's choices damaged.
    Plan vector;
    // One plan serves all the seeds down to the path that fills the block: pins and switches stay,
    // and only the chunks are replaced before each save.
    vector.RestoredPins = 3;
    vector.PinChoice = fuzzsupport::PinChoiceFor(PIN_VECTOR, PIN_FLOAT64);
    vector.PinCount = 100;
    vector.Switches = kPinFormatAfter | kMeter;
    vector.First = ChunksFor(Absolute("stereo.f64"), 1, 5, 1, 2);
    save("vector-pins", vector);
    // Type 200 lies beyond the last type, 5, and channel item 9 beyond the eight channels the
    // other seeds use; the bit adjustment and Loop bytes are neither 0 nor 1.
    vector.First = ChunksFor(Absolute("stereo.i16"), 7, 200, 9, 255);
    save("damaged-choices", vector);
    vector.First = ChunksFor(Absolute("mono.flt"), 0, 5, 0, 1);
    save("flt-not-restored", vector);
    vector.First = ChunksFor(Absolute("missing.wav"), 0, 0, 1, 0);
    save("missing-file", vector);
    vector.First = ChunksFor("", 0, 255, 255, 0);
    save("no-file", vector);
    // ChunksFor copies exactly kPathBytes characters, so the path field is filled to its last byte
    // and has no terminating zero.
    vector.First = ChunksFor(std::string(kPathBytes, 'x'), 1, 0, 0, 1);
    save("path-fills-the-block", vector);

    // Second restores while a file plays: another file of the same shape, of another type, of
    // another channel count.
    const struct {
        const char* First;
        const char* Second;
        uint8_t Pins; // restored channel pins + 1
    } kAgain[] = {{"stereo.wav", "six.wav", 3},       {"stereo.wav", "mono.wav", 3},
                  {"stereo.wav", "stereo.i16", 3},    {"stereo.i16", "stereo.wav", 3},
                  {"stereo.f32", "six.i16", 3},       {"mono.wav", "listafter.wav", 2},
                  {"stereo.i08", "missing.i08", 3}};
    // Each row saves one seed in which both sets of chunks are present, so the second restore
    // really changes the file.
    for (const auto& again : kAgain) {
        Plan plan;
        plan.RestoredPins = again.Pins;
        plan.PinChoice = fuzzsupport::PinChoiceFor(PIN_PLAY_BUFFER, 0);
        plan.PinCount = 256;
        plan.Switches = kRestoreWhilePlaying;
        // Stands for 16 blocks, which the target splits into 8 before the second restore and 8
        // after it.
        plan.BlocksLessOne = 15;
        plan.First = ChunksFor(Absolute(again.First), 0, TypeOfName(again.First), uint8_t(again.Pins - 2), 1);
        // The channel choice comes from the pins of the first file: 3 gives item 1, two channels.
        // It is kept for the second file as well, so "six.wav" arrives with a choice that does not
        // match its header.
        plan.Second = ChunksFor(Absolute(again.Second), 0, TypeOfName(again.Second), uint8_t(again.Pins - 2), 0);
        save(std::string("again-") + again.First + "-" + again.Second, plan);
    }
    // The same 6-channel file restored while the 2-channel one plays, with a host that keeps its
    // two channel pins.
    Plan kept;
    kept.RestoredPins = 3;
    kept.PinChoice = fuzzsupport::PinChoiceFor(PIN_PLAY_BUFFER, 0);
    kept.PinCount = 256;
    kept.Switches = kRestoreWhilePlaying | kHostKeepsPins | kMeter;
    kept.BlocksLessOne = 15;
    kept.First = ChunksFor(Absolute("stereo.wav"), 0, 0, 1, 1);
    kept.Second = ChunksFor(Absolute("six.wav"), 0, 0, 1, 1);
    save("again-stereo.wav-six.wav-pins-kept", kept);
}

// ---- The actions target ----

using actions::Action;
using actions::Kind;

// The operand bytes are taken as given and not checked against the kind, so each caller must
// supply the layout that kind is read with.
Action Act(Kind kind, std::vector<uint8_t> operands = {})
{
    return Action{kind, std::move(operands)};
}

Action SetText(int id, fuzzsupport::TextForm form, const char* file)
{
    // The first operand tells the two text parameters apart: 1 for parameter 8, 0 for any other
    // id. The sequences below use ids 0 and 8.
    return Act(Kind::SetText, {uint8_t(id == 8 ? 1 : 0), uint8_t(form), fuzzsupport::FileIndexOf(file)});
}

Action SetInt(int32_t id, int32_t value)
{
    // The value is made unsigned before it is split into bytes, low byte first, so negative
    // numbers shift in a well-defined way. 300 becomes 44, 1, 0, 0.
    const uint32_t v = uint32_t(value);
    return Act(Kind::SetInt, {actions::ParameterIdByte(id), uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

Action SetByte(int32_t id, uint8_t value)
{
    return Act(Kind::SetByte, {actions::ParameterIdByte(id), value});
}

Action Get(int32_t id)
{
    return Act(Kind::Get, {actions::ParameterIdByte(id)});
}

Action Blocks(int count)
{
    // Stored as one less, so Blocks(8) writes 7. The count must be 1 to 256; 0 would wrap to 255.
    return Act(Kind::Process, {uint8_t(count - 1)});
}

Action Pins(Kind kind, uint32_t pinKind, uint32_t type, uint16_t count, int pinOrChannels = -1)
{
    std::vector<uint8_t> operands;
    // Some kinds take a leading pin or channel operand; the default of -1 leaves the byte out
    // altogether, which shifts the ones that follow. The count goes low byte first, so 100 is
    // written as 100, 0.
    if (pinOrChannels >= 0)
        operands.push_back(uint8_t(pinOrChannels));
    operands.push_back(fuzzsupport::PinChoiceFor(pinKind, type));
    operands.push_back(uint8_t(count));
    operands.push_back(uint8_t(count >> 8));
    return Act(kind, operands);
}

// The enumerators are written into the seeds as operand bytes, so their order is part of the input
// format: changing it makes existing sequences press other buttons.
enum Button : uint8_t { kLoadButton, kLoopButton, kRewindButton, kEndButton, kPauseButton, kAdjustButton };
enum List : uint8_t { kTypeList, kChannelList, kPinKindList, kDataTypeList };

void WriteActionSeeds(const std::string& out)
{
    using fuzzsupport::TextForm;
    // Every sequence that processes blocks puts Start before them and Stop at its end. The raw
    // file of "raw-by-dialog" has its type and channel count chosen before it is named, because it
    // has no header to take them from.
    const std::vector<std::pair<const char*, std::vector<Action>>> sequences = {
        {"play-and-seek",
         {SetText(0, TextForm::FullPath, "stereo.wav"), Act(Kind::Start), Blocks(8), SetInt(9, 50), Blocks(4), Get(4),
          Get(10), Get(2), SetInt(4, 0), Blocks(4), Get(9), Act(Kind::Stop)}},
        {"raw-by-dialog",
         {Act(Kind::Choose, {kTypeList, 2}), Act(Kind::Choose, {kChannelList, 1}), SetText(8, TextForm::Directory, "stereo.i16"),
          SetText(0, TextForm::Stem, "stereo.i16"), Act(Kind::Start), Blocks(4), Act(Kind::Click, {kPauseButton}), Blocks(2),
          Act(Kind::Click, {kPauseButton}), Act(Kind::PressBar, {30, 0}), Blocks(3), Act(Kind::Click, {kRewindButton}),
          Blocks(2), Act(Kind::Click, {kEndButton}), Blocks(16), Act(Kind::Click, {kLoopButton}), Blocks(8),
          Act(Kind::Stop)}},
        {"vector-pins-and-load",
         {Act(Kind::Choose, {kPinKindList, 1}), Act(Kind::Choose, {kDataTypeList, 1}),
          Act(Kind::TypeLength, {1, 4 << 1}), Act(Kind::LoadFile, {uint8_t(TextForm::FullPath), fuzzsupport::FileIndexOf("six.wav")}),
          Act(Kind::Start), Blocks(4), Act(Kind::Click, {kAdjustButton}), Act(Kind::HostSampleFormat, {1}), Blocks(4),
          Act(Kind::SaveAndRestore), Blocks(4), Act(Kind::Stop)}},
        {"restore-while-playing",
         {Act(Kind::RestoreNamed, {uint8_t(TextForm::FullPath), fuzzsupport::FileIndexOf("stereo.wav"), 0, 1, 1, 0}),
          Act(Kind::Start), Blocks(4),
          Act(Kind::RestoreNamed, {uint8_t(TextForm::HostRelative), fuzzsupport::FileIndexOf("mono.wav"), 0, 0, 0, 1}),
          Blocks(4), Act(Kind::Stop)}},
        {"pin-format-changes",
         {SetText(0, TextForm::FullPath, "stereo.f32"), Act(Kind::Choose, {kTypeList, 4}), SetInt(7, 1),
          SetText(0, TextForm::FullPath, "stereo.f32"), Pins(Kind::PinFormatChanged, PIN_VECTOR, PIN_FLOAT32, 100),
          Act(Kind::Start), Blocks(3), Pins(Kind::SetPinFormat, PIN_SCALAR, PIN_INT32, 1), Blocks(3),
          Act(Kind::HostBlockLength, {99, 0}), Blocks(2), Act(Kind::Stop)}},
        {"metering",
         {Act(Kind::Choose, {kTypeList, 3}), Act(Kind::Choose, {kChannelList, 1}), SetText(0, TextForm::FullPath, "stereo.i32"),
          SetInt(-1, 1), Act(Kind::SetDouble, {actions::ParameterIdByte(-2), 0, 0, 0, 0, 0, 0, 0xE0, 0x3F}),
          Act(Kind::Start), Blocks(6), Get(-3), Get(-4), Get(-19), Get(-5), SetInt(512, 0), Blocks(2), Act(Kind::Stop)}},
        {"dialog-window",
         {Act(Kind::Window, {0}), Act(Kind::Click, {kLoopButton}), Act(Kind::Window, {1}), Act(Kind::Window, {2}),
          Act(Kind::Window, {3}), Act(Kind::FieldFocus, {0}), Act(Kind::FieldFocus, {1}), Act(Kind::TypeLength, {0, 9 << 1})}},
        {"load-file-refusals",
         {Act(Kind::LoadFile, {uint8_t(TextForm::FullPath), fuzzsupport::FileIndexOf("nine.wav")}),
          Act(Kind::LoadFile, {uint8_t(TextForm::Count), 0}),
          Act(Kind::LoadFile, {uint8_t(TextForm::FullPath), fuzzsupport::FileIndexOf("bytes.wav")}), Act(Kind::Start),
          Blocks(2), Act(Kind::Stop)}},
        {"host-questions",
         {Act(Kind::Notify, {0, 1}), Act(Kind::Describe, {0, 1}), Act(Kind::Describe, {0xFF, 1}), SetByte(64, 1), Get(64),
          SetByte(1, 1), Get(1), Get(0), Get(8), Get(6), Get(7), SetByte(3, 1), SetInt(6, 3), SetInt(7, 5), Get(7)}},
        {"type-change-while-playing",
         {SetText(0, TextForm::FullPath, "stereo.wav"), Act(Kind::Start), Blocks(2), SetInt(6, 2), SetInt(7, 1),
          SetText(0, TextForm::FullPath, "stereo.i16"), Blocks(2), Act(Kind::Choose, {kChannelList, 5}), Blocks(2),
          Act(Kind::Stop)}},
    };
    for (size_t i = 0; i < sequences.size(); ++i) {
        actions::Plan plan;
        plan.BlockLengthLessOne = 127;
        plan.Actions = sequences[i].second;
        // The index comes first in the name, so the position of a sequence in the table is part of
        // its file name.
        WriteFile(out + "/" + std::to_string(i) + "-" + sequences[i].first, actions::Write(plan));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        Fail("usage: make_fuzz_seeds SOXDIR OUTDIR");
    const std::string soxDir = argv[1];
    const std::string out = argv[2];
    // The empty entry creates the output directory itself and has to come first, as the others lie
    // inside it. "/sndfile" is no corpus; it keeps the files libsndfile writes.
    for (const char* target : {"", "/wav_reader_fuzz", "/sample_file_fuzz", "/settings_fuzz", "/actions_fuzz", "/sndfile"})
        MakeDirectory(out + target);

    std::vector<SampleSource> sources;
    const struct {
        const char* Name;
        int Channels;
    } kSoxFiles[] = {{"sox-mono.wav", 1}, {"sox-stereo.wav", 2}, {"sox-six.wav", 6}, {"sox-eight.wav", 8},
                     {"sox-8bit.wav", 2}, {"sox-24bit.wav", 2}, {"sox-float.wav", 1}, {"sox-stereo.i08", 2},
                     {"sox-stereo.i16", 2}, {"sox-mono.i16", 1}, {"sox-stereo.i32", 2}, {"sox-stereo.f32", 2},
                     {"sox-stereo.f64", 2}, {"sox-three.f64", 3}};
    for (const auto& file : kSoxFiles)
        sources.push_back({file.Name, ReadFile(soxDir + "/" + file.Name), file.Channels});
    for (const SndfileFile& file : kSndfileFiles)
        sources.push_back({file.Name, WriteWithSndfile(file, out + "/sndfile"), file.Channels});
    sources.push_back({"junk-first.wav", JunkFirst(sources[0].File), 1});
    // WalkLayouts runs once, before the first pass, and returns its own vector. The loop can
    // therefore append to sources, even when that reallocates, without disturbing what it iterates
    // over.
    for (auto& layout : WalkLayouts(sources[1].File)) // sox-stereo.wav
        sources.push_back({layout.first, layout.second, 2});
    for (const fuzzsupport::ScratchFile& file : fuzzsupport::kScratchFileList) {
        // Leaves out files with more than 8 channels and those of the Empty kind. The prefix keeps
        // the scratch names apart from those of the other sources.
        if (file.Channels <= 8 && file.Kind != fuzzsupport::SampleKind::Empty)
            sources.push_back({std::string("scratch-") + file.Name, fuzzsupport::ScratchSampleBytes(file), file.Channels});
    }
    // The same Float64 samples under the two other names of the type.
    const Bytes float64 = ReadFile(soxDir + "/sox-stereo.f64");
    sources.push_back({"sox-stereo.flt", float64, 2});
    sources.push_back({"sox-stereo.dat", float64, 2});

    for (const SampleSource& source : sources) {
        // Raw files have no header to walk and are skipped here; they go into the sample-file
        // corpus only.
        if (source.Name.size() > 4 && source.Name.compare(source.Name.size() - 4, 4, ".wav") == 0)
            WriteFile(out + "/wav_reader_fuzz/" + source.Name, source.File);
        const std::vector<samplefile::Plan> plans = SamplePlans(source);
        // The extension is part of the seed name because many sources share a stem:
        // "sox-stereo.i16" and "sox-stereo.i32" become "sox-stereo-i16-0" and "sox-stereo-i32-0"
        // and would otherwise overwrite each other.
        for (size_t i = 0; i < plans.size(); ++i)
            WriteFile(out + "/sample_file_fuzz/" + Stem(source.Name) + "-" + source.Name.substr(source.Name.rfind('.') + 1) +
                          "-" + std::to_string(i),
                      samplefile::Write(plans[i]));
    }
    WriteSettingsSeeds(out + "/settings_fuzz");
    WriteActionSeeds(out + "/actions_fuzz");
    return 0;
}
