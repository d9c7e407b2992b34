#include "statistics/student_t.h"

#include <cmath>
#include <limits>

namespace lemvo {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The continued fraction of I_x(a, b) evaluated by the modified Lentz method.
// It converges fast for x < (a + 1) / (a + b + 2); the caller uses the
// symmetry I_x(a, b) = 1 - I_(1-x)(b, a) for larger x.
double BetaContinuedFraction(double a, double b, double x) {
    constexpr double kTiny = 1e-300;
    constexpr double kEpsilon = 1e-16;
    constexpr int kMaxTerms = 10000;
    auto guard = [](double v) { return std::fabs(v) < kTiny ? kTiny : v; };

    double c = 1.0;
    double d = 1.0 / guard(1.0 - (a + b) * x / (a + 1.0));
    double h = d;
    for (int m = 1; m <= kMaxTerms; ++m) {
        const double m2 = 2.0 * m;
        // Even term d_2m, then odd term d_2m+1 of the fraction.
        double term = m * (b - m) * x / ((a + m2 - 1.0) * (a + m2));
        d = 1.0 / guard(1.0 + term * d);
        c = guard(1.0 + term / c);
        h *= d * c;
        term = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1.0));
        d = 1.0 / guard(1.0 + term * d);
        c = guard(1.0 + term / c);
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1.0) < kEpsilon)
            break;
    }
    return h;
}

// ln Γ(v) as std::lgamma gives it, without the program-wide sign that
// lgamma writes: batch fits run this on several threads at once.
double LogGamma(double v) {
    int sign = 0;
    return ::lgamma_r(v, &sign);
}

}  // namespace

double RegularizedIncompleteBeta(double a, double b, double x) {
    if (!(a > 0.0) || !(b > 0.0) || !(x >= 0.0 && x <= 1.0))
        return kNaN;
    if (x == 0.0)
        return 0.0;
    if (x == 1.0)
        return 1.0;
    // x^a (1-x)^b / B(a, b), in logarithms so that large a and b do not overflow.
    const double logFront =
        LogGamma(a + b) - LogGamma(a) - LogGamma(b) + a * std::log(x) + b * std::log1p(-x);
    const double front = std::exp(logFront);
    if (x < (a + 1.0) / (a + b + 2.0))
        return front * BetaContinuedFraction(a, b, x) / a;
    return 1.0 - front * BetaContinuedFraction(b, a, 1.0 - x) / b;
}

double StudentTTwoSidedP(double t, double df) {
    if (!(df > 0.0) || std::isnan(t))
        return kNaN;
    if (std::isinf(t))
        return 0.0;
    // P(|T| >= t) = I_{df/(df+t^2)}(df/2, 1/2).
    return RegularizedIncompleteBeta(0.5 * df, 0.5, df / (df + t * t));
}

double StudentTCriticalValue(double p, double df) {
    if (!(p > 0.0 && p <= 1.0) || !(df > 0.0))
        return kNaN;
    if (p == 1.0)
        return 0.0;
    // The two-sided p falls steadily with t: widen the bracket, then bisect
    // to the last bit (one degree of freedom and p = 1e-6 already need t ~ 6e5).
    double low = 0.0;
    double high = 1.0;
    while (StudentTTwoSidedP(high, df) > p) {
        low = high;
        high *= 2.0;
        if (!std::isfinite(high))
            return kNaN;
    }
    for (int i = 0; i < 200; ++i) {
        const double middle = 0.5 * (low + high);
        if (middle <= low || middle >= high)
            break;
        if (StudentTTwoSidedP(middle, df) > p) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return 0.5 * (low + high);
}

}  // namespace lemvo
