#pragma once

// The grid rating on vectors of grid points, written once for every
// instruction set. Include it only from the file of one instruction set, with
// that file's vector type V defined in an anonymous namespace: every
// instantiation is then private to that file.
//
// Each step gives bit for bit what the one-point computation gives:
// - a float + - * / done in double and rounded to float equals the same
//   operation done in float, so the ratio, the sum and the mean of the Q
//   values are computed in float;
// - l * ratio is exact in double, and so is its distance from its integer
//   part;
// - a float f in (-1, 1) folds to min(f, 1 - f) in double, exactly: 1 - f is
//   exact there, and min picks 1 - f just when f > 0.5;
// - the grid has been checked for |l * ratio| < 32768 beforehand
//   (GridFitsVectorRating), so every Q is finite and the integer part needs
//   no range test;
// - the hardware conversion from double to float rounds values beyond the
//   float range as the guarded store does;
// - no fused multiply-add: each product is rounded before it is added.
// A quotient is never replaced by a product with a precomputed reciprocal,
// which would change bits.

#include <cstdint>

#include "model/grid_rating.h"

// The vectors of a chunk are written as a loop; unrolled, they stay in
// registers.
#define LEMVO_UNROLL_VECTORS _Pragma("GCC unroll 4")

namespace lemvo {

template <class V>
std::uint64_t RateGridBlockOn(const GridRatingInput& in, int first, float best, float* r) {
    using D = typename V::D;
    using F = typename V::F;
    using M = typename V::M;
    using MF = typename V::MF;
    constexpr int kLanes = V::kLanes;
    // Four vectors side by side hide the latency of the rounding chains.
    constexpr int kVectors = 4;
    constexpr int kChunk = kLanes * kVectors;
    static_assert(kGridBlock % kChunk == 0);

    const int columns = in.columnCount;
    const int total = in.rowCount * columns;
    int row = first / columns;
    int column = first - row * columns;

    const D one = V::Set1(1.0);
    const D offset = V::Set1(0.0005);
    const D zero = V::Set1(0.0);
    const D notANumber = V::Set1(__builtin_nan(""));
    const D bestD = V::Set1(static_cast<double>(best));
    const F nFloat = V::Set1F(static_cast<float>(in.n));
    const D n1 = V::Set1(in.n - 1.0);
    const D vx = V::Set1(in.vx);

    std::uint64_t mask = 0;
    for (int c = 0; c < kGridBlock && first + c < total; c += kChunk) {
        D ratio[kVectors];
        if (row < in.rowCount && column + kChunk <= columns) {
            // The whole chunk lies in one row.
            const F d1 = V::Set1F(in.rows[row]);
            LEMVO_UNROLL_VECTORS
            for (int v = 0; v < kVectors; ++v) {
                ratio[v] = V::ToD(V::DivF(V::LoadF(in.columns + column + v * kLanes), d1));
            }
            column += kChunk;
            if (column == columns) {
                column = 0;
                ++row;
            }
        } else {
            // It reaches into the next row or past the grid's end, where the
            // last point is repeated.
            float d1[kChunk];
            float d2[kChunk];
            for (int p = 0; p < kChunk; ++p) {
                if (row < in.rowCount) {
                    d1[p] = in.rows[row];
                    d2[p] = in.columns[column];
                    if (++column == columns) {
                        column = 0;
                        ++row;
                    }
                } else {
                    d1[p] = in.rows[in.rowCount - 1];
                    d2[p] = in.columns[columns - 1];
                }
            }
            LEMVO_UNROLL_VECTORS
            for (int v = 0; v < kVectors; ++v) {
                ratio[v] = V::ToD(V::DivF(V::LoadF(d2 + v * kLanes), V::LoadF(d1 + v * kLanes)));
            }
        }

        // The Q values of the fit's orders, their sum, and whether any
        // differs from the first.
        F q[8][kVectors];
        F sy[kVectors];
        MF differs[kVectors];
        LEMVO_UNROLL_VECTORS
        for (int v = 0; v < kVectors; ++v) {
            sy[v] = V::Set1F(0.0f);
            differs[v] = V::NoLanesF();
        }
        for (int k = 0; k < in.count; ++k) {
            const D order = V::Set1(in.order[k]);
            LEMVO_UNROLL_VECTORS
            for (int v = 0; v < kVectors; ++v) {
                const D x = V::Mul(order, ratio[v]);
                const D f = V::ToD(V::ToF(V::Sub(x, V::Trunc(x))));
                const D distance = V::Min(f, V::Sub(one, f));
                q[k][v] = V::ToF(V::Add(distance, offset));
                sy[v] = V::AddF(sy[v], q[k][v]);
                differs[v] = V::OrF(differs[v], V::CmpNeF(q[k][v], q[0][v]));
            }
        }

        D yMean[kVectors];
        D sxy[kVectors];
        D syy[kVectors];
        LEMVO_UNROLL_VECTORS
        for (int v = 0; v < kVectors; ++v) {
            yMean[v] = V::ToD(V::DivF(sy[v], nFloat));
            sxy[v] = zero;
            syy[v] = zero;
        }
        for (int k = 0; k < in.count; ++k) {
            const D dx = V::Set1(in.dx[k]);
            LEMVO_UNROLL_VECTORS
            for (int v = 0; v < kVectors; ++v) {
                const D dy = V::Sub(V::ToD(q[k][v]), yMean[v]);
                sxy[v] = V::ToD(V::ToF(V::Add(sxy[v], V::Mul(dx, dy))));
                syy[v] = V::ToD(V::ToF(V::Add(syy[v], V::Mul(dy, dy))));
            }
        }

        LEMVO_UNROLL_VECTORS
        for (int v = 0; v < kVectors; ++v) {
            const D cov = V::Div(sxy[v], n1);
            const D vy = V::Div(syy[v], n1);
            const D product = V::Mul(vx, vy);
            // All Q equal: no correlation, as in ComputeR.
            const M defined = V::And(V::ToMask(differs[v]), V::CmpGt(product, zero));
            const F rated = V::ToF(V::Select(defined, V::Div(cov, V::Sqrt(product)), notANumber));
            V::StoreF(r + c + v * kLanes, rated);
            // An R that is not a number never compares.
            const std::uint64_t reached = V::Bits(V::CmpGe(V::ToD(rated), bestD));
            mask |= reached << (c + v * kLanes);
        }
    }
    return mask;
}

}  // namespace lemvo

#undef LEMVO_UNROLL_VECTORS
