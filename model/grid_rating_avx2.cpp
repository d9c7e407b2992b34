// Built with -mavx2 (and without fused multiply-adds); called only where the
// processor has AVX2.
#include "model/grid_rating.h"

#if defined(__AVX2__)

#include <immintrin.h>

#include "model/grid_rating_vector.h"

namespace lemvo {

namespace {

// Supplies the vector operations RateGridBlockOn is written in: D holds four points as doubles and
// F the same four as floats, lane for lane. M masks have 64-bit lanes and MF masks 32-bit lanes,
// each all ones or all zeros.
struct Avx2 {
    // With four vectors a chunk covers 16 points, so a block of 64 takes four chunks.
    static constexpr int kLanes = 4;
    using D = __m256d;
    using F = __m128;
    using M = __m256d;
    using MF = __m128;

    static D Set1(double v) { return _mm256_set1_pd(v); }
    static F Set1F(float v) { return _mm_set1_ps(v); }
    // Unaligned, because a chunk may start at whatever column the scan has reached.
    static F LoadF(const float* p) { return _mm_loadu_ps(p); }
    static void StoreF(float* p, F v) { _mm_storeu_ps(p, v); }
    static F AddF(F a, F b) { return _mm_add_ps(a, b); }
    static F DivF(F a, F b) { return _mm_div_ps(a, b); }
    static D ToD(F v) { return _mm256_cvtps_pd(v); }
    static F ToF(D v) { return _mm256_cvtpd_ps(v); }
    // Rounds toward zero, so a negative product keeps a negative fraction: -2.25 gives -2 and
    // leaves -0.25.
    static D Trunc(D v) { return _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    static D Add(D a, D b) { return _mm256_add_pd(a, b); }
    static D Sub(D a, D b) { return _mm256_sub_pd(a, b); }
    static D Mul(D a, D b) { return _mm256_mul_pd(a, b); }
    static D Div(D a, D b) { return _mm256_div_pd(a, b); }
    static D Sqrt(D v) { return _mm256_sqrt_pd(v); }
    static D Min(D a, D b) { return _mm256_min_pd(a, b); }
    static M CmpGt(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
    static M CmpGe(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
    static M And(M a, M b) { return _mm256_and_pd(a, b); }
    // blendv takes its second operand where the mask is set, hence b before a.
    static D Select(M m, D a, D b) { return _mm256_blendv_pd(b, a, m); }
    static unsigned Bits(M m) { return static_cast<unsigned>(_mm256_movemask_pd(m)); }
    static MF NoLanesF() { return _mm_setzero_ps(); }
    // True for a NaN operand too, like the scalar rater's !(a == b).
    static MF CmpNeF(F a, F b) { return _mm_cmpneq_ps(a, b); }
    static MF OrF(MF a, MF b) { return _mm_or_ps(a, b); }
    // Sign extension widens each 32-bit lane to 64 bits, so that And can combine it with a mask
    // from CmpGt.
    static M ToMask(MF m) {
        return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_castps_si128(m)));
    }
};

}  // namespace

std::uint64_t RateGridBlockAvx2(const GridRatingInput& in, int first, float best, float* r) {
    return RateGridBlockOn<Avx2>(in, first, best, r);
}

const bool kGridRatingAvx2Built = true;

}  // namespace lemvo

#else

// A build without the instructions (another processor family, or a copy of the
// sources built without this file's options): the set is never chosen.
namespace lemvo {

std::uint64_t RateGridBlockAvx2(const GridRatingInput& in, int first, float best, float* r) {
    // Keeps the function defined for GridRaterFor on every build, with the same bits in r.
    return RateGridBlockScalar(in, first, best, r);
}

const bool kGridRatingAvx2Built = false;

}  // namespace lemvo

#endif
