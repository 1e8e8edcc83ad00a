#pragma once

#include <cstdint>

// The six kinds of sample file. The code is also the index of the dialog's file-type list, the
// value of parameter 6 and the type index kept in saved projects: projects of earlier versions
// name types by it, so a new type is only ever appended, never inserted or renumbered.
enum FileType : int32_t {
    Wave16    = 0, // 16-bit PCM RIFF/WAVE
    Integer8  = 1, // raw, 8-bit, read as unsigned 0..255
    Integer16 = 2, // raw, signed 16-bit
    Integer32 = 3, // raw, signed 32-bit
    Float32   = 4, // raw, IEEE single
    Float64   = 5, // raw, IEEE double (".f64", ".flt", ".dat")
};

constexpr int32_t kFileTypeCount = 6;

// A stream carries at most this many channels into the pins: the channel list offers 1 to 8, and
// no change of the file, the type or the settings asks the host for more channel pins.
constexpr int32_t kMaxChannels = 8;

// Everything the system says about one file type, in one place: the stream, the open-file dialog,
// the parameter registration, the dialog's list and the command line all read this row.
struct FileTypeInfo {
    const char* Name;             // the label of parameter 6's choice ("Wave16")
    const char* ListItem;         // the dialog's list item, nine characters wide
    const char* Extension;        // the type's own extension without the dot ("wav")
    const char* Accepted[3];      // the extensions the stream opens, dot included, case-sensitive
    int32_t     SampleBytes;      // bytes per sample
    bool        Raw;              // headerless: the user gives the channel count
    const char* FilterDescription; // the open-file dialog's filter for the type
    const char* FilterPattern;
    const char* DefaultExtension; // appended to a name given without one, dot included
};

// Indexed by the type code.
extern const FileTypeInfo kFileTypes[kFileTypeCount];

constexpr bool IsFileType(int32_t type) { return type >= Wave16 && type <= Float64; }
constexpr bool IsRawFileType(int32_t type) { return type >= Integer8 && type <= Float64; }

// The row of a type; null for a code outside the table.
const FileTypeInfo* FileTypeOf(int32_t type);

// Bytes per sample of a type (1, 2, 4, 4, 8 for the raw types; 2 for Wave16); 0 for anything else.
// Inline: every block of a raw file checks its sample size against it.
inline int32_t RawSampleBytes(int32_t type) { return IsFileType(type) ? kFileTypes[type].SampleBytes : 0; }

// The type's own extension without the dot ("wav", "i08", ...); "" for anything else.
const char* FileTypeExtension(int32_t type);

// True when `extension` (from the last dot on, dot included) is one the type accepts when
// opening; compared byte for byte, so ".WAV" is not a ".wav" file.
bool FileTypeAcceptsExtension(int32_t type, const char* extension);
