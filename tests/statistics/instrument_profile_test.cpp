#include "statistics/instrument_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace lemvo {
namespace {

constexpr double kPi = 3.141592653589793;

TEST(VoigtParts, LimitsAndAnIndependentApproximation) {
    EXPECT_NEAR(VoigtFwhm(1.0, 0.0), 1.0, 1e-15);
    EXPECT_NEAR(VoigtFwhm(0.0, 1.0), 1.0, 1e-5);
    EXPECT_NEAR(VoigtEta(1.0, 0.0), 0.0, 1e-15);
    EXPECT_NEAR(VoigtEta(0.0, 1.0), 1.0, 1e-5);
    // FWHM of the exact convolution of a Gaussian of FWHM 1 with a Lorentzian,
    // integrated numerically: 1.293776 for L = 0.5 and 2.435731 for L = 2.
    EXPECT_NEAR(VoigtFwhm(1.0, 0.5), 1.293776, 3e-4);
    EXPECT_NEAR(VoigtFwhm(1.0, 2.0), 2.435731, 5e-4);
    for (double eta : {0.0, 0.2, 0.5, 0.8, 1.0}) {
        const VoigtParts p = SplitVoigt(0.3, eta);
        EXPECT_NEAR(VoigtFwhm(p.gaussian, p.lorentzian), 0.3, 1e-12) << eta;
        EXPECT_NEAR(VoigtEta(p.gaussian, p.lorentzian), eta, 1e-12) << eta;
    }
}

InstrumentProfile Caglioti(double u, double v, double w) {
    InstrumentProfile p;
    p.form = InstrumentProfile::Form::kCaglioti;
    p.coefficients = {u, v, w};
    p.low = 5;
    p.high = 80;
    return p;
}

TEST(CorrectBreadth, RemovesTheInstrumentByTheVoigtRules) {
    // Pure shapes: Gaussians subtract in quadrature, Lorentzians linearly.
    const InstrumentProfile gauss = ConstantInstrumentProfile(0.3, 0.0);
    EXPECT_NEAR(CorrectBreadth(gauss, 20, 0.5, 0.0).corrected, 0.4, 1e-12);
    const InstrumentProfile lorentz = ConstantInstrumentProfile(0.3, 1.0);
    EXPECT_NEAR(CorrectBreadth(lorentz, 20, 0.5, 1.0).corrected, 0.2, 1e-12);

    // Mixed shapes: build the measured profile as the convolution of a known
    // sample and instrument Voigt, and recover the sample.
    struct Case {
        double gs, ls, gi, li;
    };
    const Case cases[] = {{0.2, 0.1, 0.08, 0.05}, {0.05, 0.4, 0.1, 0.02}, {0.3, 0.0, 0.1, 0.1}};
    for (const Case& c : cases) {
        const double gm = std::sqrt(c.gs * c.gs + c.gi * c.gi), lm = c.ls + c.li;
        const InstrumentProfile instrument =
            ConstantInstrumentProfile(VoigtFwhm(c.gi, c.li), VoigtEta(c.gi, c.li));
        const CorrectedBreadth r =
            CorrectBreadth(instrument, 30, VoigtFwhm(gm, lm), VoigtEta(gm, lm));
        if (c.ls > 0) {
            EXPECT_EQ(r.status, CorrectedBreadth::Status::kCorrected);
        }
        EXPECT_NEAR(r.corrected, VoigtFwhm(c.gs, c.ls), 1e-9) << c.gs << ' ' << c.ls;
        // The sample's shape too, for its integral breadth.
        EXPECT_NEAR(r.sampleEta, VoigtEta(c.gs, c.ls), 1e-6) << c.gs << ' ' << c.ls;
        EXPECT_NEAR(r.instrument, VoigtFwhm(c.gi, c.li), 1e-15);
    }
}

TEST(CorrectBreadth, NoPositiveRemainderIsAStatusNotANumber) {
    struct Case {
        double measured, instrument;
        CorrectedBreadth::Status status;
    };
    const Case cases[] = {
        {0.3, 0.3, CorrectedBreadth::Status::kNotPositive},
        {0.2, 0.3, CorrectedBreadth::Status::kNotPositive},
        {0.0, 0.3, CorrectedBreadth::Status::kNotMeasured},
        {0.31, 0.3, CorrectedBreadth::Status::kCorrected},
    };
    for (const Case& c : cases) {
        const CorrectedBreadth r =
            CorrectBreadth(ConstantInstrumentProfile(c.instrument), 20, c.measured, std::nan(""));
        EXPECT_EQ(r.status, c.status) << c.measured;
        EXPECT_EQ(std::isnan(r.corrected), c.status != CorrectedBreadth::Status::kCorrected);
    }
    // A Lorentzian sample on a Gaussian instrument narrower in Lorentzian share:
    // the instrument's Lorentzian part exceeds the sample's.
    const CorrectedBreadth part = CorrectBreadth(ConstantInstrumentProfile(0.2, 0.9), 20, 0.4, 0.1);
    EXPECT_EQ(part.status, CorrectedBreadth::Status::kPartUsedUp);
    EXPECT_GT(part.corrected, 0.0);
}

TEST(CorrectFittedBreadth, IntegralBreadthsAreThoseOfTheCorrectedProfiles) {
    // A pure Gaussian sample (0.4°) on a Gaussian instrument (0.3°): the FWHM
    // corrects to 0.5 → 0.4 in quadrature, and each integral breadth is its
    // FWHM times √(π / (4 ln 2)), the Gaussian's factor; a Lorentzian's is π/2.
    const double gaussFactor = std::sqrt(kPi / (4.0 * std::log(2.0)));
    EXPECT_NEAR(PseudoVoigtBreadthFactor(0.0), gaussFactor, 1e-15);
    EXPECT_NEAR(PseudoVoigtBreadthFactor(1.0), kPi / 2.0, 1e-15);
    const InstrumentProfile gauss = ConstantInstrumentProfile(0.3, 0.0);
    const FittedBreadths peak{20.0, 0.5, 0.5 * gaussFactor, 0.0};
    const CorrectedBreadth fwhm = CorrectFittedBreadth(gauss, peak, BreadthChoice::kFwhm);
    EXPECT_NEAR(fwhm.measured, 0.5, 1e-15);
    EXPECT_NEAR(fwhm.instrument, 0.3, 1e-15);
    EXPECT_NEAR(fwhm.corrected, 0.4, 1e-12);
    const CorrectedBreadth integral = CorrectFittedBreadth(gauss, peak, BreadthChoice::kIntegral);
    EXPECT_EQ(integral.status, CorrectedBreadth::Status::kCorrected);
    EXPECT_NEAR(integral.measured, 0.5 * gaussFactor, 1e-15);
    EXPECT_NEAR(integral.instrument, 0.3 * gaussFactor, 1e-12);
    EXPECT_NEAR(integral.corrected, 0.4 * gaussFactor, 1e-12);
    // The measured integral breadth is the fitted one, whatever the FWHM says.
    EXPECT_EQ(
        CorrectFittedBreadth(gauss, {20.0, 0.5, 0.61, 0.0}, BreadthChoice::kIntegral).measured,
        0.61);
    // Nothing left is a status for either breadth.
    for (BreadthChoice choice : {BreadthChoice::kFwhm, BreadthChoice::kIntegral}) {
        const CorrectedBreadth none = CorrectFittedBreadth(gauss, {20.0, 0.25, 0.27, 0.0}, choice);
        EXPECT_EQ(none.status, CorrectedBreadth::Status::kNotPositive);
        EXPECT_TRUE(std::isnan(none.corrected));
    }
}

TEST(InstrumentProfile, FormFollowsTheNumberOfPeaks) {
    // Peaks of a known Caglioti instrument.
    const double u = 0.004, v = -0.002, w = 0.0025;
    auto fwhm = [&](double twoTheta) {
        const double t = std::tan(twoTheta * kPi / 360);
        return std::sqrt(u * t * t + v * t + w);
    };
    std::vector<StandardPeak> peaks;
    for (double x : {20.86, 26.64, 36.54, 39.46, 50.14, 59.96, 68.14}) {
        peaks.push_back({x, fwhm(x), 0.4});
    }
    const InstrumentProfile caglioti = FitInstrumentProfile(peaks);
    ASSERT_EQ(caglioti.form, InstrumentProfile::Form::kCaglioti);
    EXPECT_NEAR(caglioti.coefficients[0], u, 1e-10);
    EXPECT_NEAR(caglioti.coefficients[1], v, 1e-10);
    EXPECT_NEAR(caglioti.coefficients[2], w, 1e-10);
    EXPECT_NEAR(caglioti.eta, 0.4, 1e-15);
    EXPECT_FALSE(caglioti.etaAssumed);
    EXPECT_EQ(caglioti.low, 20.86);
    EXPECT_EQ(caglioti.high, 68.14);
    EXPECT_NEAR(InstrumentFwhm(caglioti, 45.0), fwhm(45.0), 1e-10);

    // Three low-angle peaks of a clay standard: a line through them.
    const std::vector<StandardPeak> few{
        {8.8, 0.10, std::nan("")}, {17.7, 0.12, std::nan("")}, {26.6, 0.14, std::nan("")}};
    const InstrumentProfile line = FitInstrumentProfile(few);
    ASSERT_EQ(line.form, InstrumentProfile::Form::kPolynomial);
    EXPECT_NEAR(InstrumentFwhm(line, 13.25), 0.11, 1e-12);
    EXPECT_TRUE(line.etaAssumed);
    EXPECT_EQ(line.eta, 0.5);
    EXPECT_NE(line.note.find("five or more"), std::string::npos);

    const InstrumentProfile one = FitInstrumentProfile({{26.6, 0.14, 0.3}});
    EXPECT_EQ(one.form, InstrumentProfile::Form::kConstant);
    EXPECT_EQ(InstrumentFwhm(one, 60.0), 0.14);

    // A Caglioti fit that would not be positive over the range falls back to the line.
    // FWHM² = t² − 0.8 t + 0.1 (t = tan θ) dips below 0 between 17.6° and 65.7°.
    std::vector<StandardPeak> dipping;
    for (double t : {0.05, 0.1, 0.7, 0.75, 0.8}) {
        dipping.push_back({360 / kPi * std::atan(t), std::sqrt(t * t - 0.8 * t + 0.1), 0.5});
    }
    const InstrumentProfile fallback = FitInstrumentProfile(dipping);
    EXPECT_EQ(fallback.form, InstrumentProfile::Form::kPolynomial);
    EXPECT_NE(fallback.note.find("not positive"), std::string::npos);
    EXPECT_TRUE(IsPositiveOverRange(fallback));

    EXPECT_EQ(FitInstrumentProfile({{0.0, 0.1, 0.5}, {20, -1, 0.5}}).points, 0);
}

TEST(InstrumentProfile, OutsideTheStandardsRangeIsMarkedExtrapolated) {
    const InstrumentProfile p = Caglioti(0.004, -0.002, 0.0025);
    EXPECT_TRUE(CorrectBreadth(p, 3.0, 0.4, std::nan("")).extrapolated);
    EXPECT_FALSE(CorrectBreadth(p, 30.0, 0.4, std::nan("")).extrapolated);
    EXPECT_FALSE(CorrectBreadth(ConstantInstrumentProfile(0.1), 3.0, 0.4, 0.5).extrapolated);
}

}  // namespace
}  // namespace lemvo
