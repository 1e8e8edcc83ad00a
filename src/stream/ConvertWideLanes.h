#pragma once

// The lanes of ConvertLanes.h in 256-bit registers, for processors with AVX2: the same eight
// samples of a channel, the same conversions, bit for bit. Included by the conversion loops only,
// on x86 targets.

#include <immintrin.h>

#include <cstdint>

// The target attribute lets these bodies use AVX2 in a build whose baseline lacks it. Because they
// are also always_inline, the calling function must carry the same target, or the compiler refuses
// to inline them.
#define TESSARON_WIDE_LANE __attribute__((target("avx2"), always_inline)) static inline

namespace convert {

struct Avx2Lanes {
    struct Ints { __m256i v; };
    struct Floats { __m256 v; };
    // A 256-bit register holds four doubles, so frames 0 to 3 are in v[0] and frames 4 to 7 in
    // v[1].
    struct Doubles { __m256d v[2]; };

    // ---- One channel's eight samples from the block ----

    TESSARON_WIDE_LANE Ints Mono16(const uint8_t* p)
    {
        return {_mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)))};
    }
    TESSARON_WIDE_LANE void Stereo16(const uint8_t* p, Ints& left, Ints& right)
    {
        // Frame j is 32-bit lane j: the left sample by a multiply-add with (1, 0), the right one
        // by a shift.
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        // In each lane the low word is multiplied by 1 and the high word by 0, which leaves the
        // left sample sign-extended. For left -2 and right 5 the lane is 0x0005FFFE: the
        // multiply-add gives -2 * 1 + 5 * 0 = -2, the shift gives 5.
        left = {_mm256_madd_epi16(x, _mm256_set1_epi32(1))};
        right = {_mm256_srai_epi32(x, 16)};
    }
    // As Sse2Lanes::Eight16, with frames j and j + 4 side by side in one register: one round of
    // transposition serves all eight frames.
    TESSARON_WIDE_LANE void Eight16(const uint8_t* p, Ints (&channels)[8])
    {
        const __m128i* in = reinterpret_cast<const __m128i*>(p);
        __m256i f[4];
        for (int i = 0; i < 4; ++i)
            f[i] = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(in + i)), _mm_loadu_si128(in + i + 4), 1);
        const __m256i t0 = _mm256_unpacklo_epi32(f[0], f[1]), t1 = _mm256_unpackhi_epi32(f[0], f[1]);
        const __m256i t2 = _mm256_unpacklo_epi32(f[2], f[3]), t3 = _mm256_unpackhi_epi32(f[2], f[3]);
        // pairs[c] holds channels 2c and 2c + 1 of frame j in 32-bit lane j. Unpacking never
        // crosses the 128-bit halves, and these already hold frames 0-3 and 4-7, so no permutation
        // is needed afterwards.
        const __m256i pairs[4] = {_mm256_unpacklo_epi64(t0, t2), _mm256_unpackhi_epi64(t0, t2),
                                  _mm256_unpacklo_epi64(t1, t3), _mm256_unpackhi_epi64(t1, t3)};
        const __m256i one = _mm256_set1_epi32(1);
        for (int c = 0; c < 4; ++c) {
            channels[2 * c] = {_mm256_madd_epi16(pairs[c], one)};
            channels[2 * c + 1] = {_mm256_srai_epi32(pairs[c], 16)};
        }
    }
    TESSARON_WIDE_LANE Ints Mono8(const uint8_t* p)
    {
        // Zero-extended, so samples stay 0 to 255 with no centring here; only eight bytes are
        // read.
        return {_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)))};
    }
    TESSARON_WIDE_LANE void Stereo8(const uint8_t* p, Ints& left, Ints& right)
    {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // In each 16-bit word the low byte is left and the high byte right. Both stay unsigned:
        // 0x80FF gives left 255 and right 128.
        left = {_mm256_cvtepu16_epi32(_mm_and_si128(x, _mm_set1_epi16(0xFF)))};
        right = {_mm256_cvtepu16_epi32(_mm_srli_epi16(x, 8))};
    }
    TESSARON_WIDE_LANE Ints Mono32(const uint8_t* p)
    {
        return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))};
    }
    TESSARON_WIDE_LANE Floats MonoFloat(const uint8_t* p) { return {_mm256_loadu_ps(reinterpret_cast<const float*>(p))}; }
    TESSARON_WIDE_LANE void StereoFloat(const uint8_t* p, Floats& left, Floats& right)
    {
        const float* in = reinterpret_cast<const float*>(p);
        const __m256 a = _mm256_loadu_ps(in), b = _mm256_loadu_ps(in + 8);
        // Within each 128-bit half: frames (0 1 4 5) and (2 3 6 7); the permutation orders them.
        const __m256 l = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 r = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        // 0xD8 takes the 64-bit quarters in the order 0, 2, 1, 3, so (0 1)(4 5)(2 3)(6 7) becomes
        // 0 to 7. The casts only let two floats move as one unit.
        left = {_mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(l), 0xD8))};
        right = {_mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(r), 0xD8))};
    }
    TESSARON_WIDE_LANE void Stereo32(const uint8_t* p, Ints& left, Ints& right)
    {
        // The integers travel as float bit patterns. Loads, shuffles and casts do no arithmetic,
        // so patterns that would be NaN come through unchanged.
        Floats l, r;
        StereoFloat(p, l, r);
        left = {_mm256_castps_si256(l.v)};
        right = {_mm256_castps_si256(r.v)};
    }
    TESSARON_WIDE_LANE Doubles MonoDouble(const uint8_t* p)
    {
        const double* in = reinterpret_cast<const double*>(p);
        return {{_mm256_loadu_pd(in), _mm256_loadu_pd(in + 4)}};
    }
    TESSARON_WIDE_LANE void StereoDouble(const uint8_t* p, Doubles& left, Doubles& right)
    {
        const double* in = reinterpret_cast<const double*>(p);
        for (int h = 0; h < 2; ++h) {
            const __m256d a = _mm256_loadu_pd(in + 8 * h), b = _mm256_loadu_pd(in + 8 * h + 4);
            // a is L0 R0 L1 R1 and b is L2 R2 L3 R3; unpacking gives L0 L2 L1 L3, which the
            // permutation sorts.
            left.v[h] = _mm256_permute4x64_pd(_mm256_unpacklo_pd(a, b), 0xD8);
            right.v[h] = _mm256_permute4x64_pd(_mm256_unpackhi_pd(a, b), 0xD8);
        }
    }

    // ---- Integer arithmetic ----

    template <int Bits>
    TESSARON_WIDE_LANE Ints ShiftLeft(Ints x) { return {_mm256_slli_epi32(x.v, Bits)}; }
    template <int Bits>
    TESSARON_WIDE_LANE Ints ShiftRight(Ints x) { return {_mm256_srai_epi32(x.v, Bits)}; }

    // ---- Conversions ----

    TESSARON_WIDE_LANE Doubles ToDoubles(Ints x)
    {
        return {{_mm256_cvtepi32_pd(_mm256_castsi256_si128(x.v)), _mm256_cvtepi32_pd(_mm256_extracti128_si256(x.v, 1))}};
    }
    TESSARON_WIDE_LANE Doubles ToDoubles(Floats x)
    {
        return {{_mm256_cvtps_pd(_mm256_castps256_ps128(x.v)), _mm256_cvtps_pd(_mm256_extractf128_ps(x.v, 1))}};
    }
    TESSARON_WIDE_LANE Doubles ToDoubles(Doubles x) { return x; }
    // Not exact beyond 24 significant bits: 16777217 becomes 16777216 under the default rounding.
    TESSARON_WIDE_LANE Floats ToFloats(Ints x) { return {_mm256_cvtepi32_ps(x.v)}; }
    TESSARON_WIDE_LANE Floats ToFloats(Floats x) { return x; }
    TESSARON_WIDE_LANE Floats ToFloats(Doubles x)
    {
        return {_mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(x.v[0])), _mm256_cvtpd_ps(x.v[1]), 1)};
    }

    // The masks are all ones or all zeros per lane. A NaN lane is in none of them and becomes 0.
    // Min and Max replace only lanes flagged below or above; a value that fits 32 bits passes
    // unclamped, even outside Min to Max.
    template <int32_t Min, int32_t Max>
    TESSARON_WIDE_LANE __m256i Limited(__m256i truncated, __m256i above, __m256i below, __m256i ordered)
    {
        const __m256i inRange = _mm256_andnot_si256(_mm256_or_si256(above, below), ordered);
        return _mm256_or_si256(_mm256_and_si256(inRange, truncated),
                               _mm256_or_si256(_mm256_and_si256(above, _mm256_set1_epi32(Max)),
                                               _mm256_and_si256(below, _mm256_set1_epi32(Min))));
    }
    // The truncating conversions return INT32_MIN for NaN and for values out of range. A genuine
    // -2147483648 matches too, which merely sends the caller down its slower path to the same
    // result.
    TESSARON_WIDE_LANE bool AnyIndefinite(Ints t)
    {
        return _mm256_movemask_epi8(_mm256_cmpeq_epi32(t.v, _mm256_set1_epi32(INT32_MIN))) != 0;
    }
    template <int32_t Min, int32_t Max>
    TESSARON_WIDE_LANE Ints Truncated(Floats x)
    {
        const __m256 v = x.v;
        const Ints plain = {_mm256_cvttps_epi32(v)};
        if (!AnyIndefinite(plain))
            return plain;
        const __m256i above = _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_set1_ps(2147483648.0f), _CMP_GE_OQ));
        // Strictly less, because -2147483648 itself converts correctly and the next float below it
        // is already out of range.
        const __m256i below = _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_set1_ps(-2147483648.0f), _CMP_LT_OQ));
        const __m256i ordered = _mm256_castps_si256(_mm256_cmp_ps(v, v, _CMP_ORD_Q));
        return {Limited<Min, Max>(plain.v, above, below, ordered)};
    }
    TESSARON_WIDE_LANE __m256i Both(__m128i low, __m128i high)
    {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    }
    template <int32_t Min, int32_t Max>
    TESSARON_WIDE_LANE Ints Truncated(Doubles x)
    {
        // Four doubles' masks as four 32-bit lanes; two such halves side by side.
        auto lanes = [](__m256d a) __attribute__((target("avx2"))) {
            const __m256 m = _mm256_castpd_ps(a);
            // Takes the low 32 bits of each 64-bit mask, enough since all its bits are equal.
            return _mm_castps_si128(_mm_shuffle_ps(_mm256_castps256_ps128(m), _mm256_extractf128_ps(m, 1),
                                                   _MM_SHUFFLE(2, 0, 2, 0)));
        };
        const __m256d a = x.v[0], b = x.v[1];
        // Doubles have fractions near the limit: -2147483648.5 truncates to -2147483648 and is in
        // range, so only -2147483649 and less count as below.
        const __m256d top = _mm256_set1_pd(2147483648.0), bottom = _mm256_set1_pd(-2147483649.0);
        const __m256i truncated = Both(_mm256_cvttpd_epi32(a), _mm256_cvttpd_epi32(b));
        if (!AnyIndefinite({truncated}))
            return {truncated};
        const __m256i above = Both(lanes(_mm256_cmp_pd(a, top, _CMP_GE_OQ)), lanes(_mm256_cmp_pd(b, top, _CMP_GE_OQ)));
        const __m256i below = Both(lanes(_mm256_cmp_pd(a, bottom, _CMP_LE_OQ)), lanes(_mm256_cmp_pd(b, bottom, _CMP_LE_OQ)));
        const __m256i ordered = Both(lanes(_mm256_cmp_pd(a, a, _CMP_ORD_Q)), lanes(_mm256_cmp_pd(b, b, _CMP_ORD_Q)));
        return {Limited<Min, Max>(truncated, above, below, ordered)};
    }

    // ---- Into the pin ----

    TESSARON_WIDE_LANE void Store(double* at, Doubles x)
    {
        _mm256_storeu_pd(at, x.v[0]);
        _mm256_storeu_pd(at + 4, x.v[1]);
    }
    TESSARON_WIDE_LANE void Store(float* at, Floats x) { _mm256_storeu_ps(at, x.v); }
    TESSARON_WIDE_LANE void Store(uint32_t* at, Ints x) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), x.v); }
    TESSARON_WIDE_LANE void Store(uint16_t* at, Ints x)
    {
        // The pack saturates signed values, so the low 16 bits are sign-extended first and always
        // fit. 40000 becomes -25536, which packs to the same bits, 0x9C40; packed directly it
        // would turn into 32767.
        const __m256i low = _mm256_srai_epi32(_mm256_slli_epi32(x.v, 16), 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                         _mm_packs_epi32(_mm256_castsi256_si128(low), _mm256_extracti128_si256(low, 1)));
    }
    TESSARON_WIDE_LANE void Store(uint8_t* at, Ints x)
    {
        // The same wrap for the low 8 bits: 200 becomes -56 and is stored as 0xC8. Neither pack
        // can then saturate, and only the first eight bytes are written.
        const __m256i low = _mm256_srai_epi32(_mm256_slli_epi32(x.v, 24), 24);
        const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(low), _mm256_extracti128_si256(low, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_packs_epi16(words, words));
    }
};

} // namespace convert

#undef TESSARON_WIDE_LANE
