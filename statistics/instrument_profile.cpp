/*
 * Models how an instrument broadens peaks and takes that broadening out of measured breadths. A
 * profile comes from a given constant or from a fit to standard peaks, and is then evaluated at a
 * peak's 2θ. Correction splits the measured and the instrument breadth into Gaussian and
 * Lorentzian parts, subtracts part by part and joins what is left into one breadth. NaN stands for
 * a breadth that cannot be given and is passed along, so callers must test for it.
 */
#include "statistics/instrument_profile.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

#include "model/breadth_q_fit.h"

namespace lemvo {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kVoigtSquareTerm = 0.4654 * 0.4654;

// Takes 2θ in degrees: halving the angle and converting to radians together give π/360. For 2θ =
// 90 the result is tan 45° = 1.
double TanTheta(double twoTheta) {
    return std::tan(twoTheta * kPi / 360.0);
}

// Solves the 3×3 system a·x = b by Gaussian elimination with partial pivoting;
// false when it is singular.
bool Solve3(std::array<std::array<double, 3>, 3> a, std::array<double, 3> b,
            std::array<double, 3>& x) {
    for (int col = 0; col < 3; ++col) {
        int pivot = col;
        for (int row = col + 1; row < 3; ++row) {
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col]))
                pivot = row;
        }
        // Written as a negation so that a NaN pivot is refused as well as one that is practically
        // zero.
        if (!(std::fabs(a[pivot][col]) > 1e-300))
            return false;
        // Both sides must be swapped together, or the equations would lose their right-hand
        // values.
        std::swap(a[col], a[pivot]);
        std::swap(b[col], b[pivot]);
        for (int row = col + 1; row < 3; ++row) {
            const double f = a[row][col] / a[col][col];
            for (int k = col; k < 3; ++k)
                a[row][k] -= f * a[col][k];
            b[row] -= f * b[col];
        }
    }
    // Back substitution from the last row up; each row needs the unknowns below it to be solved
    // already.
    for (int row = 2; row >= 0; --row) {
        double s = b[row];
        for (int k = row + 1; k < 3; ++k)
            s -= a[row][k] * x[k];
        x[row] = s / a[row][row];
    }
    // Catches overflow and NaN that arose after the pivots had passed.
    return std::isfinite(x[0]) && std::isfinite(x[1]) && std::isfinite(x[2]);
}

// Least squares of y on the basis functions of each point.
bool FitLeastSquares(const std::vector<std::array<double, 3>>& basis, const std::vector<double>& y,
                     int terms, std::array<double, 3>& c) {
    // Accumulates the normal equations: a is the sum of products of basis functions, b the sum of
    // their products with y. `basis` must hold an entry for each y.
    std::array<std::array<double, 3>, 3> a{};
    std::array<double, 3> b{};
    for (std::size_t i = 0; i < y.size(); ++i) {
        for (int j = 0; j < terms; ++j) {
            b[j] += basis[i][j] * y[i];
            for (int k = 0; k < terms; ++k)
                a[j][k] += basis[i][j] * basis[i][k];
        }
    }
    for (int j = terms; j < 3; ++j)
        a[j][j] = 1.0;  // unused terms stay 0
    // Zeroed first, so a system refused at a pivot leaves zero coefficients.
    c = {};
    return Solve3(a, b, c);
}

// Bisection of a function that rises on [low, high] for the x with f(x) = target.
template <typename F>
double Bisect(F f, double target, double low, double high) {
    // Halving ends when no double lies strictly between the bounds; 200 is only a cap. A target
    // outside the function's range runs to the nearer end of the interval.
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (low + high);
        if (mid <= low || mid >= high)
            break;
        if (f(mid) < target) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return 0.5 * (low + high);
}

}  // namespace

