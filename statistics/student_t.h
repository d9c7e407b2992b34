#pragma once

namespace lemvo {

// The regularized incomplete beta function I_x(a, b) for a, b > 0 and
// 0 <= x <= 1; not-a-number outside that domain.
double RegularizedIncompleteBeta(double a, double b, double x);

// Two-sided p of Student's t: P(|T| >= |t|) for `df` > 0 degrees of freedom.
// Not-a-number for df <= 0 or t not a number; 0 for an infinite t.
double StudentTTwoSidedP(double t, double df);

// The t with P(|T| >= t) = p, i.e. the (1 - p/2) quantile: 2.228... for p = 0.05
// and df = 10. Not-a-number for p outside (0, 1] or df <= 0.
double StudentTCriticalValue(double p, double df);

}  // namespace lemvo
