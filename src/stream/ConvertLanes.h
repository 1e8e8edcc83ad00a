#pragma once

// Eight samples of one channel in registers, in SSE2: the lanes the step loops of
// ConvertStepLoops.h work in. A step is eight frames whatever the register width, so that the
// 256-bit lanes (ConvertWideLanes.h) take the same loops. Included by the conversion loops only,
// on targets with SSE2.
//
// Integer samples travel as 32-bit integers (sign-extended, Integer8 zero-extended), Float32
// samples as floats and Float64 samples as doubles. Every conversion between them is the one the
// scalar cells make: exact, or rounded to nearest as a scalar conversion rounds.

#include <emmintrin.h>

#include <cstdint>

namespace convert {

struct Sse2Lanes {
    struct Ints { __m128i v[2]; };
    struct Floats { __m128 v[2]; };
    struct Doubles { __m128d v[4]; };

    // ---- One channel's eight samples from the block ----

    static Ints Mono16(const uint8_t* p)
    {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Each sample beside itself, shifted down: sign-extended.
        return {{_mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16), _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16)}};
    }
    static void Stereo16(const uint8_t* p, Ints& left, Ints& right)
    {
        const __m128i* in = reinterpret_cast<const __m128i*>(p);
        const __m128i a = _mm_loadu_si128(in), b = _mm_loadu_si128(in + 1);
        // The left sample times one plus the right one times zero: the left one, sign-extended.
        const __m128i one = _mm_set1_epi32(1);
        left = {{_mm_madd_epi16(a, one), _mm_madd_epi16(b, one)}};
        right = {{_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16)}};
    }
    // Eight frames of eight 16-bit channels: a frame is four 32-bit pairs of channels (0 1, 2 3,
    // 4 5, 6 7). Transposed four frames at a time, each pair's eight frames lie in one set of
    // lanes; the even channel comes out of the low half of each lane (a multiply-add with
    // (1, 0)), the odd one out of the high half (a shift), sign-extended and in frame order.
    static void Eight16(const uint8_t* p, Ints (&channels)[8])
    {
        const __m128i* in = reinterpret_cast<const __m128i*>(p);
        const __m128i one = _mm_set1_epi32(1);
        for (int h = 0; h < 2; ++h) {
            const __m128i f0 = _mm_loadu_si128(in + 4 * h), f1 = _mm_loadu_si128(in + 4 * h + 1);
            const __m128i f2 = _mm_loadu_si128(in + 4 * h + 2), f3 = _mm_loadu_si128(in + 4 * h + 3);
            const __m128i t0 = _mm_unpacklo_epi32(f0, f1), t1 = _mm_unpackhi_epi32(f0, f1);
            const __m128i t2 = _mm_unpacklo_epi32(f2, f3), t3 = _mm_unpackhi_epi32(f2, f3);
            const __m128i pairs[4] = {_mm_unpacklo_epi64(t0, t2), _mm_unpackhi_epi64(t0, t2),
                                      _mm_unpacklo_epi64(t1, t3), _mm_unpackhi_epi64(t1, t3)};
            for (int c = 0; c < 4; ++c) {
                channels[2 * c].v[h] = _mm_madd_epi16(pairs[c], one);
                channels[2 * c + 1].v[h] = _mm_srai_epi32(pairs[c], 16);
            }
        }
    }
    static Ints Mono8(const uint8_t* p)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i x = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
        return {{_mm_unpacklo_epi16(x, zero), _mm_unpackhi_epi16(x, zero)}};
    }
    static void Stereo8(const uint8_t* p, Ints& left, Ints& right)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i l = _mm_and_si128(x, _mm_set1_epi16(0xFF)), r = _mm_srli_epi16(x, 8);
        left = {{_mm_unpacklo_epi16(l, zero), _mm_unpackhi_epi16(l, zero)}};
        right = {{_mm_unpacklo_epi16(r, zero), _mm_unpackhi_epi16(r, zero)}};
    }
    static Ints Mono32(const uint8_t* p)
    {
        const __m128i* in = reinterpret_cast<const __m128i*>(p);
        return {{_mm_loadu_si128(in), _mm_loadu_si128(in + 1)}};
    }
    static Floats MonoFloat(const uint8_t* p)
    {
        const float* in = reinterpret_cast<const float*>(p);
        return {{_mm_loadu_ps(in), _mm_loadu_ps(in + 4)}};
    }
    static void StereoFloat(const uint8_t* p, Floats& left, Floats& right)
    {
        const float* in = reinterpret_cast<const float*>(p);
        for (int h = 0; h < 2; ++h) {
            const __m128 a = _mm_loadu_ps(in + 8 * h), b = _mm_loadu_ps(in + 8 * h + 4);
            left.v[h] = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
            right.v[h] = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        }
    }
    static void Stereo32(const uint8_t* p, Ints& left, Ints& right)
    {
        Floats l, r;
        StereoFloat(p, l, r);
        left = {{_mm_castps_si128(l.v[0]), _mm_castps_si128(l.v[1])}};
        right = {{_mm_castps_si128(r.v[0]), _mm_castps_si128(r.v[1])}};
    }
    static Doubles MonoDouble(const uint8_t* p)
    {
        const double* in = reinterpret_cast<const double*>(p);
        return {{_mm_loadu_pd(in), _mm_loadu_pd(in + 2), _mm_loadu_pd(in + 4), _mm_loadu_pd(in + 6)}};
    }
    static void StereoDouble(const uint8_t* p, Doubles& left, Doubles& right)
    {
        // Moved as 64-bit integers: the compiler would make the unpacking of doubles partial loads.
        const __m128i* in = reinterpret_cast<const __m128i*>(p);
        for (int q = 0; q < 4; ++q) {
            const __m128i a = _mm_loadu_si128(in + 2 * q), b = _mm_loadu_si128(in + 2 * q + 1);
            left.v[q] = _mm_castsi128_pd(_mm_unpacklo_epi64(a, b));
            right.v[q] = _mm_castsi128_pd(_mm_unpackhi_epi64(a, b));
        }
    }

    // ---- Integer arithmetic ----

    template <int Bits>
    static Ints ShiftLeft(Ints x) { return {{_mm_slli_epi32(x.v[0], Bits), _mm_slli_epi32(x.v[1], Bits)}}; }
    template <int Bits>
    static Ints ShiftRight(Ints x) { return {{_mm_srai_epi32(x.v[0], Bits), _mm_srai_epi32(x.v[1], Bits)}}; }

    // ---- Conversions ----

    static Doubles ToDoubles(Ints x)
    {
        return {{_mm_cvtepi32_pd(x.v[0]), _mm_cvtepi32_pd(_mm_shuffle_epi32(x.v[0], 0xEE)),
                 _mm_cvtepi32_pd(x.v[1]), _mm_cvtepi32_pd(_mm_shuffle_epi32(x.v[1], 0xEE))}};
    }
    static Doubles ToDoubles(Floats x)
    {
        return {{_mm_cvtps_pd(x.v[0]), _mm_cvtps_pd(_mm_movehl_ps(x.v[0], x.v[0])),
                 _mm_cvtps_pd(x.v[1]), _mm_cvtps_pd(_mm_movehl_ps(x.v[1], x.v[1]))}};
    }
    static Doubles ToDoubles(Doubles x) { return x; }
    static Floats ToFloats(Ints x) { return {{_mm_cvtepi32_ps(x.v[0]), _mm_cvtepi32_ps(x.v[1])}}; }
    static Floats ToFloats(Floats x) { return x; }
    static Floats ToFloats(Doubles x)
    {
        return {{_mm_movelh_ps(_mm_cvtpd_ps(x.v[0]), _mm_cvtpd_ps(x.v[1])),
                 _mm_movelh_ps(_mm_cvtpd_ps(x.v[2]), _mm_cvtpd_ps(x.v[3]))}};
    }

    // Floating-point samples truncated to integers, with the pin's limits `Max` and `Min` where
    // the sample lies beyond the 32-bit range and zero for NaN (as FloatToInt does).
    template <int32_t Min, int32_t Max>
    static __m128i Limited(__m128i truncated, __m128i above, __m128i below, __m128i ordered)
    {
        const __m128i inRange = _mm_andnot_si128(_mm_or_si128(above, below), ordered);
        return _mm_or_si128(_mm_and_si128(inRange, truncated),
                            _mm_or_si128(_mm_and_si128(above, _mm_set1_epi32(Max)),
                                         _mm_and_si128(below, _mm_set1_epi32(Min))));
    }
    // The truncation's "indefinite" answer, what it gives for a sample beyond the 32-bit range
    // or NaN (and for -2^31 itself): only a step with one needs the limits worked out.
    static bool AnyIndefinite(Ints t)
    {
        const __m128i indefinite = _mm_set1_epi32(INT32_MIN);
        return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi32(t.v[0], indefinite), _mm_cmpeq_epi32(t.v[1], indefinite))) != 0;
    }
    template <int32_t Min, int32_t Max>
    static Ints Truncated(Floats x)
    {
        const Ints plain = {{_mm_cvttps_epi32(x.v[0]), _mm_cvttps_epi32(x.v[1])}};
        if (!AnyIndefinite(plain))
            return plain;
        Ints out;
        for (int h = 0; h < 2; ++h) {
            const __m128 v = x.v[h];
            const __m128i above = _mm_castps_si128(_mm_cmpge_ps(v, _mm_set1_ps(2147483648.0f)));
            const __m128i below = _mm_castps_si128(_mm_cmplt_ps(v, _mm_set1_ps(-2147483648.0f)));
            const __m128i ordered = _mm_castps_si128(_mm_cmpord_ps(v, v));
            out.v[h] = Limited<Min, Max>(_mm_cvttps_epi32(v), above, below, ordered);
        }
        return out;
    }
    template <int32_t Min, int32_t Max>
    static Ints Truncated(Doubles x)
    {
        // A mask of two doubles as two 32-bit lanes, two of them side by side as four.
        auto lanes = [](__m128d a, __m128d b) {
            return _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(a), _mm_castpd_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
        };
        Ints plain;
        for (int h = 0; h < 2; ++h)
            plain.v[h] = _mm_unpacklo_epi64(_mm_cvttpd_epi32(x.v[2 * h]), _mm_cvttpd_epi32(x.v[2 * h + 1]));
        if (!AnyIndefinite(plain))
            return plain;
        Ints out;
        for (int h = 0; h < 2; ++h) {
            const __m128d a = x.v[2 * h], b = x.v[2 * h + 1];
            const __m128d top = _mm_set1_pd(2147483648.0), bottom = _mm_set1_pd(-2147483649.0);
            const __m128i truncated = plain.v[h];
            out.v[h] = Limited<Min, Max>(truncated, lanes(_mm_cmpge_pd(a, top), _mm_cmpge_pd(b, top)),
                                         lanes(_mm_cmple_pd(a, bottom), _mm_cmple_pd(b, bottom)),
                                         lanes(_mm_cmpord_pd(a, a), _mm_cmpord_pd(b, b)));
        }
        return out;
    }

    // ---- Into the pin ----

    static void Store(double* at, Doubles x)
    {
        for (int q = 0; q < 4; ++q)
            _mm_storeu_pd(at + 2 * q, x.v[q]);
    }
    static void Store(float* at, Floats x)
    {
        _mm_storeu_ps(at, x.v[0]);
        _mm_storeu_ps(at + 4, x.v[1]);
    }
    static void Store(uint32_t* at, Ints x)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), x.v[0]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at) + 1, x.v[1]);
    }
    // The low 16 bits of each: sign-extended from there, the saturating pack only narrows.
    static void Store(uint16_t* at, Ints x)
    {
        const Ints low = ShiftRight<16>(ShiftLeft<16>(x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_packs_epi32(low.v[0], low.v[1]));
    }
    static void Store(uint8_t* at, Ints x)
    {
        const Ints low = ShiftRight<24>(ShiftLeft<24>(x));
        const __m128i words = _mm_packs_epi32(low.v[0], low.v[1]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_packs_epi16(words, words));
    }
};

} // namespace convert
