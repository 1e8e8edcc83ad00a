// The texts of the model, composed and copied under its text lock.

#include "host/PlayerModel.h"

#include <cstdio>

#include "params/BoundedText.h"
#include "stream/FileType.h"

void PlayerModel::SetFileTitle(const char* text)
{
    std::lock_guard<std::mutex> texts(TextLock);
    // A null pointer is taken as empty text, so it clears the title.
    CopyText(FileTitleText, sizeof FileTitleText, text ? text : "", kFileTitleTextSize);
}

void PlayerModel::ClearStatusLines()
{
    std::lock_guard<std::mutex> texts(TextLock);
    // Only the count goes back to 0; the old characters stay in the array, so lines at or past the
    // count are stale.
    StatusLineCount = 0;
}

void PlayerModel::AddStatusLine(const char* line)
{
    std::lock_guard<std::mutex> texts(TextLock);
    if (StatusLineCount >= kStatusLines)
        return;
    CopyText(StatusLines[StatusLineCount], kStatusLineSize, line ? line : "", kStatusLineSize);
    // Raised after the copy and under the same lock, so every line below the count is complete.
    ++StatusLineCount;
}

// Must be called without TextLock: each helper takes it itself, and a std::mutex cannot be taken
// twice by one thread. The lock is free between the calls, so a reader may find fewer than three
// lines.
void PlayerModel::SetStatusLines(int32_t type, int32_t startData, int32_t channels)
{
    char line[kStatusLineSize];
    ClearStatusLines();
    std::snprintf(line, sizeof line, "Ext. : %s", FileTypeExtension(type));
    AddStatusLine(line);
    std::snprintf(line, sizeof line, "StartData  : %d", int(startData));
    AddStatusLine(line);
    std::snprintf(line, sizeof line, "NumChannel : %d", int(channels));
    AddStatusLine(line);
}

void PlayerModel::SetPinLengthText(const char* text)
{
    std::lock_guard<std::mutex> texts(TextLock);
    // As the field is read: its first 15 characters.
    CopyText(PinLengthText, sizeof PinLengthText, text ? text : "", kLengthTextSize - 1);
}

// Hands out a copy, so the caller can use the text after the lock is released.
void PlayerModel::CopyPinLengthText(char* out, size_t size) const
{
    std::lock_guard<std::mutex> texts(TextLock);
    CopyText(out, size, PinLengthText, sizeof PinLengthText);
}
