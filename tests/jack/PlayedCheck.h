#pragma once

// A recording checked period by period against the files that were played: each period that is
// not silence must be the next frames of a file, in the file's own samples, from where the last
// one ended (wrapping to the start of the file where the plug-in loops: a looping WAV block is
// completed from the start of the data). Where a period starts elsewhere, that is a jump: a seek,
// a file change, a new period length. A jump of a few periods either way is a slip instead: what
// a reader that ran late in an xrun sees, as a later period's block was written over the one it
// should have read, or what it sees after periods the server did not run it in.

#include <cstdint>
#include <string>
#include <vector>

#include "Patterns.h"
#include "TestClients.h"

namespace jacktest {

constexpr int64_t kSlipPeriods = 8;

struct Jump {
    uint64_t AtFrame = 0;      // where in the recording
    // After how many frames of playing, counted by the plug-in's blocks: the periods heard, the
    // silent ones between them, and those that the recorder missed in an xrun, which a slip or a
    // first sound past the file's first frame shows.
    uint64_t AfterPlaying = 0;
    int FromFile = -1;         // the file and frame playing would have gone on with
    int64_t Expected = -1;
    int ToFile = -1;           // the file and frame it went on with
    int64_t To = -1;
};

struct Played {
    int FirstFile = -1;        // where the first sound came from
    int64_t FirstFrame = -1;
    int LastFile = -1;         // the file frame of the last sound
    int64_t LastFrame = -1;
    uint64_t SoundFrames = 0;  // frames of the periods with sound
    int LeadingSilence = 0;    // silent periods before the first sound
    int Gaps = 0;              // silent periods between sounds
    std::vector<Jump> Jumps;
    int Slips = 0;             // jumps of at most kSlipPeriods periods, forward or back
    int BadPeriods = 0;        // periods that are neither silence nor frames of a file
    std::string FirstBad;
    std::vector<uint32_t> PeriodLengths; // of the periods with sound, in order, run-length coded
                                         // as (length, count) pairs
};

// `files` in the order a Jump names them; `loop` as the plug-in played them.
Played CheckPlayed(const CaptureClient& capture, const std::vector<const Pattern*>& files, bool loop);

// For failure messages.
std::string Describe(const Played& played);

} // namespace jacktest
