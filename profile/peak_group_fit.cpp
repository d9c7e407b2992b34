#include "profile/peak_group_fit.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <thread>

#include <Eigen/Dense>

#include "profile/least_squares.h"

namespace lemvo {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// exp() of a fit parameter, bounded so that a wild trial step of the
// minimiser gives a huge but finite value instead of infinity.
double BoundedExp(double p) {
    return std::exp(std::clamp(p, -700.0, 700.0));
}

// A number for a reason's text, with the decimal point under any locale.
std::string FormatFixed(double value, int decimals) {
    char text[32];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

double Logistic(double p) {
    return 1.0 / (1.0 + std::exp(-p));
}

// The model over the window. Parameters per peak: position, ln height, ln FWHM,
// logit η and,
// for split profiles, logit asymmetry; then the background coefficients. Values are the weighted
// residuals (model − y) / σ.
class GroupModel : public NormalEquationsModel {
  public:
    GroupModel(const PatternInput& pattern, std::size_t first, std::size_t last, int peaks,
               bool split, const GroupBackground& background)
        : x_(pattern.twoTheta.data() + first),
          y_(pattern.counts.data() + first),
          n_(static_cast<int>(last - first + 1)),
          peaks_(peaks),
          split_(split),
          background_(background),
          doublet_(HasKalpha2(pattern)),
          ratioK_(pattern.wavelength2 / pattern.wavelength1),
          ratio2_(pattern.ratio2),
          weights_(WindowWeights(y_, n_)) {}

    int Peaks() const { return peaks_; }
    int PerPeak() const { return split_ ? 5 : 4; }
    int BackgroundOffset() const { return peaks_ * PerPeak(); }
    int inputs() const { return BackgroundOffset() + background_.Parameters(); }
    int values() const { return n_; }
    const GroupBackground& Background() const { return background_; }

    int Parameters() const override { return inputs(); }

    // The normal equations summed point by point: the window's Jacobian is
    // never held, whatever its number of points.
    bool Sum(const Eigen::VectorXd& p, NormalEquations& sums) const override {
        Prepare(p);
        for (int i = 0; i < n_; ++i) {
            double* row = sums.NextRow();
            sums.Add(Residual(p, i, row));
        }
        return sums.Finite();
    }

    PeakShape Shape(const Eigen::VectorXd& p, int peak) const {
        const int o = peak * PerPeak();
        PeakShape shape;
        shape.position = p[o];
        shape.height = BoundedExp(p[o + 1]);
        shape.fwhm = BoundedExp(p[o + 2]);
        shape.eta = Logistic(p[o + 3]);
        shape.asymmetry = split_ ? Logistic(p[o + 4]) : 0.5;
        if (doublet_) {
            shape.position2 = Kalpha2Angle(shape.position, ratioK_);
            shape.height2 = std::isfinite(shape.position2) ? ratio2_ * shape.height : 0.0;
        } else {
            shape.position2 = kNaN;
            shape.height2 = 0.0;
        }
        return shape;
    }

  private:
    // Windows of up to this many points keep each point's weight, which every
    // evaluation needs; a larger one (the last fit of a huge window, whose
    // model was chosen on bins) works it out at each point instead of
    // holding an array as large as its points.
    static constexpr int kKeptWeights = 1 << 16;

    static std::shared_ptr<const std::vector<double>> WindowWeights(const double* y, int n) {
        if (n > kKeptWeights) {
            return nullptr;
        }
        auto weights = std::make_shared<std::vector<double>>(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            (*weights)[static_cast<std::size_t>(i)] = Weight(y[i]);
        }
        return weights;
    }

    // A point's weight, 1/σ of Poisson counts (σ at least 1).
    static double Weight(double y) { return 1.0 / std::sqrt(std::max(y, 1.0)); }

    // What every point needs of the parameters: the shapes, their sides, the
    // slope of Kα2's angle against Kα1's, η's reflection and the rise's
    // terms, kept in members sized once, so that no evaluation allocates.
    void Prepare(const Eigen::VectorXd& p) const {
        shapes_.resize(static_cast<std::size_t>(peaks_));
        sides_.resize(static_cast<std::size_t>(peaks_));
        slope2_.assign(static_cast<std::size_t>(peaks_), 0.0);
        etaSlope_.resize(static_cast<std::size_t>(peaks_));
        rise_ = background_.PrepareRise(p.data() + BackgroundOffset());
        for (int j = 0; j < peaks_; ++j) {
            shapes_[j] = Shape(p, j);
            sides_[j] = MakeProfileSides(shapes_[j].fwhm, shapes_[j].asymmetry);
            etaSlope_[j] = shapes_[j].eta * (1.0 - shapes_[j].eta);
            if (shapes_[j].height2 > 0.0) {
                // d(2θ₂)/d(2θ₁) from Bragg's law.
                const double half = shapes_[j].position * kPi / 360.0;
                const double s = ratioK_ * std::sin(half);
                slope2_[j] = ratioK_ * std::cos(half) / std::sqrt(1.0 - s * s);
            }
        }
    }

    // The weighted residual of point i at the prepared parameters p and its
    // derivatives by every parameter, into `row`.
    double Residual(const Eigen::VectorXd& p, int i, double* row) const {
        const int bg = BackgroundOffset();
        const double x = x_[i];
        const double w = weights_ ? (*weights_)[static_cast<std::size_t>(i)] : Weight(y_[i]);
        double model = background_.Evaluate(p.data() + bg, rise_, x, row + bg, w);
        for (int j = 0; j < peaks_; ++j) {
            const PeakShape& shape = shapes_[j];
            const ProfileSides& sides = sides_[j];
            const int o = j * PerPeak();
            const ProfileTerm one =
                EvaluateProfileTerm(x, shape.position, shape.height, shape.fwhm, shape.eta, sides);
            double value = one.value;
            double dCentre = one.dCentre;
            double dHeight = one.dHeight * shape.height;
            double dFwhm = one.dFwhm;
            double dEta = one.dEta;
            double dAsymmetry = one.dAsymmetry;
            if (shape.height2 > 0.0) {
                const ProfileTerm two = EvaluateProfileTerm(x, shape.position2, shape.height2,
                                                            shape.fwhm, shape.eta, sides);
                value += two.value;
                dCentre += two.dCentre * slope2_[j];
                dHeight += two.dHeight * shape.height2;
                dFwhm += two.dFwhm;
                dEta += two.dEta;
                dAsymmetry += two.dAsymmetry;
            }
            model += value;
            row[o] = dCentre * w;
            row[o + 1] = dHeight * w;
            row[o + 2] = dFwhm * shape.fwhm * w;
            row[o + 3] = dEta * etaSlope_[j] * w;
            if (split_) {
                row[o + 4] = dAsymmetry * shape.asymmetry * (1.0 - shape.asymmetry) * w;
            }
        }
        return (model - y_[i]) * w;
    }

    const double* x_;
    const double* y_;
    int n_;
    int peaks_;
    bool split_;
    GroupBackground background_;
    bool doublet_;
    double ratioK_;
    double ratio2_;
    std::shared_ptr<const std::vector<double>> weights_;  // null: worked out at each point
    mutable std::vector<PeakShape> shapes_;
    mutable std::vector<ProfileSides> sides_;
    mutable GroupBackground::RiseTerms rise_;
    mutable std::vector<double> slope2_;
    mutable std::vector<double> etaSlope_;
};

struct RunResult {
    bool converged = false;
    bool exhausted = false;  // stopped at the evaluation limit
    std::string reason;
    Eigen::VectorXd p;
    double chiSquare = kNaN;
    Eigen::MatrixXd normal;  // JᵀJ at p, as the minimiser summed it last
};

// A minimum of `model` from `start`; parameters marked in `fixed` (empty:
// none) are held at their values in `start`.
RunResult Minimise(const GroupModel& model, const Eigen::VectorXd& start,
                   const GroupFitSettings& settings, const std::vector<bool>& fixed = {}) {
    const int maxEvaluations = settings.maxEvaluations;
    LeastSquaresSettings least;
    least.maxEvaluations = maxEvaluations;
    // A hundredth of what one point's noise adds to χ²: far below any change
    // the choices between models look at. Counts without noise get none.
    if (settings.noiseScale >= kNoiseFreeScale) {
        least.chiSquareResolution = 0.01 * settings.noiseScale * settings.noiseScale;
    }
    const LeastSquaresResult minimum = MinimiseLeastSquares(model, start, fixed, least);
    RunResult run;
    run.p = minimum.p;
    run.normal = minimum.normal;
    switch (minimum.stop) {
        case LeastSquaresStop::kConverged:
            run.converged = true;
            run.chiSquare = minimum.chiSquare;
            break;
        case LeastSquaresStop::kExhausted:
            run.exhausted = true;
            run.chiSquare = minimum.chiSquare;
            run.reason = "no minimum within " + std::to_string(maxEvaluations) + " evaluations";
            break;
        case LeastSquaresStop::kNotFinite:
            run.reason = "the model left the range of finite numbers";
            break;
    }
    return run;
}

// χ²(k) quantiles at 0.9999, divided by k: the F-test's critical value for k
// added parameters at the 0.01 % level when the residual degrees of freedom are
// many. The maximum of a split profile moves with its asymmetry, so a split
// that only follows the noise would shift the position by a few σ: it has to
// be clearly better to be believed.
double SplitCriticalValue(int added) {
    static constexpr std::array<double, 8> kQuantile{15.137, 18.421, 21.108, 23.513,
                                                     25.745, 27.856, 29.878, 31.828};
    const auto k = static_cast<std::size_t>(std::clamp(added, 1, 8));
    return kQuantile[k - 1] / static_cast<double>(k);
}

// Fills the window's points, ends, centre and half width; false (with the
// reason) when there is nothing to fit.
bool PrepareWindow(const PatternInput& pattern, std::size_t first, std::size_t last,
                   const std::vector<PeakCandidate>& seeds, GroupFit& fit) {
    fit.first = first;
    fit.last = last;
    fit.points = last >= first ? static_cast<int>(last - first + 1) : 0;
    if (seeds.empty() || fit.points == 0 || last >= pattern.twoTheta.size()) {
        fit.reason = "nothing to fit";
        return false;
    }
    fit.low = pattern.twoTheta[first];
    fit.high = pattern.twoTheta[last];
    fit.centre = 0.5 * (fit.low + fit.high);
    fit.halfWidth = std::max(0.5 * (fit.high - fit.low), 1e-9);
    return true;
}

double WindowStep(const GroupFit& fit) {
    return (fit.high - fit.low) / std::max(fit.points - 1, 1);
}

// The symmetric model's starting parameters: the background's start and each
// seed's height and width above the line through the window's ends, the
// overlapping part of its Kα2 taken off.
Eigen::VectorXd StartParameters(const PatternInput& pattern, const GroupFit& fit,
                                const GroupModel& symmetric,
                                const std::vector<PeakCandidate>& seeds) {
    Eigen::VectorXd start(symmetric.inputs());
    double b0 = 0.0, b1 = 0.0;
    symmetric.Background().StartLine(pattern, fit.first, fit.last, b0, b1);
    start.setZero();
    symmetric.Background().Start(pattern, fit.first, fit.last,
                                 start.data() + symmetric.BackgroundOffset());
    const double step = WindowStep(fit);
    for (std::size_t j = 0; j < seeds.size(); ++j) {
        const PeakCandidate& seed = seeds[j];
        double fwhm = std::max(seed.fwhm, 2.0 * step);
        double height = seed.top - (b0 + b1 * (seed.position - fit.centre) / fit.halfWidth);
        if (HasKalpha2(pattern)) {
            // The maximum seen is Kα1 plus the part of Kα2 that overlaps it.
            const double split =
                Kalpha2Angle(seed.position, pattern.wavelength2 / pattern.wavelength1) -
                seed.position;
            if (std::isfinite(split)) {
                const double overlap =
                    std::exp(-4.0 * std::numbers::ln2 * (split / fwhm) * (split / fwhm));
                height /= 1.0 + pattern.ratio2 * overlap;
                fwhm = std::max(fwhm - split * overlap * pattern.ratio2, 2.0 * step);
            }
        }
        height = std::max(height, std::max(seed.prominence * 0.5, 1e-12));
        const int o = static_cast<int>(j) * symmetric.PerPeak();
        start[o] = seed.position;
        start[o + 1] = std::log(height);
        start[o + 2] = std::log(fwhm);
        start[o + 3] = 0.0;  // η = 0.5
    }
    return start;
}

// The model kept so far (with its background), its minimum and the
// parameters held fixed (none unless an η reached a limit).
struct ModelChoice {
    RunResult run;
    GroupModel model;
    std::vector<bool> fixed;
};

// A minimum of the choice's model from `start`, with its held parameters at
// their values in `start`.
RunResult MinimiseChoice(const ModelChoice& choice, const Eigen::VectorXd& start,
                         const GroupFitSettings& settings) {
    return Minimise(choice.model, start, settings, choice.fixed);
}

// η this near a limit after a fit that ran out of evaluations, or after the
// first fit with a rise, may be a limit the minimiser walked into rather than
// one the data ask for.
constexpr double kEtaNearLimit = 0.05;

// A rise trades with the peaks' tails, so its fit has more than one
// minimum: from the search's start the rise may have taken a tail and driven
// η to a limit. The fit is started both from `start` and from the peaks of
// the polynomial's minimum `lower` (on two threads where the settings allow:
// each minimum is the same either way), and from the better minimum again
// with every η at a limit set back to 0.5; the lowest χ² is kept.
RunResult FitRise(const GroupModel& model, const Eigen::VectorXd& start,
                  const Eigen::VectorXd& lower, const GroupFitSettings& settings) {
    const int offset = model.BackgroundOffset();
    Eigen::VectorXd fromLower = start;
    fromLower.head(offset) = lower.head(offset);
    RunResult run;
    RunResult other;
    if (settings.concurrentStarts) {
        // Each minimiser prepares the terms of a model of its own.
        const GroupModel beside = model;
        std::exception_ptr failure;
        std::thread thread([&] {
            try {
                other = Minimise(beside, fromLower, settings);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        try {
            run = Minimise(model, start, settings);
        } catch (...) {
            thread.join();
            throw;
        }
        thread.join();
        if (failure) {
            std::rethrow_exception(failure);
        }
    } else {
        run = Minimise(model, start, settings);
        other = Minimise(model, fromLower, settings);
    }
    const auto keepBetter = [&run](RunResult better) {
        if (better.converged && (!run.converged || better.chiSquare < run.chiSquare)) {
            run = std::move(better);
        }
    };
    keepBetter(std::move(other));
    if (!run.converged) {
        return run;
    }
    Eigen::VectorXd again = run.p;
    bool reset = false;
    for (int j = 0; j < model.Peaks(); ++j) {
        const double eta = model.Shape(run.p, j).eta;
        if (eta < kEtaNearLimit || eta > 1.0 - kEtaNearLimit) {
            again[j * model.PerPeak() + 3] = 0.0;
            reset = true;
        }
    }
    if (reset) {
        keepBetter(Minimise(model, again, settings));
    }
    return run;
}

// The background chosen by ChooseBackground. Each richer form is fitted from
// the search's start, not from the lower form's minimum: a background fitted
// too straight has pushed the profile's tails and η where the richer form
// would only refine them into a local minimum.
void RaiseBackgroundDegree(const PatternInput& pattern, const GroupFit& fit,
                           const Eigen::VectorXd& start, const GroupFitSettings& settings,
                           ModelChoice& choice) {
    const int peaks = choice.model.Peaks();
    const int offset = choice.model.BackgroundOffset();
    RunResult trial;
    GroupModel tried = choice.model;
    BackgroundTrials trials;
    trials.fit = [&](const GroupBackground& richer, std::vector<double>& background) {
        tried = GroupModel(pattern, fit.first, fit.last, peaks, false, richer);
        Eigen::VectorXd richerStart(tried.inputs());
        richerStart.head(offset) = start.head(offset);
        for (std::size_t k = 0; k < background.size(); ++k) {
            richerStart[offset + static_cast<Eigen::Index>(k)] = background[k];
        }
        trial = richer.HasRise() ? FitRise(tried, richerStart, choice.run.p, settings)
                                 : Minimise(tried, richerStart, settings);
        background.assign(trial.p.data() + offset, trial.p.data() + trial.p.size());
        return trial.converged ? trial.chiSquare : kNaN;
    };
    trials.keep = [&] {
        choice.run = trial;
        choice.model = tried;
        choice.fixed.assign(static_cast<std::size_t>(tried.inputs()), false);
    };
    const auto peaksOf = [&](const Eigen::VectorXd& p) {
        std::vector<PeakShape> shapes;
        for (int j = 0; j < peaks; ++j) {
            shapes.push_back(choice.model.Shape(p, j));
        }
        std::vector<double> counts;
        counts.reserve(fit.last - fit.first + 1);
        for (std::size_t i = fit.first; i <= fit.last; ++i) {
            double value = 0.0;
            for (const PeakShape& shape : shapes) {
                value += EvaluatePeakShape(shape, pattern.twoTheta[i]);
            }
            counts.push_back(value);
        }
        return counts;
    };
    trials.peaks = [&] { return peaksOf(choice.run.p); };
    trials.startPeaks = [&] { return peaksOf(start); };
    BackgroundStart from;
    from.pattern = &pattern;
    from.first = fit.first;
    from.last = fit.last;
    from.peakParameters = offset;
    from.form = choice.model.Background();
    from.start.assign(start.data() + offset, start.data() + start.size());
    from.chiSquare = choice.run.chiSquare;
    ChooseBackground(from, trials);
}

// Whether a symmetric fit on a background one term richer than the choice's
// explains the counts at least as well as the split profiles, by the split's
// own F-test: then the misfit the split took up has the background's shape,
// not the reflection's. The counts tell the two apart however many points
// they have, where the F-test against the symmetric fit alone lets a huge
// window call any smooth misfit near a peak an asymmetry.
bool BackgroundExplainsSplit(const PatternInput& pattern, const GroupFit& fit,
                             const GroupFitSettings& settings, const ModelChoice& choice,
                             const RunResult& split, int residualFreedom) {
    const int peaks = choice.model.Peaks();
    const GroupModel richer(pattern, fit.first, fit.last, peaks, false,
                            choice.model.Background().Raised());
    // From the choice's minimum, the added coefficient 0: the polynomial's
    // coefficients come first, then those of a rise, after the added one.
    Eigen::VectorXd start = Eigen::VectorXd::Zero(richer.inputs());
    const int offset = choice.model.BackgroundOffset();
    const int polynomial = choice.model.Background().Degree() + 1;
    const int rise = choice.model.Background().Parameters() - polynomial;
    start.head(offset + polynomial) = choice.run.p.head(offset + polynomial);
    start.tail(rise) = choice.run.p.tail(rise);
    const RunResult symmetric = Minimise(richer, start, settings);
    if (!symmetric.converged) {
        return false;
    }
    const double f = (symmetric.chiSquare - split.chiSquare) / peaks /
                     ResidualVariance(split.chiSquare, residualFreedom);
    return !(f > SplitCriticalValue(peaks));
}

// Split profiles replace the symmetric ones only where the F-test finds them
// clearly better, also than symmetric ones on a richer background.
void TrySplitProfiles(const PatternInput& pattern, GroupFit& fit, const GroupFitSettings& settings,
                      ModelChoice& choice) {
    const int peaks = choice.model.Peaks();
    const GroupModel split(pattern, fit.first, fit.last, peaks, true, choice.model.Background());
    const int residualFreedom = fit.points - split.inputs();
    if (residualFreedom < 30) {
        return;
    }
    Eigen::VectorXd splitStart(split.inputs());
    for (int j = 0; j < peaks; ++j) {
        for (int k = 0; k < 4; ++k) {
            splitStart[j * 5 + k] = choice.run.p[j * 4 + k];
        }
        splitStart[j * 5 + 4] = 0.0;  // asymmetry 0.5
    }
    for (int k = 0; k < split.Background().Parameters(); ++k) {
        splitStart[split.BackgroundOffset() + k] =
            choice.run.p[choice.model.BackgroundOffset() + k];
    }
    const RunResult trial = Minimise(split, splitStart, settings);
    if (trial.converged && trial.chiSquare < choice.run.chiSquare) {
        const double f = (choice.run.chiSquare - trial.chiSquare) / peaks /
                         ResidualVariance(trial.chiSquare, residualFreedom);
        // A side narrowed to nothing is no profile a reflection has.
        bool plausible = true;
        for (int j = 0; j < peaks; ++j) {
            const double a = split.Shape(trial.p, j).asymmetry;
            plausible = plausible && a > 0.05 && a < 0.95;
        }
        // Without noise any change passes the F-test: the split has to
        // halve the misfit at least.
        if (fit.noiseFree && trial.chiSquare > 0.5 * choice.run.chiSquare) {
            plausible = false;
        }
        if (plausible && f > SplitCriticalValue(peaks) &&
            !BackgroundExplainsSplit(pattern, fit, settings, choice, trial, residualFreedom)) {
            choice.run = trial;
            choice.model = split;
            choice.fixed.assign(static_cast<std::size_t>(split.inputs()), false);
            fit.asymmetric = true;
        }
    }
}

// Whether each split profile of the choice might as well be two symmetric
// peaks: a second one on the wider side, fitted with all the others kept
// symmetric, whose Bayesian information criterion (χ² + parameters · ln n) is
// no worse than that of the split profiles. Such a blend cannot be told apart
// from one asymmetric reflection by this pattern.
std::vector<bool> MayHoldTwo(const PatternInput& pattern, const GroupFit& fit,
                             const GroupFitSettings& settings, const ModelChoice& choice) {
    const int peaks = choice.model.Peaks();
    std::vector<bool> result(static_cast<std::size_t>(peaks), false);
    if (!fit.asymmetric || !choice.run.converged) {
        return result;
    }
    const double logPoints = std::log(static_cast<double>(fit.points));
    const double splitCriterion = choice.run.chiSquare + choice.model.inputs() * logPoints;
    const GroupModel two(pattern, fit.first, fit.last, peaks + 1, false, choice.model.Background());
    if (fit.points - two.inputs() < 30) {
        return result;
    }
    for (int j = 0; j < peaks; ++j) {
        const PeakShape shape = choice.model.Shape(choice.run.p, j);
        if (std::abs(shape.asymmetry - 0.5) < 0.05) {
            continue;
        }
        Eigen::VectorXd start(two.inputs());
        for (int k = 0; k < peaks; ++k) {
            for (int q = 0; q < 4; ++q) {
                start[k * 4 + q] = choice.run.p[k * 5 + q];
            }
        }
        // The wider side holds the second peak.
        const double side = shape.asymmetry > 0.5 ? -1.0 : 1.0;
        const int o = peaks * 4;
        start[o] = shape.position + side * 0.5 * shape.fwhm;
        start[o + 1] = std::log(0.3 * shape.height);
        start[o + 2] = std::log(0.6 * shape.fwhm);
        start[o + 3] = 0.0;
        start[j * 4 + 2] = std::log(0.8 * shape.fwhm);
        for (int k = 0; k < two.Background().Parameters(); ++k) {
            start[two.BackgroundOffset() + k] = choice.run.p[choice.model.BackgroundOffset() + k];
        }
        const RunResult trial = Minimise(two, start, settings);
        if (!trial.converged) {
            continue;
        }
        const PeakShape main = two.Shape(trial.p, j);
        const PeakShape second = two.Shape(trial.p, peaks);
        // Apart by at least half the wider one's FWHM: a broad foot under
        // the same maximum is the shape of one reflection (as instruments
        // give it), not a second one.
        const double gap = std::abs(second.position - main.position);
        const bool near = gap < 2.0 * shape.fwhm && second.fwhm < 2.0 * shape.fwhm &&
                          gap >= 0.5 * std::max(main.fwhm, second.fwhm);
        if (near && trial.chiSquare + two.inputs() * logPoints <= splitCriterion) {
            result[static_cast<std::size_t>(j)] = true;
        }
    }
    return result;
}

// η values this close to a limit (well within what any fit can tell) are at it: the fit is repeated
// with η held there, one parameter fewer, instead of a covariance that the limit distorts.
constexpr double kEtaAtLimit = 0.01;

// The logit of a held η: 0 or 1 to within 10⁻¹⁷.
constexpr double kHeldLogit = 40.0;

// Holds every η that the minimum put at or beyond a limit there and fits the
// rest again, until no free η is left at a limit. A run that used up its
// evaluations with an η near a limit (the minimiser walking along the limit)
// is repeated the same way.
void HoldEtaAtLimits(const GroupFitSettings& settings, ModelChoice& choice) {
    const int peaks = choice.model.Peaks();
    for (int round = 0; round < peaks; ++round) {
        if (!choice.run.converged && !choice.run.exhausted) {
            break;
        }
        const double limit = choice.run.converged ? kEtaAtLimit : kEtaNearLimit;
        Eigen::VectorXd start = choice.run.p;
        bool held = false;
        for (int j = 0; j < peaks; ++j) {
            const int o = j * choice.model.PerPeak() + 3;
            if (choice.fixed[static_cast<std::size_t>(o)]) {
                continue;
            }
            const double eta = Logistic(start[o]);
            if (eta < limit || eta > 1.0 - limit) {
                start[o] = eta > 0.5 ? kHeldLogit : -kHeldLogit;
                choice.fixed[static_cast<std::size_t>(o)] = true;
                held = true;
            }
        }
        if (!held) {
            break;
        }
        choice.run = MinimiseChoice(choice, start, settings);
    }
}

// Which limit each shape's η is held at.
std::vector<EtaLimit> EtaLimits(const ModelChoice& choice) {
    std::vector<EtaLimit> limits;
    for (int j = 0; j < choice.model.Peaks(); ++j) {
        const int o = j * choice.model.PerPeak() + 3;
        if (!choice.fixed[static_cast<std::size_t>(o)]) {
            limits.push_back(EtaLimit::kFree);
        } else {
            limits.push_back(Logistic(choice.run.p[o]) > 0.5 ? EtaLimit::kLorentzian
                                                             : EtaLimit::kGaussian);
        }
    }
    return limits;
}

// Standard errors of each shape from the covariance (JᵀWJ)⁻¹ of the free
// parameters at the minimum, scaled by the reduced χ² and carried through the
// reparametrisation; a held η has none. NaN where the normal matrix is
// singular or the counts carry no noise.
std::vector<ShapeSigma> ShapeSigmas(const GroupFit& fit, const ModelChoice& choice) {
    const GroupModel& used = choice.model;
    const int n = fit.points;
    const int all = used.inputs();
    std::vector<int> index;
    for (int k = 0; k < all; ++k) {
        if (!choice.fixed[static_cast<std::size_t>(k)]) {
            index.push_back(k);
        }
    }
    const int free = static_cast<int>(index.size());
    // The sums at the minimum, as its last evaluation left them: summed
    // again they would come out the same.
    bool finite = choice.run.normal.rows() == all && choice.run.normal.allFinite();
    Eigen::MatrixXd whole = choice.run.normal;
    if (whole.rows() != all) {
        NormalEquations sums(all);
        finite = used.Sum(choice.run.p, sums);
        whole = sums.Normal();
    }
    Eigen::MatrixXd normal(free, free);
    for (int a = 0; a < free; ++a) {
        for (int b = 0; b < free; ++b) {
            normal(a, b) = whole(index[a], index[b]);
        }
    }
    const Eigen::LDLT<Eigen::MatrixXd> ldlt(normal);
    Eigen::MatrixXd covariance = Eigen::MatrixXd::Zero(all, all);
    bool haveCovariance = finite && !fit.noiseFree && ldlt.info() == Eigen::Success &&
                          (ldlt.vectorD().array() > 0.0).all() && n > free;
    if (haveCovariance) {
        Eigen::MatrixXd inverse = ldlt.solve(Eigen::MatrixXd::Identity(free, free));
        inverse *= fit.chiSquare / (n - free);
        haveCovariance = inverse.allFinite();
        for (int a = 0; a < free; ++a) {
            for (int b = 0; b < free; ++b) {
                covariance(index[a], index[b]) = inverse(a, b);
            }
        }
    }
    const double kappaGap = kPi / 2.0 - PseudoVoigtBreadthFactor(0.0);
    std::vector<ShapeSigma> sigmas;
    for (std::size_t j = 0; j < fit.shapes.size(); ++j) {
        const PeakShape& shape = fit.shapes[j];
        ShapeSigma sigma{kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
        if (haveCovariance) {
            const int o = static_cast<int>(j) * used.PerPeak();
            const double breadth = shape.fwhm * PseudoVoigtBreadthFactor(shape.eta);
            const double area = shape.height * breadth;
            const double dEtaDp = shape.eta * (1.0 - shape.eta);
            auto spread = [&](std::initializer_list<std::pair<int, double>> gradient) {
                double variance = 0.0;
                for (const auto& [a, ga] : gradient) {
                    for (const auto& [b, gb] : gradient) {
                        variance += ga * covariance(o + a, o + b) * gb;
                    }
                }
                return std::sqrt(std::max(variance, 0.0));
            };
            sigma.position = spread({{0, 1.0}});
            sigma.height = spread({{1, shape.height}});
            sigma.fwhm = spread({{2, shape.fwhm}});
            sigma.eta = spread({{3, dEtaDp}});
            sigma.integralBreadth = spread({{2, breadth}, {3, shape.fwhm * kappaGap * dEtaDp}});
            sigma.area =
                spread({{1, area}, {2, area}, {3, shape.height * shape.fwhm * kappaGap * dEtaDp}});
        }
        sigmas.push_back(sigma);
    }
    return sigmas;
}

// How far (in noise σ, as an RMS) the model may miss the counts across a
// peak's core, and by what share of its height, before the fit is not
// believed: a misfit that both exceeds the noise many times and is a visible
// part of the peak.
constexpr double kResidualLimit = 5.0;
constexpr double kResidualShare = 0.1;

// Why each converged shape cannot be believed; empty for those that can.
std::vector<std::string> ShapeRejections(const PatternInput& pattern, const GroupFit& fit,
                                         const GroupFitSettings& settings) {
    const double step = WindowStep(fit);
    std::vector<std::string> why(fit.shapes.size());
    for (std::size_t j = 0; j < fit.shapes.size(); ++j) {
        const PeakShape& shape = fit.shapes[j];
        const ShapeSigma& sigma = fit.sigmas[j];
        if (shape.position < fit.low || shape.position > fit.high) {
            why[j] = "the peak left its fit window";
        } else if (shape.fwhm > std::max(fit.high - shape.position, shape.position - fit.low)) {
            // Half a centred window; at the pattern's end, the side that exists.
            why[j] = "the fitted FWHM of " + FormatFixed(shape.fwhm, 3) +
                     " °2θ is more than its fit window reaches on either side";
        } else if (shape.fwhm < step) {
            why[j] = "the fitted FWHM of " + FormatFixed(shape.fwhm, 3) +
                     " °2θ is below the step of the pattern";
        } else if (std::isfinite(sigma.height) && !(shape.height > 3.0 * sigma.height)) {
            why[j] = "the fitted height is less than three times its error";
        }
        if (!why[j].empty() || fit.noiseFree) {
            continue;
        }
        // The model against the counts across the peak's core.
        double sumSquares = 0.0;
        double sumWeighted = 0.0;
        int count = 0;
        for (std::size_t i = fit.first; i <= fit.last; ++i) {
            const double x = pattern.twoTheta[i];
            if (std::abs(x - shape.position) > shape.fwhm) {
                continue;
            }
            double model = EvaluateBackground(fit, x);
            for (const PeakShape& other : fit.shapes) {
                model += EvaluatePeakShape(other, x);
            }
            const double r = pattern.counts[i] - model;
            sumSquares += r * r;
            sumWeighted += r * r / std::max(pattern.counts[i], 1.0);
            ++count;
        }
        if (count == 0) {
            continue;
        }
        const double noise = std::max(settings.noiseScale, kNoiseFreeScale);
        const double misfit = std::sqrt(sumWeighted / count) / noise;
        if (misfit > kResidualLimit &&
            std::sqrt(sumSquares / count) > kResidualShare * shape.height) {
            why[j] = "the model misses the counts across the peak by " + FormatFixed(misfit, 1) +
                     " σ of the noise";
        }
    }
    return why;
}

// The model chosen for the window: the symmetric fit from the search's
// start, its background raised while that fits clearly better, split
// profiles where they are clearly better still. Empty (the reason in `fit`)
// where the window has too few points.
std::optional<ModelChoice> ChooseModel(const PatternInput& pattern, GroupFit& fit,
                                       const std::vector<PeakCandidate>& seeds,
                                       const GroupFitSettings& settings) {
    const bool automatic = settings.backgroundDegree == kAutomaticDegree;
    const int startDegree = automatic ? 1 : std::clamp(settings.backgroundDegree, 0, 3);
    const int peaks = static_cast<int>(seeds.size());
    const GroupModel symmetric(pattern, fit.first, fit.last, peaks, false,
                               GroupBackground(fit.centre, fit.halfWidth, startDegree));
    // Enough points beyond the parameters that χ² has something to say.
    if (fit.points < symmetric.inputs() + 5) {
        fit.reason = "too few points in the fit window (" + std::to_string(fit.points) + ")";
        return std::nullopt;
    }
    const Eigen::VectorXd start = StartParameters(pattern, fit, symmetric, seeds);
    ModelChoice choice{Minimise(symmetric, start, settings), symmetric,
                       std::vector<bool>(symmetric.inputs(), false)};
    if (choice.run.exhausted) {
        HoldEtaAtLimits(settings, choice);
    }
    if (automatic && choice.run.converged) {
        RaiseBackgroundDegree(pattern, fit, start, settings, choice);
    }
    if (choice.run.converged && settings.allowAsymmetric) {
        TrySplitProfiles(pattern, fit, settings, choice);
    }
    return choice;
}

// A window needs more points than this before its model is chosen on bins.
constexpr std::size_t kBinnedWindow = 4000;
// Bins span at most this share of the narrowest peak's FWHM: the model at a
// bin's mean angle then gives the bin's sum to far better than its noise.
constexpr double kBinShare = 1.0 / 50.0;

// How many adjacent points make one bin for the model choice: 1 (none) unless
// the window holds far more points than its peaks need. The sum of Poisson
// counts is a Poisson count, so the bins are weighted by the same rule as
// points, χ² and the F-tests keep their meaning: but only where that rule
// gives each point its own counts (all at least 1; below, the rule's floor
// would differ between a bin and its points) and where the counts carry
// noise (without, the bins' tiny model error would be all the misfit).
std::size_t BinPoints(const PatternInput& pattern, const GroupFit& fit,
                      const std::vector<PeakCandidate>& seeds) {
    const auto n = static_cast<std::size_t>(fit.points);
    if (fit.noiseFree || n <= kBinnedWindow) {
        return 1;
    }
    double narrowest = std::numeric_limits<double>::infinity();
    for (const PeakCandidate& seed : seeds) {
        narrowest = std::min(narrowest, seed.fwhm);
    }
    double widestStep = 0.0;
    for (std::size_t i = fit.first; i < fit.last; ++i) {
        widestStep = std::max(widestStep, pattern.twoTheta[i + 1] - pattern.twoTheta[i]);
    }
    if (!(narrowest > 0.0) || !(widestStep > 0.0) || !std::isfinite(narrowest)) {
        return 1;
    }
    const double perBin = std::floor(kBinShare * narrowest / widestStep);
    if (!(perBin >= 2.0) || n / static_cast<std::size_t>(perBin) < kBinnedWindow / 8) {
        return 1;
    }
    for (std::size_t i = fit.first; i <= fit.last; ++i) {
        if (!(pattern.counts[i] >= 1.0)) {
            return 1;
        }
    }
    return static_cast<std::size_t>(perBin);
}

// The window's points summed in bins of `bin` (the last few points that fill
// no whole bin left out), each at its points' mean angle.
PatternInput BinnedWindow(const PatternInput& pattern, const GroupFit& fit, std::size_t bin) {
    PatternInput binned;
    binned.wavelength1 = pattern.wavelength1;
    binned.wavelength2 = pattern.wavelength2;
    binned.ratio2 = pattern.ratio2;
    binned.kalpha2Stripped = pattern.kalpha2Stripped;
    const std::size_t bins = static_cast<std::size_t>(fit.points) / bin;
    binned.twoTheta.reserve(bins);
    binned.counts.reserve(bins);
    for (std::size_t b = 0; b < bins; ++b) {
        double angle = 0.0;
        double counts = 0.0;
        for (std::size_t i = fit.first + b * bin; i < fit.first + (b + 1) * bin; ++i) {
            angle += pattern.twoTheta[i];
            counts += pattern.counts[i];
        }
        binned.twoTheta.push_back(angle / static_cast<double>(bin));
        binned.counts.push_back(counts);
    }
    return binned;
}

// The model chosen on the window's bins, then fitted once on all its points
// from the bins' minimum (heights and background divided by the points per
// bin). Empty where the bins give no converged choice or the last fit does
// not converge: the choice is then made on all points.
std::optional<ModelChoice> FitChosenOnAllPoints(const PatternInput& pattern, GroupFit& fit,
                                                const std::vector<PeakCandidate>& seeds,
                                                const GroupFitSettings& settings, std::size_t bin) {
    const PatternInput binned = BinnedWindow(pattern, fit, bin);
    // The seeds' counts as the bins hold them: the start's heights follow.
    const double perBin = static_cast<double>(bin);
    std::vector<PeakCandidate> binnedSeeds = seeds;
    for (PeakCandidate& seed : binnedSeeds) {
        seed.index = std::min((seed.index - std::min(seed.index, fit.first)) / bin,
                              binned.twoTheta.size() - 1);
        seed.top *= perBin;
        seed.base *= perBin;
        seed.prominence *= perBin;
        seed.sigma *= std::sqrt(perBin);
    }
    GroupFit coarse;
    if (!PrepareWindow(binned, 0, binned.twoTheta.size() - 1, binnedSeeds, coarse)) {
        return std::nullopt;
    }
    // The background's variable over the whole window, as on all points.
    coarse.low = fit.low;
    coarse.high = fit.high;
    coarse.centre = fit.centre;
    coarse.halfWidth = fit.halfWidth;
    coarse.noiseFree = fit.noiseFree;
    const std::optional<ModelChoice> choice = ChooseModel(binned, coarse, binnedSeeds, settings);
    if (!choice || !choice->run.converged) {
        return std::nullopt;
    }
    const GroupModel& model = choice->model;
    const GroupModel all(pattern, fit.first, fit.last, model.Peaks(), model.PerPeak() == 5,
                         model.Background());
    Eigen::VectorXd start = choice->run.p;
    for (int j = 0; j < model.Peaks(); ++j) {
        start[j * model.PerPeak() + 1] -= std::log(perBin);
    }
    // Every background term is linear in its coefficient but the rise's
    // length, which follows the coefficients.
    const GroupBackground& background = model.Background();
    const int offset = model.BackgroundOffset();
    for (int k = 0; k <= background.Degree(); ++k) {
        start[offset + k] /= perBin;
    }
    if (background.HasRise()) {
        start[offset + background.Degree() + 1] /= perBin;
    }
    ModelChoice result{Minimise(all, start, settings, choice->fixed), all, choice->fixed};
    if (result.run.exhausted) {
        HoldEtaAtLimits(settings, result);
    }
    // A rise the points push to a bound of its length is no rise they show.
    if (!result.run.converged || background.RiseAtBound(result.run.p.data() + offset)) {
        return std::nullopt;
    }
    fit.asymmetric = coarse.asymmetric;
    return result;
}

}  // namespace

double EvaluateBackground(const GroupFit& fit, double twoTheta) {
    return fit.background.Evaluate(twoTheta);
}

GroupFit FitPeakGroup(const PatternInput& pattern, std::size_t first, std::size_t last,
                      const std::vector<PeakCandidate>& seeds, const GroupFitSettings& settings) {
    GroupFit fit;
    if (!PrepareWindow(pattern, first, last, seeds, fit)) {
        return fit;
    }
    fit.noiseFree = !(settings.noiseScale >= kNoiseFreeScale);
    const int peaks = static_cast<int>(seeds.size());
    std::optional<ModelChoice> chosen;
    const std::size_t bin = BinPoints(pattern, fit, seeds);
    if (bin > 1) {
        chosen = FitChosenOnAllPoints(pattern, fit, seeds, settings, bin);
    }
    if (!chosen) {
        fit.asymmetric = false;
        chosen = ChooseModel(pattern, fit, seeds, settings);
        if (!chosen) {
            return fit;
        }
    }
    ModelChoice& choice = *chosen;
    fit.mayHoldTwo = MayHoldTwo(pattern, fit, settings, choice);
    HoldEtaAtLimits(settings, choice);
    fit.etaLimits = EtaLimits(choice);
    fit.parameters = static_cast<int>(std::count(choice.fixed.begin(), choice.fixed.end(), false));
    fit.chiSquare = choice.run.chiSquare;
    fit.background = choice.model.Background();
    fit.background.Keep(choice.run.p.data() + choice.model.BackgroundOffset());
    for (int j = 0; j < peaks; ++j) {
        fit.shapes.push_back(choice.model.Shape(choice.run.p, j));
    }
    if (!choice.run.converged) {
        fit.reason = choice.run.reason;
        return fit;
    }
    fit.sigmas = ShapeSigmas(fit, choice);
    fit.rejections = ShapeRejections(pattern, fit, settings);
    fit.converged = true;
    return fit;
}

}  // namespace lemvo
