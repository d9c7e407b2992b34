// Built with -mavx512f (and without fused multiply-adds); called only where
// the processor has AVX-512F.
#include "model/grid_rating.h"

#if defined(__AVX512F__)

#include <immintrin.h>

#include "model/grid_rating_vector.h"

namespace lemvo {

namespace {

// Supplies the same operations for eight points at a time. Double comparisons yield one bit per
// lane (M), while float comparisons stay full vectors (MF), since mask-producing compares on
// 256-bit vectors need AVX-512VL beyond the AVX-512F this is built for.
struct Avx512 {
    // A chunk is 32 points here, so a block takes two.
    static constexpr int kLanes = 8;
    using D = __m512d;
    using F = __m256;
    using M = __mmask8;
    using MF = __m256;

    static D Set1(double v) { return _mm512_set1_pd(v); }
    static F Set1F(float v) { return _mm256_set1_ps(v); }
    static F LoadF(const float* p) { return _mm256_loadu_ps(p); }
    static void StoreF(float* p, F v) { _mm256_storeu_ps(p, v); }
    static F AddF(F a, F b) { return _mm256_add_ps(a, b); }
    static F DivF(F a, F b) { return _mm256_div_ps(a, b); }
    static D ToD(F v) { return _mm512_cvtps_pd(v); }
    static F ToF(D v) { return _mm512_cvtpd_ps(v); }
    // The upper four bits of the immediate are zero, which keeps no fraction bits: the result is a
    // whole number, rounded toward zero.
    static D Trunc(D v) { return _mm512_roundscale_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    static D Add(D a, D b) { return _mm512_add_pd(a, b); }
    static D Sub(D a, D b) { return _mm512_sub_pd(a, b); }
    static D Mul(D a, D b) { return _mm512_mul_pd(a, b); }
    static D Div(D a, D b) { return _mm512_div_pd(a, b); }
    static D Sqrt(D v) { return _mm512_sqrt_pd(v); }
    static D Min(D a, D b) { return _mm512_min_pd(a, b); }
    static M CmpGt(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
    static M CmpGe(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
    // The & promotes both masks to int, so the result is narrowed back.
    static M And(M a, M b) { return static_cast<M>(a & b); }
    // mask_blend takes its last operand where the bit is set, hence b before a.
    static D Select(M m, D a, D b) { return _mm512_mask_blend_pd(m, b, a); }
    static unsigned Bits(M m) { return m; }
    static MF NoLanesF() { return _mm256_setzero_ps(); }
    static MF CmpNeF(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_NEQ_UQ); }
    static MF OrF(MF a, MF b) { return _mm256_or_ps(a, b); }
    // Gathers the sign bit of each 32-bit lane: lane 0 becomes bit 0, lane 7 bit 7.
    static M ToMask(MF m) { return static_cast<M>(_mm256_movemask_ps(m)); }
};

}  // namespace

std::uint64_t RateGridBlockAvx512(const GridRatingInput& in, int first, float best, float* r) {
    return RateGridBlockOn<Avx512>(in, first, best, r);
}

// The extern declaration in grid_rating.h gives this constant external linkage; without it a
// namespace-scope const would be private to this file and InstructionSetAvailable could not link
// to it.
const bool kGridRatingAvx512Built = true;

}  // namespace lemvo

#else

// A build without the instructions (another processor family, or a copy of the
// sources built without this file's options): the set is never chosen.
namespace lemvo {

std::uint64_t RateGridBlockAvx512(const GridRatingInput& in, int first, float best, float* r) {
    return RateGridBlockScalar(in, first, best, r);
}

const bool kGridRatingAvx512Built = false;

}  // namespace lemvo

#endif
