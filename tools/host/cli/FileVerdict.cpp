// The verdict on a file: the plug-in's rules, in the order in which they bite.

#include "FileVerdict.h"

#include <algorithm>

#include "platform/Path.h"
#include "stream/FileType.h"

namespace refhost::cli {

namespace {

// Works out whether a sample file plays and, if not, the one sentence that says why. JudgeFile
// settles the path, inspects the file and passes the facts to JudgeWav or JudgeRaw, which fill in
// the shape and return a rule; an empty rule means the file plays. SetUpToPlay comes afterwards
// with the same verdict and lets the plug-in itself overturn a favourable one. FilePlays wraps the
// first step for a caller that has only a path and a type.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The WAV file's shape and data from its walk, then the plug-in's rules on them; "" when it plays.
std::string JudgeWav(FileVerdict& v)
{
    const WavLayout& wav = v.Facts.Wav;
    if (wav.HasFormat) {
        v.Channels = wav.Format.Channels;
        v.Rate = wav.Format.SampleRate;
        v.BitsPerSample = wav.Format.BitsPerSample;
        v.FormatTag = wav.Format.FormatTag;
    }
    if (wav.Refusal != WavRefusal::None)
        return Quoted(v.Path) + " is not a WAV file the plug-in reads: " + WavRefusalText(wav);

    // Frames of the file's own width, whatever the plug-in then makes of it.
    v.FrameBytes = uint64_t(v.Channels) * ((uint64_t(v.BitsPerSample) + 7) / 8);
    // The min keeps the unsigned subtraction from wrapping when the header puts the data beyond
    // the end of the file; held is then 0. With 1044 bytes, an offset of 44 and a stated size of
    // 2000, held is 1000, so 4-byte frames give 250 present of 500 claimed.
    const uint64_t held = v.Facts.Bytes - std::min(v.Facts.Bytes, wav.DataOffset);
    v.DataBytes = std::min(wav.DataSize, held);
    v.Truncated = wav.DataSize > held;
    if (v.FrameBytes) {
        v.Frames = v.DataBytes / v.FrameBytes;
        v.ClaimedFrames = wav.DataSize / v.FrameBytes;
        v.LeftOverBytes = v.DataBytes % v.FrameBytes;
    }

    // The shape and counts are filled in before the first rule returns, so a refused file can
    // still be described. Zero channels must be tested before the claimed frames, which are then 0
    // as well and would make the file look empty.
    if (v.BitsPerSample != 16)
        return "the plug-in plays WAV data of 16-bit samples only, and " + Quoted(v.Path) + " holds " +
               std::to_string(v.BitsPerSample) + "-bit samples";
    if (v.Channels == 0)
        return Quoted(v.Path) + " has no channels in its header";
    if (v.Channels > kMaxChannels)
        return "the plug-in plays at most " + std::to_string(kMaxChannels) + " channels, and " + Quoted(v.Path) + " has " +
               std::to_string(v.Channels);
    if (v.ClaimedFrames == 0)
        return "the data chunk of " + Quoted(v.Path) + " is empty: it holds no complete frame to play";
    if (v.Frames == 0)
        return Quoted(v.Path) + " is truncated: none of the " + std::to_string(v.ClaimedFrames) +
               " frames its header claims is present";
    return "";
}

std::string JudgeRaw(FileVerdict& v, const PlaySetup& setup)
{
    const int32_t sampleBytes = RawSampleBytes(setup.Type);
    v.Channels = setup.Channels;
    v.BitsPerSample = uint32_t(sampleBytes) * 8;
    // The sign is tested before the cast, which would turn a negative channel count into a huge
    // frame size.
    v.FrameBytes = setup.Channels > 0 ? uint64_t(setup.Channels) * uint64_t(sampleBytes) : 0;
    v.DataBytes = v.Facts.Bytes;
    if (v.FrameBytes) {
        v.Frames = v.ClaimedFrames = v.DataBytes / v.FrameBytes;
        v.LeftOverBytes = v.DataBytes % v.FrameBytes;
    }
    if (v.Frames > 0)
        return "";
    if (v.DataBytes == 0)
        return Quoted(v.Path) + " is empty: it holds no complete frame to play";
    return Quoted(v.Path) + " holds no complete frame of " + std::to_string(setup.Channels) + " channels of " +
           std::to_string(sampleBytes) + "-byte samples";
}

} // namespace

FileVerdict JudgeFile(const PlaySetup& setup)
{
    FileVerdict v;
    v.Path = setup.Input;
    const FileTypeInfo* type = FileTypeOf(setup.Type);
    if (!type) {
        v.Rule = "no file type chosen";
        return v;
    }
    // The plug-in adds its type's extension to a name given without one.
    char name[platform::kPathComponentSize], extension[platform::kPathComponentSize];
    // A name that cannot be split, or that already has an extension, is used as given.
    if (platform::SplitPath(setup.Input.c_str(), nullptr, nullptr, name, extension) && name[0] && !extension[0]) {
        v.Path += type->DefaultExtension;
        v.ExtensionAdded = true;
    }

    v.Facts = InspectSampleFile(v.Path, setup.Type == Wave16);
    if (!v.Facts.Readable) {
        v.Rule = "cannot read " + Quoted(v.Path) + ": " + v.Facts.NotReadable;
        if (v.Facts.NotRegular)
            v.Rule += "; the plug-in plays regular files only";
        if (v.ExtensionAdded)
            v.Rule += " (the plug-in adds " + std::string(type->DefaultExtension) + " to a name without an extension)";
        return v;
    }
    v.Reached = true;
    v.Rule = setup.Type == Wave16 ? JudgeWav(v) : JudgeRaw(v, setup);
    v.Plays = v.Rule.empty();
    return v;
}

bool SetUpToPlay(Instance& host, const PlaySetup& setup, int32_t blockLength, FileVerdict& verdict, PlugInView& view)
{
    if (!verdict.Reached)
        return false;
    std::string reason;
    // SetUpPlugIn runs even for a file already judged unplayable, so the view can still be filled;
    // its reason replaces the rule only when the verdict was favourable.
    if (!SetUpPlugIn(host, setup, blockLength, view, reason) && verdict.Plays) {
        verdict.Plays = false;
        verdict.Rule = reason;
    }
    return verdict.Plays;
}

bool FilePlays(const std::string& path, int32_t type, std::string& rule)
{
    PlaySetup setup;
    setup.Input = path;
    setup.Type = type;
    // One channel makes a raw frame one sample wide, so a single whole sample is enough to play; a
    // WAV file's header overrides it.
    setup.Channels = 1;
    const FileVerdict verdict = JudgeFile(setup);
    rule = verdict.Rule;
    return verdict.Plays;
}

} // namespace refhost::cli