double InstrumentFwhm(const InstrumentProfile& profile, double twoTheta) {
    const auto& c = profile.coefficients;
    double fwhm = kNaN;
    switch (profile.form) {
        case InstrumentProfile::Form::kConstant:
            fwhm = c[0];
            break;
        case InstrumentProfile::Form::kPolynomial:
            fwhm = c[0] + c[1] * twoTheta + c[2] * twoTheta * twoTheta;
            break;
        case InstrumentProfile::Form::kCaglioti: {
            const double t = TanTheta(twoTheta);
            // The Caglioti form gives the square of the breadth, which a fit can make negative at
            // some angles; no root is taken there.
            const double square = c[0] * t * t + c[1] * t + c[2];
            fwhm = square > 0.0 ? std::sqrt(square) : kNaN;
            break;
        }
    }
    // The one gate for all forms: a zero, negative or infinite breadth becomes NaN, so callers
    // need a single test.
    return (std::isfinite(fwhm) && fwhm > 0.0) ? fwhm : kNaN;
}

bool IsPositiveOverRange(const InstrumentProfile& profile) {
    constexpr int kSteps = 256;
    for (int i = 0; i <= kSteps; ++i) {
        // Samples 257 evenly spaced angles with both ends included; a range of 10 to 74 is tested
        // every 0.25. Where low equals high, the same angle is simply tested again.
        const double x = profile.low + (profile.high - profile.low) * i / kSteps;
        if (std::isnan(InstrumentFwhm(profile, x)))
            return false;
    }
    return true;
}

std::optional<double> ReadInstrumentFwhm(std::string_view text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // The whole text must be the number: a trailing blank, a leading plus or an empty text gives
    // nullopt. Both limits, 0 and 180, are themselves excluded.
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value) ||
        !(value > 0.0 && value < 180.0)) {
        return std::nullopt;
    }
    return value;
}

InstrumentProfile ConstantInstrumentProfile(double fwhm, double eta) {
    InstrumentProfile profile;
    profile.form = InstrumentProfile::Form::kConstant;
    profile.coefficients = {fwhm, 0.0, 0.0};
    profile.eta = eta;
    profile.etaAssumed = false;
    profile.points = 0;
    // The full range of 2θ, since a given constant holds everywhere.
    profile.low = 0.0;
    profile.high = 180.0;
    profile.note = "a constant breadth";
    return profile;
}

// Tries the Caglioti form, then a line in 2θ, then the mean breadth, and returns the first that is
// positive over the peaks' range. Only an input without a usable peak ends with no breadth model
// fitted.
InstrumentProfile FitInstrumentProfile(const std::vector<StandardPeak>& peaks) {
    InstrumentProfile profile;
    std::vector<double> x, fwhm;
    double etaSum = 0.0;
    int etaCount = 0;
    for (const StandardPeak& p : peaks) {
        if (!(std::isfinite(p.position) && p.position > 0.0 && p.position < 180.0 &&
              std::isfinite(p.fwhm) && p.fwhm > 0.0)) {
            continue;
        }
        x.push_back(p.position);
        fwhm.push_back(p.fwhm);
        // η is judged apart from the breadth: a peak with an unusable η still counts for the curve
        // and is only left out of the mean η.
        if (std::isfinite(p.eta) && p.eta >= 0.0 && p.eta <= 1.0) {
            etaSum += p.eta;
            ++etaCount;
        }
    }
    profile.points = static_cast<int>(x.size());
    if (x.empty()) {
        profile.note = "no usable peak";
        return profile;
    }
    profile.low = x[0];
    profile.high = x[0];
    for (double v : x) {
        profile.low = std::fmin(profile.low, v);
        profile.high = std::fmax(profile.high, v);
    }
    // Without any usable η the profile takes 0.5 and says that it was assumed.
    profile.etaAssumed = etaCount == 0;
    profile.eta = etaCount > 0 ? etaSum / etaCount : 0.5;

    // Peaks all at one angle cannot fix a slope; the equations would be singular.
    bool distinct = profile.high > profile.low;
    if (x.size() >= 5 && distinct) {
        std::vector<std::array<double, 3>> basis;
        std::vector<double> squares;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double t = TanTheta(x[i]);
            basis.push_back({t * t, t, 1.0});
            // Squares are fitted because the squared breadth, unlike the breadth, is linear in the
            // three coefficients.
            squares.push_back(fwhm[i] * fwhm[i]);
        }
        // The trial works on a copy, so a rejected fit leaves no coefficients behind in `profile`.
        InstrumentProfile caglioti = profile;
        caglioti.form = InstrumentProfile::Form::kCaglioti;
        if (FitLeastSquares(basis, squares, 3, caglioti.coefficients) &&
            IsPositiveOverRange(caglioti)) {
            caglioti.note = "Caglioti form from " + std::to_string(x.size()) + " peaks";
            return caglioti;
        }
        // This note is copied into the line below and kept there, so the user learns why five or
        // more peaks gave no Caglioti form.
        profile.note = "Caglioti form not positive over the peaks' range; a line in 2θ instead";
    }
    if (x.size() >= 2 && distinct) {
        std::vector<std::array<double, 3>> basis;
        // The third basis function is zero and unused. Peaks of breadth 0.1 at 10 and 0.2 at 30
        // give the coefficients 0.05 and 0.005, thus 0.15 at 20.
        for (double v : x)
            basis.push_back({1.0, v, 0.0});
        InstrumentProfile line = profile;
        line.form = InstrumentProfile::Form::kPolynomial;
        if (FitLeastSquares(basis, fwhm, 2, line.coefficients) && IsPositiveOverRange(line)) {
            if (line.note.empty()) {
                line.note = "a line in 2θ from " + std::to_string(x.size()) +
                            " peaks (five or more give the Caglioti form)";
            }
            return line;
        }
        // Replaces any earlier note, as the mean is now what is returned.
        profile.note = "no positive line through the peaks; their mean breadth instead";
    }
    double mean = 0.0;
    for (double v : fwhm)
        mean += v;
    profile.form = InstrumentProfile::Form::kConstant;
    profile.coefficients = {mean / static_cast<double>(fwhm.size()), 0.0, 0.0};
    if (profile.note.empty())
        profile.note = "the mean breadth of too few peaks for a curve";
    return profile;
}

