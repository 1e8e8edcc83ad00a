// The table of sample file types.

#include "stream/FileType.h"

#include <cstring>

// Rows are found by position, so their order must follow the FileType codes. Types with fewer than
// three accepted extensions leave the remaining entries null.
const FileTypeInfo kFileTypes[kFileTypeCount] = {
    {"Wave16", "Wave16   ", "wav", {".wav"}, 2, false, "Wave Files 16bit (*.wav)", "*.wav", ".wav"},
    {"Integer8", "Integer8 ", "i08", {".i08"}, 1, true, "Integer 8bit Files (*.i08)", "*.i08", ".i08"},
    {"Integer16", "Integer16", "i16", {".i16"}, 2, true, "Integer 16bit Files (*.i16)", "*.i16", ".i16"},
    {"Integer32", "Integer32", "i32", {".i32"}, 4, true, "Integer 32bit Files (*.i32)", "*.i32", ".i32"},
    {"Float32", "Float32  ", "f32", {".f32"}, 4, true, "Float 32bit Files (*.f32)", "*.f32", ".f32"},
    {"Float64", "Float64  ", "f64", {".f64", ".flt", ".dat"}, 8, true, "Float 64bit Files (*.f64;*.flt;*.dat)",
     "*.f64;*.flt;*.dat", ".f64"},
};

const FileTypeInfo* FileTypeOf(int32_t type)
{
    // The range check comes before the indexing, so -1 or 6 gives null instead of a read outside
    // the table.
    return IsFileType(type) ? &kFileTypes[type] : nullptr;
}

const char* FileTypeExtension(int32_t type)
{
    const FileTypeInfo* info = FileTypeOf(type);
    return info ? info->Extension : "";
}

bool FileTypeAcceptsExtension(int32_t type, const char* extension)
{
    const FileTypeInfo* info = FileTypeOf(type);
    // strcmp needs a real string, so a null extension is refused here; null entries of Accepted
    // are skipped in the loop for the same reason.
    if (!info || !extension)
        return false;
    // Byte for byte: a name written in capitals is not one of ours.
    for (const char* accepted : info->Accepted)
        if (accepted && std::strcmp(extension, accepted) == 0)
            return true;
    return false;
}
