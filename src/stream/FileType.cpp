// The sample file types and the extensions each accepts.

#include "stream/FileType.h"

#include <cstring>

const char* FileTypeExtension(int32_t type)
{
    switch (type) {
    case Wave16:    return "wav";
    case Integer8:  return "i08";
    case Integer16: return "i16";
    case Integer32: return "i32";
    case Float32:   return "f32";
    case Float64:   return "f64";
    default:        return "";
    }
}

bool FileTypeAcceptsExtension(int32_t type, const char* extension)
{
    if (!extension)
        return false;
    // Byte for byte: a name written in capitals is not one of ours.
    const auto is = [extension](const char* accepted) { return std::strcmp(extension, accepted) == 0; };
    switch (type) {
    case Wave16:    return is(".wav");
    case Integer8:  return is(".i08");
    case Integer16: return is(".i16");
    case Integer32: return is(".i32");
    case Float32:   return is(".f32");
    case Float64:   return is(".f64") || is(".flt") || is(".dat");
    default:        return false;
    }
}
