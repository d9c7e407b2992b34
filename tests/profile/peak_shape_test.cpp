/*
 * Checks the closed-form peak profile and the angle and breadth formulas around it against values
 * worked out separately. The profile's partial derivatives are compared with differences of its
 * own value, and its values with the defining half-maximum points and with the Gaussian and
 * Lorentzian formulas. The breadth factor is held against the test helper's integral breadth, and
 * the Kα2 angle against a round trip through the lattice spacing. The tests draw no noise and
 * share no state, so tolerances cover only numerical error.
 */
#include "profile/peak_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "profile/pattern_input.h"
#include "tests/profile/synthetic_pattern.h"

namespace lemvo {
namespace {

struct TermCase {
    double x;
    double asymmetry;
    double eta;
};

// The fit's Jacobian rests on these derivatives: each is checked against a
// central difference of the value.
TEST(ProfileTermTest, DerivativesMatchDifferences) {
    // Points lie on both sides of the centre, since asymmetry gives each side its own width. With
    // η at 0 and 1 the difference steps just outside that range, so clamping η inside the profile
    // would halve the difference and fail here.
    const TermCase cases[] = {
        {20.3, 0.5, 0.3},  {19.7, 0.5, 0.3}, {20.05, 0.3, 0.8},
        {19.95, 0.3, 0.8}, {21.5, 0.7, 0.0}, {18.0, 0.7, 1.0},
    };
    const double centre = 20.0, height = 1500.0, fwhm = 0.4;
    for (const TermCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " asymmetry " << c.asymmetry);
        const ProfileTerm term = EvaluateProfileTerm(c.x, centre, height, fwhm, c.eta, c.asymmetry);
        auto value = [&](double dc, double dh, double dw, double de, double da) {
            return EvaluateProfileTerm(c.x, centre + dc, height + dh, fwhm + dw, c.eta + de,
                                       c.asymmetry + da)
                .value;
        };
        // Values up to 1500 carry rounding near 2e-13; divided by 2h that is about 1e-7, below the
        // tolerances used here.
        const double h = 1e-6;
        EXPECT_NEAR(term.dCentre, (value(h, 0, 0, 0, 0) - value(-h, 0, 0, 0, 0)) / (2 * h),
                    1e-5 * height);
        // The value is linear in height, so the difference has no truncation error and the bound
        // can be absolute.
        EXPECT_NEAR(term.dHeight, (value(0, h, 0, 0, 0) - value(0, -h, 0, 0, 0)) / (2 * h), 1e-6);
        EXPECT_NEAR(term.dFwhm, (value(0, 0, h, 0, 0) - value(0, 0, -h, 0, 0)) / (2 * h),
                    1e-5 * height);
        EXPECT_NEAR(term.dEta, (value(0, 0, 0, h, 0) - value(0, 0, 0, -h, 0)) / (2 * h),
                    1e-5 * height);
        EXPECT_NEAR(term.dAsymmetry, (value(0, 0, 0, 0, h) - value(0, 0, 0, 0, -h)) / (2 * h),
                    1e-5 * height);
    }
}

TEST(ProfileTermTest, HeightAndHalfMaximumWhereDefined) {
    // Maximum at the centre, half of it one side's half width away.
    EXPECT_DOUBLE_EQ(EvaluateProfileTerm(20.0, 20.0, 800.0, 0.4, 0.6, 0.3).value, 800.0);
    // The low side's half width is asymmetry · FWHM = 0.3 · 0.4 = 0.12, the high side's the
    // remaining 0.28.
    EXPECT_NEAR(EvaluateProfileTerm(20.0 - 0.12, 20.0, 800.0, 0.4, 0.6, 0.3).value, 400.0, 1e-9);
    EXPECT_NEAR(EvaluateProfileTerm(20.0 + 0.28, 20.0, 800.0, 0.4, 0.6, 0.3).value, 400.0, 1e-9);
}

// Far out the Gaussian part is below 1e-16 of the height: the value is the
// Lorentzian part alone, with no underflowing exp() behind it, and a pure
// Gaussian is exactly 0 there with derivatives 0.
TEST(ProfileTermTest, GaussianTailCutFarBelowTheNoise) {
    const double centre = 20.0, height = 5000.0, fwhm = 0.4;
    struct Case {
        double halfWidths;  // distance from the centre in half widths (fwhm / 2)
        bool cut;
    };
    // At n half widths the Gaussian is 2^(-n²): about 1.8e-15 at 7.0 and 3e-17 at 7.4, so these
    // two bracket 1e-16.
    const Case cases[] = {{1.0, false}, {7.0, false}, {7.4, true}, {40.0, true}, {2000.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.halfWidths);
        const double x = centre + c.halfWidths * fwhm / 2.0;
        // Distance in full widths, the unit both formulas below take; one half width gives t = 0.5
        // and 0.5 from each.
        const double t = c.halfWidths / 2.0;
        const double lorentz = 1.0 / (1.0 + 4.0 * t * t);
        const double gauss = std::exp(-4.0 * std::numbers::ln2 * t * t);
        const ProfileTerm mixed = EvaluateProfileTerm(x, centre, height, fwhm, 0.3, 0.5);
        const ProfileTerm pure = EvaluateProfileTerm(x, centre, height, fwhm, 0.0, 0.5);
        if (c.cut) {
            EXPECT_LT(gauss, 1e-16);
            EXPECT_EQ(pure.value, 0.0);
            EXPECT_EQ(pure.dCentre, 0.0);
            EXPECT_EQ(pure.dFwhm, 0.0);
            EXPECT_NEAR(mixed.value, height * 0.3 * lorentz, 1e-12 * height);
        } else {
            EXPECT_NEAR(pure.value, height * gauss, 1e-12 * height);
            EXPECT_NEAR(mixed.value, height * (0.3 * lorentz + 0.7 * gauss), 1e-12 * height);
        }
    }
}

TEST(BreadthFactorTest, MatchesTheIntegratedProfile) {
    for (const double eta : {0.0, 0.35, 1.0}) {
        for (const double asymmetry : {0.5, 0.3}) {
            const test::TruePeak peak{10.0, 1.0, 0.5, eta, asymmetry};
            // Asymmetry shares one FWHM between the sides without changing the area, so the factor
            // depends on η alone.
            EXPECT_NEAR(0.5 * PseudoVoigtBreadthFactor(eta), test::TrueIntegralBreadth(peak), 1e-6)
                << "eta " << eta << " asymmetry " << asymmetry;
        }
    }
}

TEST(Kalpha2AngleTest, FollowsBraggsLaw) {
    const double ratio = kCopperKalpha2 / kCopperKalpha1;
    for (const double twoTheta : {6.0, 26.6, 60.0, 120.0}) {
        const double d = BraggSpacing(twoTheta, kCopperKalpha1);
        EXPECT_NEAR(Kalpha2Angle(twoTheta, ratio), BraggAngle(d, kCopperKalpha2), 1e-10);
    }
    // Near backscatter the Kα2 reflection no longer exists.
    EXPECT_TRUE(std::isnan(Kalpha2Angle(179.0, ratio)));
    EXPECT_NEAR(BraggAngle(10.0, kCopperKalpha1),
                360.0 / std::numbers::pi * std::asin(1.540598 / 20.0), 1e-12);
    // Here λ/(2d) is about 1.54, beyond the range of a sine, so no angle exists.
    EXPECT_TRUE(std::isnan(BraggAngle(0.5, kCopperKalpha1)));
}

}  // namespace
}  // namespace lemvo
