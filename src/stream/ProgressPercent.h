#pragma once

#include <cstdint>

// The play position as a whole percentage of the file, 0 to 100, as the position bar shows it. A
// position beyond the end (a seek past a short file) shows as the end. `fileBytes` is positive
// (and, as any file's size, far below 2^56).
inline int32_t PercentOfFile(int64_t position, int64_t fileBytes)
{
    double fraction = double(position) / double(fileBytes) * 100.0;
    fraction = fraction < 0.0 ? 0.0 : (fraction > 100.0 ? 100.0 : fraction);
    return int32_t(fraction);
}

// PercentOfFile for the position of every block, without a division in nearly all of them: it
// keeps the range of positions around the last one asked that share its percentage, so that only a
// block whose position leaves the range (about a hundred in a pass through the file) asks again.
// The answer is PercentOfFile's to the bit: the percentage never falls as the position grows, so a
// range is kept only once its last position has been checked to give the same percentage.
// Processing thread, in its owner's state (the host's lock).
class ProgressPercent {
public:
    int32_t At(int64_t position, int64_t fileBytes)
    {
        if (fileBytes == Bytes && position >= From && position < To)
            return Percent;
        return Ask(position, fileBytes);
    }

private:
    int32_t Ask(int64_t position, int64_t fileBytes);

    int64_t Bytes = 0;   // the file length the range is for; 0: none kept
    int32_t Percent = 0; // of every position in [From, To)
    int64_t From = 0;
    int64_t To = 0;
};
