#pragma once

// The one verdict on a sample file: whether the plug-in plays it, and if not, the plug-in's rule
// that bit; its frames and duration worked out from the file's own sample width. info, render,
// jack and the jack script's file line all take their answer from here, so that no command calls
// a file playable that another refuses.
//
// The verdict follows the plug-in's rules with the plug-in's own code where it has one (the table
// of file types, the chunk walk), and then the plug-in itself is asked: SetUpToPlay sets it up and
// takes its refusal in.

#include <cstdint>
#include <string>

#include "PlaySetup.h"
#include "SampleFile.h"

namespace refhost::cli {

struct FileVerdict {
    bool Plays = false;
    // Why it does not play, one line that names the rule and the file.
    std::string Rule;
    // The file the plug-in opens: the name as given, or with its type's extension added when it
    // has none (the plug-in's rule for a name without one).
    std::string Path;
    bool ExtensionAdded = false;
    // The path reached a regular file that reads: only then may the plug-in be handed it (a FIFO
    // would hold it in its open).
    bool Reached = false;
    SampleFileFacts Facts;

    // The file's shape, from its header (WAV) or from the choice of type and channels (raw).
    int32_t  Channels = 0;
    uint32_t Rate = 0;          // the WAV header's; 0 for a raw file
    uint32_t BitsPerSample = 0; // the WAV header's, or the raw type's width
    uint16_t FormatTag = 0;
    // The sample data, in frames of the file's own width.
    uint64_t FrameBytes = 0;    // 0: no frame can be made of the shape
    uint64_t DataBytes = 0;     // as far as the file holds them
    uint64_t Frames = 0;        // whole frames present
    uint64_t ClaimedFrames = 0; // what the WAV header states
    bool     Truncated = false; // the file ends before the data its header states
    uint64_t LeftOverBytes = 0; // after the last whole frame
};

// Judges the file of `setup` (its type resolved, ResolveType) without the plug-in.
FileVerdict JudgeFile(const PlaySetup& setup);

// UI thread of `host`, while no block runs. For a file the verdict reached: SetUpPlugIn, and a
// plug-in that does not take a file the verdict would play turns the verdict against it. False when
// the file does not play (the verdict's Rule says why).
bool SetUpToPlay(Instance& host, const PlaySetup& setup, int32_t blockLength, FileVerdict& verdict, PlugInView& view);

// The jack script's form: whether the file at `path` plays as `type` (a raw file as one channel),
// with the rule when it does not.
bool FilePlays(const std::string& path, int32_t type, std::string& rule);

} // namespace refhost::cli
