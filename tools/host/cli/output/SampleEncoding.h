#pragma once

// Full-scale samples (+-1.0) turned into an encoding's stored values. Every writer converts through
// here, so the rounding and the count of clamped samples are the same whoever lays out the file.

#include <cstddef>
#include <cstdint>

#include "AudioOutput.h"

namespace refhost::cli::encoding {

// `count` samples as the encoding's little-endian bytes at `out` (count * EncodingBytes(encoding)
// bytes). Answers the samples clamped (integer encodings only; a NaN is stored as 0 and counted).
uint64_t EncodeLittleEndian(const double* samples, size_t count, Encoding encoding, uint8_t* out);

// `count` samples of an integer encoding as 32-bit integers whose top bits hold the stored value
// and whose low bits are zero (the 16-bit value s becomes s * 65536), so that a writer that keeps
// the top bits of each integer stores exactly the value rounded here. Answers the samples clamped.
uint64_t EncodeTopAligned(const double* samples, size_t count, Encoding encoding, int32_t* out);

// `count` samples as floats; out-of-range values become infinities, as the conversion does.
void EncodeFloat(const double* samples, size_t count, float* out);

} // namespace refhost::cli::encoding
