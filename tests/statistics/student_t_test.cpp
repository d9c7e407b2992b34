/*
 * Checks the numerical chain behind significance tests from the bottom up: the regularized
 * incomplete beta function, the two-sided p of Student's t, and the critical value that inverts p.
 * The first two are held against closed forms that exist for small parameters, the last against
 * printed quantiles. Arguments outside a function's domain must give NaN.
 */
#include "statistics/student_t.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lemvo {
namespace {

constexpr double kPi = 3.141592653589793;

TEST(IncompleteBeta, AgreesWithTheClosedFormsOfSmallParameters) {
    struct Case {
        double a, b, x, expected;
    };
    auto oneB = [](double b, double x) { return 1.0 - std::pow(1.0 - x, b); };    // I_x(1, b)
    auto twoTwo = [](double x) { return 3 * x * x - 2 * x * x * x; };             // I_x(2, 2)
    auto arcsine = [](double x) { return 2.0 / kPi * std::asin(std::sqrt(x)); };  // I_x(½, ½)
    // For a = b the function is symmetric about x = 1/2, so it is exactly 0.5 there, even for 60
    // and 60, where no short formula is at hand.
    const Case cases[] = {
        {1, 3, 0.2, oneB(3, 0.2)},
        {1, 3, 0.9, oneB(3, 0.9)},
        {1, 0.5, 0.7, oneB(0.5, 0.7)},
        {2.5, 1, 0.3, std::pow(0.3, 2.5)},
        {4, 1, 0.95, std::pow(0.95, 4)},
        {2, 2, 0.1, twoTwo(0.1)},
        {2, 2, 0.5, 0.5},
        {2, 2, 0.8, twoTwo(0.8)},
        {0.5, 0.5, 0.01, arcsine(0.01)},
        {0.5, 0.5, 0.99, arcsine(0.99)},
        {60, 60, 0.5, 0.5},
        {3, 5, 0.0, 0.0},
        {3, 5, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ' ' << c.b << ' ' << c.x);
        EXPECT_NEAR(RegularizedIncompleteBeta(c.a, c.b, c.x), c.expected, 1e-13);
    }
    EXPECT_TRUE(std::isnan(RegularizedIncompleteBeta(0, 1, 0.5)));
    EXPECT_TRUE(std::isnan(RegularizedIncompleteBeta(1, 1, 1.5)));
    EXPECT_TRUE(std::isnan(RegularizedIncompleteBeta(1, 1, std::nan(""))));
}

// Closed forms of the two-sided p for one, two and three degrees of freedom.
double ClosedFormP(double t, int df) {
    // A two-sided p depends only on the size of t, so the sign is dropped first.
    t = std::fabs(t);
    switch (df) {
        case 1:
            return 1.0 - 2.0 / kPi * std::atan(t);
        case 2:
            return 1.0 - t / std::sqrt(2.0 + t * t);
        // Holds for three degrees of freedom only; any other df that reaches it gets the wrong
        // formula.
        default: {
            const double u = t / std::sqrt(3.0);
            return 1.0 - 2.0 / kPi * (std::atan(u) + u / (1.0 + u * u));
        }
    }
}

TEST(StudentT, TwoSidedPAgreesWithTheClosedFormsForFewDegreesOfFreedom) {
    for (int df = 1; df <= 3; ++df) {
        for (double t : {0.0, 0.1, -0.7, 1.0, 1.732, 3.0, -12.7, 40.0, 1000.0}) {
            SCOPED_TRACE(testing::Message() << "df " << df << " t " << t);
            const double expected = ClosedFormP(t, df);
            // The closed forms subtract a number close to 1, which costs relative precision in a
            // tiny p: about 2e-9 at t = 1000 with df 3. The absolute term allows for that.
            EXPECT_NEAR(StudentTTwoSidedP(t, df), expected, 1e-12 + 1e-10 * expected);
        }
    }
}

TEST(StudentT, CriticalValuesAreTheTabulatedQuantiles) {
    struct Case {
        // p is two-sided, so 0.05 belongs to the 97.5 % point and 0.01 to the 99.5 % point.
        double df, p, t;
    };
    // 97.5 % and 99.5 % points of Student's t, as printed in statistics tables.
    const Case cases[] = {
        {1, 0.05, 12.7062047362},  {2, 0.05, 4.30265272975}, {3, 0.05, 3.18244630528},
        {4, 0.05, 2.77644510520},  {5, 0.05, 2.57058183661}, {6, 0.05, 2.44691185115},
        {7, 0.05, 2.36462425159},  {8, 0.05, 2.30600413520}, {10, 0.05, 2.22813885196},
        {30, 0.05, 2.04227245630}, {1, 0.01, 63.6567411629}, {6, 0.01, 3.70742802132},
        {1e7, 0.05, 1.95996435},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "df " << c.df << " p " << c.p);
        // At 1e7 degrees of freedom t is practically the normal quantile, 1.95996, and an absolute
        // tolerance applies.
        EXPECT_NEAR(StudentTCriticalValue(c.p, c.df), c.t, c.df > 100 ? 1e-6 : 2e-9 * c.t);
    }
    EXPECT_EQ(StudentTCriticalValue(1.0, 4), 0.0);
    // p = 0 would need an infinite t, so it counts as outside the domain, whereas p = 1 gives
    // exactly 0.
    EXPECT_TRUE(std::isnan(StudentTCriticalValue(0.0, 4)));
    EXPECT_TRUE(std::isnan(StudentTCriticalValue(0.05, 0)));
    EXPECT_TRUE(std::isnan(StudentTTwoSidedP(1.0, -1)));
    EXPECT_EQ(StudentTTwoSidedP(INFINITY, 3), 0.0);
}

}  // namespace
}  // namespace lemvo
