#pragma once

// The loops of ConvertVectorLoops.h in 256-bit registers, and one for stereo Float32 files into
// doubles, for processors with AVX2; the conversion table takes them when the processor has it.
// They deliver what the loops for every processor deliver, bit for bit. The other pairings take
// the step loops (ConvertStepLoops.h) in the lanes of ConvertWideLanes.h. Included by the
// conversion table only, on x86 targets.

#include <immintrin.h>

#include <type_traits>

#include "stream/ConvertVectorLoops.h"

#define TESSARON_WIDE __attribute__((target("avx2")))

namespace convert {

// Two 16-bit channels into doubles: eight frames a step, each channel's samples widened four to
// a register.
template <typename Conv, int Shift>
TESSARON_WIDE void ConvertTwo16BitChannelsToDoublesWide(const uint8_t* block, PinFormat* const* pins,
                                                        int32_t channels, int32_t frames)
{
    double* left;
    double* right;
    if (!StereoPinsOrPassPerPin<Conv>(block, pins, channels, frames, left, right))
        return;
    int32_t j = 0;
    for (; j + 8 <= frames; j += 8) {
        const __m128i* in = reinterpret_cast<const __m128i*>(block + size_t(j) * 4);
        __m128i l0, r0, l1, r1;
        SplitStereo16<Shift>(_mm_loadu_si128(in), l0, r0);
        SplitStereo16<Shift>(_mm_loadu_si128(in + 1), l1, r1);
        _mm256_storeu_pd(left + j, _mm256_cvtepi32_pd(l0));
        _mm256_storeu_pd(left + j + 4, _mm256_cvtepi32_pd(l1));
        _mm256_storeu_pd(right + j, _mm256_cvtepi32_pd(r0));
        _mm256_storeu_pd(right + j + 4, _mm256_cvtepi32_pd(r1));
    }
    ConvertStereoFrames<Conv>(block, left, right, j, frames); // the frames that do not fill a step
}

// Two 16-bit channels into 16-bit pins: sixteen frames a step.
template <typename Conv>
TESSARON_WIDE void ConvertTwo16BitChannelsTo16BitWide(const uint8_t* block, PinFormat* const* pins,
                                                      int32_t channels, int32_t frames)
{
    uint8_t* left;
    uint8_t* right;
    if (!StereoPinsOrPassPerPin<Conv>(block, pins, channels, frames, left, right))
        return;
    // Within each 128-bit half, the byte shuffle puts the half's four left samples first and its
    // four right ones after them; two such vectors, unpacked by 64 bits, hold sixteen frames of
    // a channel in the order 0-3, 8-11, 4-7, 12-15, which the permutation puts right. Four
    // shuffles for sixteen frames, where a multiply-add, a shift and a pack per channel take more.
    const __m256i apart = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15, //
                                           0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
    int32_t j = 0;
    for (; j + 16 <= frames; j += 16) {
        const __m256i* in = reinterpret_cast<const __m256i*>(block + size_t(j) * 4);
        const __m256i a = _mm256_shuffle_epi8(_mm256_loadu_si256(in), apart);     // frames j to j + 7
        const __m256i b = _mm256_shuffle_epi8(_mm256_loadu_si256(in + 1), apart); // frames j + 8 to j + 15
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(left + size_t(j) * 2),
                            _mm256_permute4x64_epi64(_mm256_unpacklo_epi64(a, b), 0xD8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(right + size_t(j) * 2),
                            _mm256_permute4x64_epi64(_mm256_unpackhi_epi64(a, b), 0xD8));
    }
    for (; j < frames; ++j) { // the frames that do not fill a step
        std::memcpy(left + size_t(j) * 2, block + size_t(j) * 4, 2);
        std::memcpy(right + size_t(j) * 2, block + size_t(j) * 4 + 2, 2);
    }
}

// Two Float32 channels into doubles: four frames a step, widened and then parted into the channels.
template <typename Conv>
TESSARON_WIDE void ConvertTwoFloatChannelsToDoublesWide(const uint8_t* block, PinFormat* const* pins,
                                                        int32_t channels, int32_t frames)
{
    double* left;
    double* right;
    if (!StereoPinsOrPassPerPin<Conv>(block, pins, channels, frames, left, right))
        return;
    const float* in = reinterpret_cast<const float*>(block);
    int32_t j = 0;
    for (; j + 4 <= frames; j += 4) {
        const __m256d a = _mm256_cvtps_pd(_mm_loadu_ps(in + size_t(j) * 2));     // L0 R0 L1 R1
        const __m256d b = _mm256_cvtps_pd(_mm_loadu_ps(in + size_t(j) * 2 + 4)); // L2 R2 L3 R3
        // Within each 128-bit half: (L0 L2, L1 L3) and (R0 R2, R1 R3); the permutation orders them.
        _mm256_storeu_pd(left + j, _mm256_permute4x64_pd(_mm256_unpacklo_pd(a, b), 0xD8));
        _mm256_storeu_pd(right + j, _mm256_permute4x64_pd(_mm256_unpackhi_pd(a, b), 0xD8));
    }
    ConvertStereoFrames<Conv>(block, left, right, j, frames); // the frames that do not fill a step
}

// Whether a conversion of 16-bit samples has a row store below (every one but those to 8-bit pins).
template <typename Conv>
constexpr bool kStoresEightSampleRows =
    std::is_same_v<Conv, Widen<int16_t, float>> || std::is_same_v<Conv, Widen<int16_t, double>>
    || std::is_same_v<Conv, Int16To32Bit> || std::is_same_v<Conv, LowBits<int16_t, uint16_t>>
    || std::is_same_v<Conv, LowBits<int16_t, uint32_t>>;

// One channel's eight 16-bit samples, converted in registers and stored at `at`: as floats or
// doubles (exact), times 65536 for "Adjust Bits" on a 32-bit host, as they are, or sign-extended.
template <typename Conv>
TESSARON_WIDE __attribute__((always_inline)) inline void StoreEightSampleRow(typename Conv::Dest* at, __m128i row)
{
    if constexpr (std::is_same_v<Conv, LowBits<int16_t, uint16_t>>) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), row);
    } else {
        __m256i wide = _mm256_cvtepi16_epi32(row);
        if constexpr (std::is_same_v<Conv, LowBits<int16_t, uint32_t>>) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), wide);
        } else if constexpr (std::is_same_v<Conv, Widen<int16_t, float>>) {
            _mm256_storeu_ps(at, _mm256_cvtepi32_ps(wide));
        } else {
            if constexpr (std::is_same_v<Conv, Int16To32Bit>)
                wide = _mm256_slli_epi32(wide, 16);
            _mm256_storeu_pd(at, _mm256_cvtepi32_pd(_mm256_castsi256_si128(wide)));
            _mm256_storeu_pd(at + 4, _mm256_cvtepi32_pd(_mm256_extracti128_si256(wide, 1)));
        }
    }
}

