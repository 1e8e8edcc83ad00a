/*
 * Walks a recording one period at a time and sorts each period into silence, sound or damage. The
 * first frame of a period with sound is decoded to a file and frame, which is compared with where
 * the previous period left off; a difference counts as a slip or a jump. The rest of the period is
 * then compared sample by sample with the file from that point. The results gather in one Played,
 * which Describe turns into text.
 */
#include "PlayedCheck.h"

#include <algorithm>
#include <sstream>

namespace jacktest {

namespace {

struct Place {
    int File = -1;
    int64_t Frame = -1;
    bool operator==(const Place& other) const { return File == other.File && Frame == other.Frame; }
};

// Files are tried in order and the first that knows the frame wins, so the patterns passed
// together must not share frames. A default Place, with File -1, means none matched.
Place DecodeFrame(const std::vector<const Pattern*>& files, float left, float right)
{
    for (size_t f = 0; f < files.size(); ++f) {
        const int64_t frame = files[f]->Decode(left, right);
        if (frame >= 0)
            return {int(f), frame};
    }
    return {};
}

// A few periods ahead of where playing was, or behind, in the same file; `loop` frames long when
// it loops (0 when it does not), so that a slip across the file's end counts too. The frames it
// slipped by, or 0 when it is no slip.
int64_t SlipFrames(const Place& expected, const Place& found, uint32_t period, int64_t loop)
{
    if (expected.File != found.File)
        return 0;
    int64_t distance = found.Frame - expected.Frame;
    if (loop > 0) {
        // Takes the shorter way round the loop. With 960000 frames, going from 959936 to 64 is
        // -959872, which becomes +128: two periods of 64 ahead.
        distance %= loop;
        if (distance > loop / 2)
            distance -= loop;
        else if (distance < -loop / 2)
            distance += loop;
    }
    const int64_t most = kSlipPeriods * int64_t(period);
    // Only whole periods count, since a slip skips or repeats entire blocks. At 64 frames the
    // limit is 512 either way.
    return distance % int64_t(period) == 0 && distance >= -most && distance <= most ? distance : 0;
}

} // namespace

// Call it after capture.Stop(), which trims the buffers to what was recorded; the period lengths
// then add up to the length of each channel. The capture needs at least two channels.
Played CheckPlayed(const CaptureClient& capture, const std::vector<const Pattern*>& files, bool loop)
{
    Played played;
    const std::vector<float>& left = capture.Channel(0);
    const std::vector<float>& right = capture.Channel(1);
    Place next; // where playing goes on, once something played
    int silentRun = 0;
    uint64_t at = 0;
    int64_t playing = 0; // frames of playing since the first block, once something played
    for (uint32_t length : capture.Periods()) {
        const uint64_t from = at;
        at += length;
        bool silent = true;
        for (uint64_t i = from; i < at && silent; ++i)
            silent = left[i] == 0.0f && right[i] == 0.0f;
        // Silence leaves `next` alone, so sound that resumes where it stopped is neither a slip
        // nor a jump.
        if (silent) {
            ++silentRun;
            if (played.FirstFile >= 0)
                playing += length;
            continue;
        }
        // A silent run is booked only when a period that is not silent follows, so silence at the
        // end of the recording is not counted as a gap.
        if (played.FirstFile < 0)
            played.LeadingSilence = silentRun;
        else
            played.Gaps += silentRun;
        silentRun = 0;
        // The last pair sits at the end of the vector: periods of 64, 64 and 128 give {64, 2, 128,
        // 1}.
        if (played.PeriodLengths.size() >= 2 && played.PeriodLengths[played.PeriodLengths.size() - 2] == length)
            ++played.PeriodLengths.back();
        else
            played.PeriodLengths.insert(played.PeriodLengths.end(), {length, 1});

        const Place start = DecodeFrame(files, left[from], right[from]);
        if (start.File < 0) {
            if (played.FirstFile >= 0)
                playing += length;
            if (played.BadPeriods++ == 0) {
                std::ostringstream what;
                what << "the period at frame " << from << " starts with (" << left[from] << ", " << right[from]
                     << "), no frame of any file";
                played.FirstBad = what.str();
            }
            continue;
        }
        if (played.FirstFile < 0) {
            // The first sound has nothing to be compared with. Its frame number stands for the
            // frames played before it, on the assumption that playing began at frame 0.
            played.FirstFile = start.File;
            played.FirstFrame = start.Frame;
            playing = start.Frame;
        } else if (!(start == next)) {
            const int64_t slip =
                SlipFrames(next, start, length, loop ? int64_t(files[size_t(start.File)]->Frames()) : 0);
            if (slip != 0) {
                ++played.Slips;
                playing += slip;
            } else {
                // Slips back can take `playing` below zero, which would turn into a huge number as
                // uint64_t.
                played.Jumps.push_back({from, uint64_t(std::max<int64_t>(playing, 0)), next.File, next.Frame,
                                        start.File, start.Frame});
            }
        }
        playing += length;
        const Pattern& file = *files[size_t(start.File)];
        const int64_t frames = int64_t(file.Frames());
        int64_t position = start.Frame;
        for (uint64_t i = from; i < at; ++i, ++position) {
            // Wrapping inside the loop lets a block that straddles the end of the file continue
            // from frame 0.
            if (position >= frames && loop)
                position -= frames;
            // Without looping, a block that runs past the end of the file must be filled up with
            // zeros.
            const bool inFile = position < frames;
            const float wantLeft = inFile ? file.Expected(uint32_t(position), 0) : 0.0f;
            const float wantRight = inFile ? file.Expected(uint32_t(position), 1) : 0.0f;
            if (left[i] != wantLeft || right[i] != wantRight) {
                if (played.BadPeriods++ == 0) {
                    std::ostringstream what;
                    what << "frame " << i << " of the recording is (" << left[i] << ", " << right[i]
                         << ") where frame " << position << " of file " << start.File << " is (" << wantLeft << ", "
                         << wantRight << ")";
                    played.FirstBad = what.str();
                }
                // One mismatch condemns the period, so it adds just one to BadPeriods however many
                // samples differ.
                break;
            }
        }
        played.SoundFrames += length;
        played.LastFile = start.File;
        played.LastFrame = position - 1;
        // A block may end exactly on the last frame: `position` is then `frames`, LastFrame is
        // frames - 1, and a looping file goes on at frame 0.
        next = {start.File, loop && position >= frames ? position - frames : position};
    }
    return played;
}

std::string Describe(const Played& played)
{
    std::ostringstream text;
    text << "first sound: file " << played.FirstFile << " frame " << played.FirstFrame << "; last: file "
         << played.LastFile << " frame " << played.LastFrame << "; " << played.SoundFrames << " frames of sound, "
         << played.LeadingSilence << " silent periods before, " << played.Gaps << " between; " << played.BadPeriods
         << " bad periods" << (played.FirstBad.empty() ? "" : " (first: " + played.FirstBad + ")") << "; "
         << played.Slips << " slips; jumps:";
    for (const Jump& jump : played.Jumps)
        text << " [at " << jump.AtFrame << " after " << jump.AfterPlaying << " frames of playing: file " << jump.FromFile << " frame " << jump.Expected << " -> file "
             << jump.ToFile << " frame " << jump.To << "]";
    text << "; period lengths:";
    // The vector holds (length, count) pairs, hence the step of two: {64, 3} prints as "64 x3".
    for (size_t i = 0; i + 1 < played.PeriodLengths.size(); i += 2)
        text << " " << played.PeriodLengths[i] << " x" << played.PeriodLengths[i + 1];
    return text.str();
}

} // namespace jacktest
