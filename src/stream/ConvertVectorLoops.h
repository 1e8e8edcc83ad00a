#pragma once

// The conversion loops written in SSE2 for the common layouts of 16-bit files: two channels into
// doubles and into 16-bit pins, and eight channels. Included by the conversion table only, on
// targets with SSE2.

#include <emmintrin.h>

#include "stream/ConvertLoops.h"

namespace convert {

// Two 16-bit channels: four frames are one vector, and each channel's samples come out
// sign-extended to 32 bits in one instruction. `Shift` (0 or 16) scales the samples by 2^Shift
// before they become doubles, which is exact for 16-bit samples.
template <int Shift>
inline void SplitStereo16(const __m128i frames, __m128i& left, __m128i& right)
{
    static_assert(Shift == 0 || Shift == 16, "16-bit samples are taken as they are or times 65536");
    if constexpr (Shift == 16) {
        // A sample at the top of its 32 bits is the sample times 65536.
        left = _mm_slli_epi32(frames, 16);
        right = _mm_and_si128(frames, _mm_set1_epi32(int32_t(0xFFFF0000u)));
    } else {
        // The left sample times one plus the right one times zero: the left one, sign-extended.
        left = _mm_madd_epi16(frames, _mm_set1_epi32(1));
        right = _mm_srai_epi32(frames, 16);
    }
}

template <typename Conv, int Shift>
void ConvertTwo16BitChannelsToDoubles(const uint8_t* block, PinFormat* const* pins, int32_t channels, int32_t frames)
{
    double* left;
    double* right;
    if (!StereoPinsOrPassPerPin<Conv>(block, pins, channels, frames, left, right))
        return;
    int32_t j = 0;
    for (; j + 4 <= frames; j += 4) {
        __m128i l, r;
        SplitStereo16<Shift>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + size_t(j) * 4)), l, r);
        _mm_storeu_pd(left + j, _mm_cvtepi32_pd(l));
        _mm_storeu_pd(left + j + 2, _mm_cvtepi32_pd(_mm_shuffle_epi32(l, 0xEE)));
        _mm_storeu_pd(right + j, _mm_cvtepi32_pd(r));
        _mm_storeu_pd(right + j + 2, _mm_cvtepi32_pd(_mm_shuffle_epi32(r, 0xEE)));
    }
    ConvertStereoFrames<Conv>(block, left, right, j, frames); // the frames that do not fill a vector
}

template <typename Conv>
void ConvertTwo16BitChannelsTo16Bit(const uint8_t* block, PinFormat* const* pins, int32_t channels, int32_t frames)
{
    uint8_t* left;
    uint8_t* right;
    if (!StereoPinsOrPassPerPin<Conv>(block, pins, channels, frames, left, right))
        return;
    int32_t j = 0;
    for (; j + 16 <= frames; j += 16) {
        const __m128i* in = reinterpret_cast<const __m128i*>(block + size_t(j) * 4);
        __m128i l0, r0, l1, r1, l2, r2, l3, r3;
        SplitStereo16<0>(_mm_loadu_si128(in), l0, r0);
        SplitStereo16<0>(_mm_loadu_si128(in + 1), l1, r1);
        SplitStereo16<0>(_mm_loadu_si128(in + 2), l2, r2);
        SplitStereo16<0>(_mm_loadu_si128(in + 3), l3, r3);
        // The values are 16-bit already, so the saturating pack only narrows.
        __m128i* outLeft = reinterpret_cast<__m128i*>(left + size_t(j) * 2);
        __m128i* outRight = reinterpret_cast<__m128i*>(right + size_t(j) * 2);
        _mm_storeu_si128(outLeft, _mm_packs_epi32(l0, l1));
        _mm_storeu_si128(outLeft + 1, _mm_packs_epi32(l2, l3));
        _mm_storeu_si128(outRight, _mm_packs_epi32(r0, r1));
        _mm_storeu_si128(outRight + 1, _mm_packs_epi32(r2, r3));
    }
    for (; j < frames; ++j) { // the frames that do not fill a vector
        std::memcpy(left + size_t(j) * 2, block + size_t(j) * 4, 2);
        std::memcpy(right + size_t(j) * 2, block + size_t(j) * 4 + 2, 2);
    }
}

