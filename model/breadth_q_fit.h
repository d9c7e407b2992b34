#pragma once

#include "model/anode.h"
#include "model/diffraction.h"
#include "model/dspacing_pair.h"
#include "model/order_q.h"
#include "model/peak_set.h"

namespace lemvo {

// Points (beta cos theta, Q) of the selected orders, k = 1 ... n in ascending
// order number, and the least-squares line through them. slope, intercept and R
// are not-a-number when the fit is degenerate.
struct BreadthQFit {
    PointFloats x{};
    PointFloats y{};
    float n = 0.0f;
    float slope = 0.0f;
    float intercept = 0.0f;
    float R = 0.0f;
};

extern BreadthQFit gBreadthQFit;

// Number of points k = 1 ... n held in x and y: n as a whole number 0 ... 8
// (RecomputeFit always sets it so), 0 for any other n.
int FitPointCount(const BreadthQFit& fit);
// Whether values[1 ... count] are all equal (true for fewer than two).
bool AllEqual(const PointFloats& values, int count);
// β cos θ of a peak (position and breadth in degrees 2θ): the breadth in
// radians times the cosine of half the position angle, in double precision;
// BetaCosTheta is the value the fit stores, rounded to a 32-bit float.
double UnroundedBetaCosTheta(float position, float breadth);
float BetaCosTheta(float position, float breadth);
void FitLine(BreadthQFit& fit);   // slope, intercept from x, y, n
void ComputeR(BreadthQFit& fit);  // R from x, y, n
double GuardedSlope(float slope);
double MeanSize(float slope, float intercept);

// Q of all orders into `table`, then the points of the selected orders, the line
// and R into `fit`. Allocates nothing.
void RecomputeFit(const DSpacingPair& pair, const PeakSet& peaks, OrderQTable& table,
                  BreadthQFit& fit);
// The same on the program-wide records.
void RecomputeFit();

}  // namespace lemvo
