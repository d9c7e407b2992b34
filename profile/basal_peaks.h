#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "profile/pattern_input.h"
#include "profile/peak_group_fit.h"
#include "profile/peak_shape.h"
#include "profile/phase_reflections.h"

namespace lemvo {

// A row is "fitted" only where the fit can be believed; "rejected" where a fit
// converged to something a mineralogist would not take (it left its interval,
// its width or height is implausible, the model misses the counts), with the
// reason. Neither a rejected nor an unconverged row enters an analysis.
enum class PeakStatus { kFitted, kNotFound, kOutsidePattern, kNotConverged, kRejected };

// "fitted", "not found", "outside the pattern", "not converged", "rejected".
std::string_view PeakStatusText(PeakStatus status);

struct PeakFitOptions {
    double tolerance = 0.5;  // °2θ added on both sides of each order's interval
    double threshold = 5.0;  // noise σ a peak's prominence must exceed
    // Polynomial background over each fit window, 0 ... 3, or kAutomaticDegree:
    // a line, raised a degree at a time up to 3 while that fits clearly better.
    int backgroundDegree = kAutomaticDegree;
    bool allowAsymmetric = true;  // split profiles where they fit clearly better
    double windowWidths = 5.0;    // fit window: this many FWHM beyond the outer peaks
    std::size_t groupLimit = 4;   // peaks fitted together at most
    // Called before each order's (or each group's) fit with how many of how
    // many are done; false stops the fit: the orders left say "cancelled",
    // the all-peaks search keeps the peaks fitted so far.
    std::function<bool(std::size_t done, std::size_t total)> progress;
    // Groups of peaks fitted at once, each on a thread of its own, when there
    // is no `progress` to ask between them: the results are the same for
    // any number. 1 fits them one after another on the caller's thread (a
    // caller that already runs fits in parallel, as `batch` does, keeps it).
    unsigned threads = 1;
    // Reference lines (reference_lines.dat with the pair's components). A
    // peak at another phase's line (within 0.3 % of its d-spacing, and at
    // least 0.05 °2θ) is never taken for an order, unless `takePhasePeaks` is set
    // or it lies clearly inside the order's interval (away from its ends)
    // with no other peak there; the row names the line it passed over. A
    // fitted peak at a line says so in its notes. The components' own lines,
    // and the other phases' lines within 0.5 % of one of the pair's orders,
    // are the intervals' ends and are left to the orders' own rule for them.
    std::vector<PhaseReflection> referenceLines;
    bool takePhasePeaks = false;
};

// A peak the order search saw in an order's interval (or its tolerance) and
// did not take, and why: "kaolinite 3.58 Å" (another phase's line), "the peak
// of order 4", "weaker than the peak at 25.30 °2θ", ...
struct PassedCandidate {
    double position = 0.0;  // °2θ where the search found it
    std::string reason;
    // Another phase's line: the status line names it as well.
    bool atReferenceLine = false;
    // Already told by a note (the pure component's peak at an interval end).
    bool inNotes = false;
};

// "passed over 24.80 °2θ: kaolinite 3.58 Å".
std::string PassedCandidateText(const PassedCandidate& candidate);

// The standard errors of a fitted peak; NaN where undefined.
struct PeakSigma {
    double position = 0.0;
    double d = 0.0;
    double height = 0.0;
    double area = 0.0;
    double fwhm = 0.0;
    double integralBreadth = 0.0;
    double eta = 0.0;
};

// One row of the result: a basal order, or one peak of the all-peaks search.
// Values that the status leaves undefined are NaN.
struct FittedPeak {
    int order = 0;             // 1 ... 8; 0 for a peak of the all-peaks search
    double expectedLow = 0.0;  // °2θ: the order's interval before the tolerance
    double expectedHigh = 0.0;
    PeakStatus status = PeakStatus::kNotFound;
    std::string reason;              // for "not converged" and "rejected": why
    std::vector<std::string> notes;  // what qualifies a fitted row ("η at its Lorentzian limit")
    std::vector<PassedCandidate> passedOver;  // the order's candidates not taken, with why

    double start = 0.0;            // °2θ where the search found the peak
    double position = 0.0;         // °2θ of the Kα1 maximum
    double d = 0.0;                // Å, by Bragg's law with Kα1
    double height = 0.0;           // counts of the Kα1 profile above the background
    double area = 0.0;             // counts · °2θ of the Kα1 profile
    double fwhm = 0.0;             // °2θ
    double integralBreadth = 0.0;  // area / height, °2θ
    double eta = 0.0;              // Lorentzian fraction
    bool asymmetric = false;       // a split profile fitted clearly better
    PeakSigma sigma;

    // What drawing the fit needs: this peak, the neighbours fitted with it,
    // and their common background over the window.
    PeakShape shape;
    std::vector<PeakShape> neighbours;
    GroupFit group;
};

struct PeakFitResult {
    std::string error;  // the pattern cannot be searched: why; every row then says so
    NoiseModel noise;
    std::vector<FittedPeak> peaks;
};

// The interval (°2θ) where the mixed-layer reflection of order l lies: between
// the l-th order of the main component (d = D1 / l) and the nearest order m of
// the second (d = D2 / m, m the integer nearest l·D2/D1). When that nearest
// order is 0 only the main component's order is left. Both NaN when the main
// component's order has no angle for this wavelength.
struct ExpectedRange {
    double low = 0.0;
    double high = 0.0;
};
ExpectedRange ComputeExpectedRange(int order, double d1, double d2, double wavelength);

// Searches each of `orders` (1 ... 8) in its interval widened by the tolerance
// for the strongest peak above the noise, and fits it together with the
// neighbours that overlap it. One row per order, in the order given.
PeakFitResult FitBasalPeaks(const PatternInput& pattern, double d1, double d2,
                            const std::vector<int>& orders, const PeakFitOptions& options);

// Fits every peak above the noise, in increasing 2θ, without orders.
PeakFitResult FitAllPeaks(const PatternInput& pattern, const PeakFitOptions& options);

// Fits the strongest peak within `low` ... `high` °2θ as order `order`, for a
// start position the user chose; the row's expected interval is low ... high.
FittedPeak FitPeakInRange(const PatternInput& pattern, double low, double high, int order,
                          const PeakFitOptions& options);

// The status as the table and the window show it: "rejected (why)", "not
// converged (why)", or "fitted" followed by its notes, each after a comma;
// then the other phases' lines the order passed over ("passed over 24.80 °2θ:
// kaolinite 3.58 Å"), whatever the status.
std::string PeakStatusLine(const FittedPeak& peak);

// Counts of the fitted model at `twoTheta`: background, this peak and its
// neighbours, inside the fit window; NaN outside it or without a fit.
double EvaluateFittedModel(const FittedPeak& peak, double twoTheta);

}  // namespace lemvo
