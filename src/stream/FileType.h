#pragma once

#include <cstdint>

// The six kinds of sample file. The code is also the index of the dialog's file-type list and
// the value of parameter 6.
enum FileType : int32_t {
    Wave16    = 0, // 16-bit PCM RIFF/WAVE
    Integer8  = 1, // raw, 8-bit, read as unsigned 0..255
    Integer16 = 2, // raw, signed 16-bit
    Integer32 = 3, // raw, signed 32-bit
    Float32   = 4, // raw, IEEE single
    Float64   = 5, // raw, IEEE double (".f64", ".flt", ".dat")
};

constexpr int32_t kFileTypeCount = 6;

constexpr bool IsFileType(int32_t type) { return type >= Wave16 && type <= Float64; }
constexpr bool IsRawFileType(int32_t type) { return type >= Integer8 && type <= Float64; }

// Bytes per sample of a raw type (1, 2, 4, 4, 8); 2 for Wave16; 0 for anything else.
constexpr int32_t RawSampleBytes(int32_t type)
{
    switch (type) {
    case Wave16:    return 2;
    case Integer8:  return 1;
    case Integer16: return 2;
    case Integer32: return 4;
    case Float32:   return 4;
    case Float64:   return 8;
    default:        return 0;
    }
}

// The type's own extension without the dot ("wav", "i08", ...); "" for anything else.
const char* FileTypeExtension(int32_t type);

// True when `extension` (from the last dot on, dot included) is one the type accepts when
// opening; compared byte for byte, so ".WAV" is not a ".wav" file.
bool FileTypeAcceptsExtension(int32_t type, const char* extension);