double VoigtFwhm(double g, double l) {
    // Within 0.02 % of the exact Voigt FWHM for every ratio of the parts; the
    // second constant is 0.2166 taken as 0.4654², so that a pure Lorentzian
    // keeps its width exactly.
    return 0.5346 * l + std::sqrt(kVoigtSquareTerm * l * l + g * g);
}

// The pseudo-Voigt mixing η from the Lorentzian share of the total width. The three constants add
// up to 1, so a pure Lorentzian gives 1 and a pure Gaussian 0. Two parts of zero width have no
// shape and give NaN.
double VoigtEta(double g, double l) {
    const double total = VoigtFwhm(g, l);
    if (!(total > 0.0))
        return kNaN;
    const double q = l / total;
    return 1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q;
}

// The inverse of VoigtFwhm and VoigtEta: finds the two widths that together have this FWHM and η.
// A NaN argument fails the negated tests and gives NaN for both parts.
VoigtParts SplitVoigt(double fwhm, double eta) {
    VoigtParts parts;
    if (!(fwhm > 0.0) || !(eta >= 0.0 && eta <= 1.0)) {
        parts.gaussian = parts.lorentzian = kNaN;
        return parts;
    }
    // η rises with the Lorentzian share q = L / FWHM from 0 at q = 0 to 1 at q = 1.
    const double q =
        Bisect([](double s) { return 1.36603 * s - 0.47719 * s * s + 0.11116 * s * s * s; }, eta,
               0.0, 1.0);
    parts.lorentzian = q * fwhm;
    // The FWHM formula solved for the Gaussian part.
    const double rest = fwhm - 0.5346 * parts.lorentzian;
    // Rounding can take the difference slightly below zero near a pure Lorentzian, so it is held
    // at zero before the root.
    parts.gaussian = std::sqrt(
        std::fmax(0.0, rest * rest - kVoigtSquareTerm * parts.lorentzian * parts.lorentzian));
    // Bisection only comes close to the ends of its interval. Exact zeros are set here because
    // CorrectBreadth asks whether a part is above zero, and a tiny remainder would count as a
    // part.
    if (eta <= 0.0) {
        parts.lorentzian = 0.0;
        parts.gaussian = fwhm;
    }
    if (eta >= 1.0) {
        parts.gaussian = 0.0;
    }
    return parts;
}

