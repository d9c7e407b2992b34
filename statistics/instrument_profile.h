#pragma once

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/diffraction.h"

namespace lemvo {

// The breadth the diffractometer itself gives a peak, as a smooth function of
// 2θ, measured on a well-crystallised standard.
//
// Forms: kCaglioti FWHM² = U tan²θ + V tan θ + W (coefficients U, V, W in °²);
// kPolynomial FWHM = c0 + c1·2θ + c2·(2θ)² (2θ and FWHM in °); kConstant
// FWHM = c0. The peaks' mixing η (Lorentzian fraction of a pseudo-Voigt) is
// one value for the whole range.
struct InstrumentProfile {
    enum class Form { kConstant, kPolynomial, kCaglioti };
    Form form = Form::kConstant;
    std::array<double, 3> coefficients{};  // U V W, or c0 c1 c2
    double eta = 0.5;
    bool etaAssumed = true;  // no η was measured; 0.5 stands in
    double low = 0.0;        // °2θ range of the standard's peaks
    double high = 180.0;
    int points = 0;    // peaks it was made from
    std::string note;  // why this form was chosen
};

// FWHM (°2θ) of the instrument at `twoTheta`; not-a-number where the form gives
// no positive breadth.
double InstrumentFwhm(const InstrumentProfile& profile, double twoTheta);

// Whether the profile gives a positive FWHM over its whole range.
bool IsPositiveOverRange(const InstrumentProfile& profile);

// One peak of the standard: position and FWHM in °2θ, η where known (NaN).
struct StandardPeak {
    double position = 0.0;
    double fwhm = 0.0;
    double eta = 0.0;
};

// The profile of a standard's peaks. The form follows the number of peaks:
// five or more spread over the range give the Caglioti form (least squares in
// FWHM²), which needs that many to fix three coefficients with some to spare;
// two to four give a straight line in 2θ, since the few low-angle peaks of a
// clay standard do not fix a curve; one gives a constant. Where the Caglioti
// fit is not positive over the range, the line is taken instead. `note` says
// which and why. η is the mean of the peaks' η, or 0.5 where none is known.
// Peaks that are not finite with 0 < position < 180 and FWHM > 0 are ignored;
// with none left the profile has points = 0.
InstrumentProfile FitInstrumentProfile(const std::vector<StandardPeak>& peaks);

// A constant instrument breadth, for users who know only that.
InstrumentProfile ConstantInstrumentProfile(double fwhm, double eta = 0.5);

// A typed instrument FWHM: the whole of `text` a number (decimal point '.')
// above 0 and below 180 °2θ; nullopt for anything else.
std::optional<double> ReadInstrumentFwhm(std::string_view text);

// Voigt profiles by their Gaussian and Lorentzian FWHM: the total FWHM by the
// square-root approximation 0.5346 L + √(0.2166 L² + G²) (within 0.02 % of the
// exact Voigt), and the η of the pseudo-Voigt that matches it by the cubic in
// the Lorentzian share q = L / FWHM, η = 1.36603 q − 0.47719 q² + 0.11116 q³.
double VoigtFwhm(double gaussian, double lorentzian);
double VoigtEta(double gaussian, double lorentzian);

// The Gaussian and Lorentzian FWHM of a pseudo-Voigt of FWHM `fwhm` and mixing
// `eta`, inverting the two functions above.
struct VoigtParts {
    double gaussian = 0.0;
    double lorentzian = 0.0;
};
VoigtParts SplitVoigt(double fwhm, double eta);

// The instrument's share taken from a measured breadth: both are split into
// Gaussian and Lorentzian parts, the Lorentzian parts subtract and the Gaussian
// ones subtract in quadrature (the rules by which Voigt profiles convolve), and
// the sample's parts are combined again. A part the instrument uses up is 0;
// when both are, the breadth has no positive remainder.
struct CorrectedBreadth {
    enum class Status { kCorrected, kPartUsedUp, kNotPositive, kNotMeasured };
    Status status = Status::kNotMeasured;
    double measured = 0.0;
    double instrument = 0.0;
    double corrected = 0.0;     // not-a-number unless the status is kCorrected or kPartUsedUp
    bool extrapolated = false;  // the position lies outside the standard's range
    // The η of the sample's profile the parts combine to (not-a-number where
    // there is no corrected breadth): a corrected integral breadth follows
    // from the corrected FWHM and this η.
    double sampleEta = std::numeric_limits<double>::quiet_NaN();
};

// "corrected", "one part used up", "not above the instrument's", "not measured".
const char* CorrectionStatusText(CorrectedBreadth::Status status);

// Corrects `measured` (°2θ) at `position` (°2θ); the sample's η is taken to be
// `sampleEta`, or the instrument's when that is not a number.
CorrectedBreadth CorrectBreadth(const InstrumentProfile& profile, double position, double measured,
                                double sampleEta);

// Which breadth of a fitted peak goes on to the analysis: the integral breadth
// (area / height, what the mean size's shape factor 1 assumes) or the FWHM.
enum class BreadthChoice { kIntegral, kFwhm };

// One fitted pseudo-Voigt peak: position, FWHM and integral breadth in °2θ,
// mixing η.
struct FittedBreadths {
    double position = 0.0;
    double fwhm = 0.0;
    double integralBreadth = 0.0;
    double eta = 0.0;
};

// The instrument's share taken from the chosen breadth of a fitted peak. The
// correction works on the FWHM, which the instrument profile holds, with the
// peak's own η; for the integral breadth the measured value is the fitted
// integral breadth, and the instrument and corrected values are the integral
// breadths of those pseudo-Voigt profiles (FWHM times the breadth factor of
// their η). The command line and the pattern window both correct this way.
CorrectedBreadth CorrectFittedBreadth(const InstrumentProfile& profile, const FittedBreadths& peak,
                                      BreadthChoice choice);

}  // namespace lemvo