// Eight 16-bit channels: eight frames transposed in registers (the same three rounds of
// unpacking), each channel's eight samples converted in registers and stored straight into its
// pin, without the rows going through memory. A pin without a buffer, or 8-bit pins, take the
// tiled loop.
template <typename Conv>
TESSARON_WIDE void ConvertEight16BitChannelsDirectWide(const uint8_t* block, PinFormat* const* pins, int32_t,
                                                       int32_t frames)
{
    using D = typename Conv::Dest;
    D* out[8];
    for (int k = 0; k < 8; ++k) {
        out[k] = pins[k] && pins[k]->Buffer ? static_cast<D*>(pins[k]->Buffer) : nullptr;
        if (!out[k]) {
            EightChannelsBody<Conv>(block, pins, frames);
            return;
        }
    }
    int32_t j = 0;
    for (; j + 8 <= frames; j += 8) {
        __m128i rows[8];
        TransposeEightFramesInRegisters(block + size_t(j) * 16, rows);
        for (int k = 0; k < 8; ++k)
            StoreEightSampleRow<Conv>(out[k] + j, rows[k]);
    }
    for (; j < frames; ++j) // the frames that do not fill a step
        for (int k = 0; k < 8; ++k)
            out[k][j] = Conv::Apply(Load<int16_t>(block + size_t(j) * 16 + size_t(k) * 2));
}

// Eight 16-bit channels: the same transposition, the rows converted in 256-bit vectors.
template <typename Conv>
TESSARON_WIDE void ConvertEight16BitChannelsWide(const uint8_t* block, PinFormat* const* pins, int32_t,
                                                 int32_t frames)
{
    EightChannelsBody<Conv>(block, pins, frames);
}

} // namespace convert

#undef TESSARON_WIDE
