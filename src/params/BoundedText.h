#pragma once

#include <cstddef>

// Texts that come from the host or from saved data may lack their terminator, and composed
// texts may not fit where they go: every read here is bounded by the buffer the text came in,
// and every write by the buffer it goes to.

// Length of `text`, reading at most `limit` bytes; 0 for a null text.
inline size_t BoundedLength(const char* text, size_t limit)
{
    size_t length = 0;
    if (text)
        while (length < limit && text[length] != 0)
            ++length;
    return length;
}

// Copies at most `sourceLimit` characters of `source` into `dest` (of `destSize` bytes) and
// terminates it. False, with `dest` left empty, when the text does not fit.
inline bool CopyText(char* dest, size_t destSize, const char* source, size_t sourceLimit)
{
    if (!dest || destSize == 0)
        return false;
    const size_t length = BoundedLength(source, sourceLimit);
    if (length >= destSize) {
        dest[0] = 0;
        return false;
    }
    for (size_t i = 0; i < length; ++i)
        dest[i] = source[i];
    dest[length] = 0;
    return true;
}

// Writes `first` followed by `second` into `dest` (of `destSize` bytes), both read as
// terminated texts of at most `destSize` characters. False, with `dest` left empty, when the
// two together do not fit: a cut path would name some other file.
inline bool JoinText(char* dest, size_t destSize, const char* first, const char* second)
{
    if (!dest || destSize == 0)
        return false;
    const size_t a = BoundedLength(first, destSize);
    const size_t b = BoundedLength(second, destSize);
    if (a + b >= destSize) {
        dest[0] = 0;
        return false;
    }
    // Back to front, so that `dest` may already hold the first text, or the second at its start.
    for (size_t i = b; i-- > 0;)
        dest[a + i] = second[i];
    for (size_t i = a; i-- > 0;)
        dest[i] = first[i];
    dest[a + b] = 0;
    return true;
}