const char* CorrectionStatusText(CorrectedBreadth::Status status) {
    switch (status) {
        case CorrectedBreadth::Status::kCorrected:
            return "corrected";
        case CorrectedBreadth::Status::kPartUsedUp:
            return "one part used up";
        case CorrectedBreadth::Status::kNotPositive:
            return "not above the instrument's";
        case CorrectedBreadth::Status::kNotMeasured:
            break;
    }
    // Reached for kNotMeasured, and for a value outside the enumeration.
    return "not measured";
}

CorrectedBreadth CorrectBreadth(const InstrumentProfile& profile, double position, double measured,
                                double sampleEta) {
    CorrectedBreadth result;
    result.measured = measured;
    result.corrected = kNaN;
    result.instrument = InstrumentFwhm(profile, position);
    // Only a flag: the fitted curve is still evaluated outside the peaks' range. A constant has no
    // range to leave.
    result.extrapolated = profile.form != InstrumentProfile::Form::kConstant &&
                          (position < profile.low || position > profile.high);
    if (!(measured > 0.0) || !std::isfinite(measured) || std::isnan(result.instrument)) {
        return result;  // nothing measured, or no instrument breadth here
    }
    // A peak without an η of its own is taken to have the instrument's shape.
    const double eta = std::isnan(sampleEta) ? profile.eta : sampleEta;
    const VoigtParts m = SplitVoigt(measured, eta);
    const VoigtParts i = SplitVoigt(result.instrument, profile.eta);
    // Lorentzian widths add directly under convolution and Gaussian widths add in squares, so they
    // are subtracted the same way. With measured 0.5 and instrument 0.3, pure Lorentzians leave
    // 0.2 and pure Gaussians √(0.25 − 0.09) = 0.4.
    const double lorentzian = m.lorentzian - i.lorentzian;
    const double gaussianSquare = m.gaussian * m.gaussian - i.gaussian * i.gaussian;
    // A part of zero width is no part: comparisons with a small margin would
    // only move the border, so the rule takes them as they come.
    const bool lorentzianLeft = lorentzian > 0.0;
    const bool gaussianLeft = gaussianSquare > 0.0;
    if (!lorentzianLeft && !gaussianLeft) {
        // `corrected` stays NaN, as no width is left in either part.
        result.status = CorrectedBreadth::Status::kNotPositive;
        return result;
    }
    // A part absent from both peaks has not been used up. Two pure Gaussians have no Lorentzian
    // part left either, yet count as fully corrected.
    const bool hadLorentzian = m.lorentzian > 0.0 || i.lorentzian > 0.0;
    const bool hadGaussian = m.gaussian > 0.0 || i.gaussian > 0.0;
    result.status = ((hadLorentzian && !lorentzianLeft) || (hadGaussian && !gaussianLeft))
                        ? CorrectedBreadth::Status::kPartUsedUp
                        : CorrectedBreadth::Status::kCorrected;
    // A part that is used up enters as zero, so the breadth then comes from the other part alone.
    const double gaussian = gaussianLeft ? std::sqrt(gaussianSquare) : 0.0;
    const double lorentzianPart = lorentzianLeft ? lorentzian : 0.0;
    result.corrected = VoigtFwhm(gaussian, lorentzianPart);
    result.sampleEta = VoigtEta(gaussian, lorentzianPart);
    return result;
}

CorrectedBreadth CorrectFittedBreadth(const InstrumentProfile& profile, const FittedBreadths& peak,
                                      BreadthChoice choice) {
    // The correction is always made on the FWHM, since the split into parts is defined for it. The
    // status and the extrapolation flag therefore hold for either choice of breadth.
    CorrectedBreadth c = CorrectBreadth(profile, peak.position, peak.fwhm, peak.eta);
    if (choice == BreadthChoice::kIntegral) {
        c.measured = peak.integralBreadth;
        // Each breadth is converted with the factor of its own shape: the instrument's with the
        // profile's η, the corrected one with the η left after subtraction. The measured integral
        // breadth comes straight from the fit.
        c.instrument *= PseudoVoigtBreadthFactor(profile.eta);
        c.corrected =
            std::isfinite(c.corrected) ? c.corrected * PseudoVoigtBreadthFactor(c.sampleEta) : kNaN;
    }
    return c;
}

}  // namespace lemvo
