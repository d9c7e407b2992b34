// Built with the compiler's x86-64 baseline, which includes SSE2.
#include "model/grid_rating.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include "model/grid_rating_vector.h"

namespace lemvo {

namespace {

struct Sse2 {
    static constexpr int kLanes = 2;
    using D = __m128d;
    using F = __m128;  // two floats in the lower half
    using M = __m128d;
    using MF = __m128;

    static D Set1(double v) { return _mm_set1_pd(v); }
    static F Set1F(float v) { return _mm_set1_ps(v); }
    static F LoadF(const float* p) {
        // The two floats fill the upper half as well, so that it holds no
        // zeros to divide.
        const F low = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
        return _mm_movelh_ps(low, low);
    }
    static void StoreF(float* p, F v) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(v));
    }
    static F AddF(F a, F b) { return _mm_add_ps(a, b); }
    static F DivF(F a, F b) { return _mm_div_ps(a, b); }
    static D ToD(F v) { return _mm_cvtps_pd(v); }
    static F ToF(D v) { return _mm_cvtpd_ps(v); }
    // |v| < 32768 on every grid this runs on, well inside 32-bit integers.
    static D Trunc(D v) { return _mm_cvtepi32_pd(_mm_cvttpd_epi32(v)); }
    static D Add(D a, D b) { return _mm_add_pd(a, b); }
    static D Sub(D a, D b) { return _mm_sub_pd(a, b); }
    static D Mul(D a, D b) { return _mm_mul_pd(a, b); }
    static D Div(D a, D b) { return _mm_div_pd(a, b); }
    static D Sqrt(D v) { return _mm_sqrt_pd(v); }
    static D Min(D a, D b) { return _mm_min_pd(a, b); }
    static M CmpGt(D a, D b) { return _mm_cmpgt_pd(a, b); }
    static M CmpGe(D a, D b) { return _mm_cmpge_pd(a, b); }
    static M And(M a, M b) { return _mm_and_pd(a, b); }
    static D Select(M m, D a, D b) { return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b)); }
    static unsigned Bits(M m) { return static_cast<unsigned>(_mm_movemask_pd(m)); }
    static MF NoLanesF() { return _mm_setzero_ps(); }
    static MF CmpNeF(F a, F b) { return _mm_cmpneq_ps(a, b); }
    static MF OrF(MF a, MF b) { return _mm_or_ps(a, b); }
    static M ToMask(MF m) {
        const __m128i lanes = _mm_castps_si128(m);
        return _mm_castsi128_pd(_mm_unpacklo_epi32(lanes, lanes));
    }
};

}  // namespace

std::uint64_t RateGridBlockSse2(const GridRatingInput& in, int first, float best, float* r) {
    return RateGridBlockOn<Sse2>(in, first, best, r);
}

const bool kGridRatingSse2Built = true;

}  // namespace lemvo

#else

// A build without the instructions (another processor family, or a copy of the
// sources built without this file's options): the set is never chosen.
namespace lemvo {

std::uint64_t RateGridBlockSse2(const GridRatingInput& in, int first, float best, float* r) {
    return RateGridBlockScalar(in, first, best, r);
}

const bool kGridRatingSse2Built = false;

}  // namespace lemvo

#endif