// Eight 16-bit channels: a frame is one 16-byte vector, and the pass per pin above would shuffle
// all eight channels apart once for every pin. Here eight frames are transposed once (three
// rounds of unpacking), and each pin converts its row of eight: rows[k] holds channel k's eight
// samples. Inline, so that the rows stay in registers.
__attribute__((always_inline)) inline void TransposeEightFramesInRegisters(const uint8_t* frames, __m128i (&rows)[8])
{
    const __m128i* in = reinterpret_cast<const __m128i*>(frames);
    const __m128i a0 = _mm_loadu_si128(in + 0), a1 = _mm_loadu_si128(in + 1);
    const __m128i a2 = _mm_loadu_si128(in + 2), a3 = _mm_loadu_si128(in + 3);
    const __m128i a4 = _mm_loadu_si128(in + 4), a5 = _mm_loadu_si128(in + 5);
    const __m128i a6 = _mm_loadu_si128(in + 6), a7 = _mm_loadu_si128(in + 7);
    const __m128i b0 = _mm_unpacklo_epi16(a0, a1), b1 = _mm_unpackhi_epi16(a0, a1);
    const __m128i b2 = _mm_unpacklo_epi16(a2, a3), b3 = _mm_unpackhi_epi16(a2, a3);
    const __m128i b4 = _mm_unpacklo_epi16(a4, a5), b5 = _mm_unpackhi_epi16(a4, a5);
    const __m128i b6 = _mm_unpacklo_epi16(a6, a7), b7 = _mm_unpackhi_epi16(a6, a7);
    const __m128i c0 = _mm_unpacklo_epi32(b0, b2), c1 = _mm_unpackhi_epi32(b0, b2);
    const __m128i c2 = _mm_unpacklo_epi32(b1, b3), c3 = _mm_unpackhi_epi32(b1, b3);
    const __m128i c4 = _mm_unpacklo_epi32(b4, b6), c5 = _mm_unpackhi_epi32(b4, b6);
    const __m128i c6 = _mm_unpacklo_epi32(b5, b7), c7 = _mm_unpackhi_epi32(b5, b7);
    rows[0] = _mm_unpacklo_epi64(c0, c4);
    rows[1] = _mm_unpackhi_epi64(c0, c4);
    rows[2] = _mm_unpacklo_epi64(c1, c5);
    rows[3] = _mm_unpackhi_epi64(c1, c5);
    rows[4] = _mm_unpacklo_epi64(c2, c6);
    rows[5] = _mm_unpackhi_epi64(c2, c6);
    rows[6] = _mm_unpacklo_epi64(c3, c7);
    rows[7] = _mm_unpackhi_epi64(c3, c7);
}

inline void TransposeEightFrames(const uint8_t* frames, int16_t (&rows)[8][8])
{
    __m128i transposed[8];
    TransposeEightFramesInRegisters(frames, transposed);
    __m128i* out = reinterpret_cast<__m128i*>(rows);
    for (int k = 0; k < 8; ++k)
        _mm_storeu_si128(out + k, transposed[k]);
}

// The body is compiled twice: as it stands, and for AVX2, where the rows' conversion takes
// 256-bit vectors (ConvertWideLoops.h).
template <typename Conv>
__attribute__((always_inline)) inline void EightChannelsBody(const uint8_t* block, PinFormat* const* pins, int32_t frames)
{
    using D = typename Conv::Dest;
    D* out[8];
    for (int k = 0; k < 8; ++k)
        out[k] = pins[k] && pins[k]->Buffer ? static_cast<D*>(pins[k]->Buffer) : nullptr;
    constexpr size_t kFrameBytes = 16;
    // Tiles of 64 frames: each pin is then written whole cache lines at a time, which matters when
    // the host's pin buffers share cache sets (equal addresses modulo 4 KiB, as equal-sized
    // buffers allocated one after another often do).
    constexpr int32_t kTile = 64;
    int16_t rows[8][kTile];
    int32_t j0 = 0;
    for (; j0 + kTile <= frames; j0 += kTile) {
        for (int32_t t = 0; t < kTile; t += 8) {
            int16_t group[8][8];
            TransposeEightFrames(block + size_t(j0 + t) * kFrameBytes, group);
            for (int k = 0; k < 8; ++k)
                std::memcpy(&rows[k][t], group[k], sizeof group[k]);
        }
        for (int k = 0; k < 8; ++k) {
            D* __restrict pin = out[k];
            if (!pin)
                continue;
            for (int32_t t = 0; t < kTile; ++t)
                pin[j0 + t] = Conv::Apply(rows[k][t]);
        }
    }
    for (int32_t j = j0; j < frames; ++j) // the frames that do not fill a tile
        for (int k = 0; k < 8; ++k)
            if (out[k])
                out[k][j] = Conv::Apply(Load<int16_t>(block + size_t(j) * kFrameBytes + size_t(k) * 2));
}

template <typename Conv>
void ConvertEight16BitChannels(const uint8_t* block, PinFormat* const* pins, int32_t, int32_t frames)
{
    EightChannelsBody<Conv>(block, pins, frames);
}

} // namespace convert
