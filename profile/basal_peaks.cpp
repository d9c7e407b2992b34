#include "profile/basal_peaks.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>
#include <optional>
#include <thread>

#include "model/number_text.h"
#include "profile/peak_search.h"

namespace lemvo {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// FWHM between a peak and the pattern's end below which the peak is at the
// edge.
constexpr double kEdgeWidths = 3.0;

FittedPeak EmptyRow(int order, const ExpectedRange& range, PeakStatus status) {
    FittedPeak row;
    row.order = order;
    row.expectedLow = range.low;
    row.expectedHigh = range.high;
    row.status = status;
    row.start = kNaN;
    row.position = kNaN;
    row.d = kNaN;
    row.height = kNaN;
    row.area = kNaN;
    row.fwhm = kNaN;
    row.integralBreadth = kNaN;
    row.eta = kNaN;
    row.sigma = PeakSigma{kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
    row.shape = PeakShape{kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 0.0};
    return row;
}

PeakFitOptions Sanitised(PeakFitOptions options) {
    const PeakFitOptions defaults;
    if (!(options.tolerance >= 0.0) || !std::isfinite(options.tolerance)) {
        options.tolerance = defaults.tolerance;
    }
    if (!(options.threshold > 0.0) || !std::isfinite(options.threshold)) {
        options.threshold = defaults.threshold;
    }
    if (!(options.windowWidths > 0.5) || !std::isfinite(options.windowWidths)) {
        options.windowWidths = defaults.windowWidths;
    }
    if (options.backgroundDegree != kAutomaticDegree) {
        options.backgroundDegree = std::clamp(options.backgroundDegree, 0, 3);
    }
    options.groupLimit = std::clamp<std::size_t>(options.groupLimit, 1, 8);
    return options;
}

// The high-angle end of a peak: its Kα2 line where there is one.
double HighEnd(const PatternInput& pattern, const PeakCandidate& c) {
    if (HasKalpha2(pattern)) {
        const double alpha2 = Kalpha2Angle(c.position, pattern.wavelength2 / pattern.wavelength1);
        if (std::isfinite(alpha2)) {
            return alpha2;
        }
    }
    return c.position;
}

struct Group {
    std::vector<std::size_t> members;  // candidate numbers, increasing 2θ
    std::size_t first = 0;
    std::size_t last = 0;
};

// The target and every neighbour whose maximum falls into the window that the
// group needs, nearest first, up to the limit; the window reaches a few FWHM
// beyond the outer members.
Group BuildGroup(const PatternInput& pattern, const std::vector<PeakCandidate>& candidates,
                 std::size_t target, const PeakFitOptions& options) {
    Group group;
    group.members.push_back(target);
    double low = 0.0;
    double high = 0.0;
    while (true) {
        low = std::numeric_limits<double>::infinity();
        high = -std::numeric_limits<double>::infinity();
        for (const std::size_t m : group.members) {
            const PeakCandidate& c = candidates[m];
            low = std::min(low, c.position - options.windowWidths * c.fwhm);
            high = std::max(high, HighEnd(pattern, c) + options.windowWidths * c.fwhm);
        }
        if (group.members.size() >= options.groupLimit) {
            break;
        }
        std::size_t nearest = candidates.size();
        double distance = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            if (std::find(group.members.begin(), group.members.end(), k) != group.members.end()) {
                continue;
            }
            const PeakCandidate& c = candidates[k];
            const double gap = std::abs(c.position - candidates[target].position);
            // A neighbour joins when its own reach overlaps the window: its
            // tails there would otherwise bend the background.
            const double reachLow = c.position - options.windowWidths * c.fwhm;
            const double reachHigh = HighEnd(pattern, c) + options.windowWidths * c.fwhm;
            if (reachHigh >= low && reachLow <= high && gap < distance) {
                nearest = k;
                distance = gap;
            }
        }
        if (nearest == candidates.size()) {
            break;
        }
        group.members.push_back(nearest);
    }
    std::sort(group.members.begin(), group.members.end());
    const std::vector<double>& x = pattern.twoTheta;
    group.first = static_cast<std::size_t>(std::lower_bound(x.begin(), x.end(), low) - x.begin());
    const auto end =
        static_cast<std::size_t>(std::upper_bound(x.begin(), x.end(), high) - x.begin());
    group.first = std::min(group.first, x.size() - 1);
    group.last = end == 0 ? 0 : end - 1;
    group.last = std::max(group.last, group.first);
    return group;
}

GroupFit FitSeeds(const PatternInput& pattern, const std::vector<PeakCandidate>& candidates,
                  const std::vector<std::size_t>& members, std::size_t first, std::size_t last,
                  const PeakFitOptions& options, double noiseScale,
                  const std::vector<PeakCandidate>& hidden = {}) {
    std::vector<PeakCandidate> seeds;
    for (const std::size_t m : members) {
        seeds.push_back(candidates[m]);
    }
    seeds.insert(seeds.end(), hidden.begin(), hidden.end());
    GroupFitSettings settings;
    settings.backgroundDegree = options.backgroundDegree;
    settings.allowAsymmetric = options.allowAsymmetric;
    settings.noiseScale = noiseScale;
    settings.concurrentStarts = options.threads > 1;
    return FitPeakGroup(pattern, first, last, seeds, settings);
}

// The fit each member of a group ends with: fit number and place in it.
struct MemberFits {
    std::vector<GroupFit> fits;
    std::vector<std::pair<std::size_t, std::size_t>> of;  // per member of the group
    // Peaks the search could not see, found in the residuals: their seed and
    // fit number and place.
    std::vector<std::pair<PeakCandidate, std::pair<std::size_t, std::size_t>>> hidden;
};

// A peak that the search could not see because it has no maximum of its own
// (merged with a neighbour or with a neighbour's Kα2 line) shows as the
// largest run of positive residuals of the fit without it; it counts where
// their smoothed height exceeds the threshold in noise σ.
std::optional<PeakCandidate> HiddenPeak(const PatternInput& pattern, const GroupFit& fit,
                                        const NoiseModel& noise, double threshold) {
    std::vector<double> residual;
    std::vector<double> model;
    for (std::size_t i = fit.first; i <= fit.last; ++i) {
        double value = EvaluateBackground(fit, pattern.twoTheta[i]);
        for (const PeakShape& shape : fit.shapes) {
            value += EvaluatePeakShape(shape, pattern.twoTheta[i]);
        }
        model.push_back(value);
        residual.push_back(pattern.counts[i] - value);
    }
    if (residual.size() < 15) {
        return std::nullopt;
    }
    const std::vector<double> smoothed = SmoothCounts(residual);
    std::size_t best = 0;
    double bestScore = 0.0;
    for (std::size_t k = 3; k + 3 < smoothed.size(); ++k) {
        const double score = smoothed[k] / noise.Sigma(model[k]);
        if (score > bestScore) {
            bestScore = score;
            best = k;
        }
    }
    if (!(bestScore > threshold)) {
        return std::nullopt;
    }
    PeakCandidate c;
    c.index = fit.first + best;
    c.position = pattern.twoTheta[c.index];
    c.top = model[best] + smoothed[best];
    c.prominence = smoothed[best];
    c.base = model[best];
    c.sigma = noise.Sigma(model[best]);
    double narrowest = fit.high - fit.low;
    for (const PeakShape& shape : fit.shapes) {
        narrowest = std::min(narrowest, shape.fwhm);
    }
    c.fwhm = narrowest;
    return c;
}

// Fits a group. Members whose fitted shape cannot be believed are left out
// and the others fitted again without them (their nonsense would bend the
// background and the neighbours); a group whose fit fails is split, each
// member fitted in a window of its own, before anything is called "not
// converged".
MemberFits FitGroup(const PatternInput& pattern, const std::vector<PeakCandidate>& candidates,
                    const Group& group, const PeakFitOptions& options, const NoiseModel& noise) {
    const double noiseScale = noise.scale;
    MemberFits result;
    const std::size_t size = group.members.size();
    result.fits.push_back(
        FitSeeds(pattern, candidates, group.members, group.first, group.last, options, noiseScale));
    for (std::size_t m = 0; m < size; ++m) {
        result.of.emplace_back(0, m);
    }
    // A fit that misses the counts may lack a peak the search could not see.
    const GroupFit& whole = result.fits[0];
    if (whole.converged && !whole.noiseFree &&
        std::any_of(whole.rejections.begin(), whole.rejections.end(),
                    [](const std::string& why) { return why.rfind("the model misses", 0) == 0; })) {
        if (const std::optional<PeakCandidate> hidden =
                HiddenPeak(pattern, whole, noise, options.threshold)) {
            GroupFit more = FitSeeds(pattern, candidates, group.members, group.first, group.last,
                                     options, noiseScale, {*hidden});
            // Resolved from every member by a width at least: closer, the
            // pair would be one reflection's shape cut in two.
            const auto resolved = [&] {
                const PeakShape& added = more.shapes.back();
                for (std::size_t m = 0; m < size; ++m) {
                    const PeakShape& shape = more.shapes[m];
                    if (std::abs(added.position - shape.position) <
                        std::max(added.fwhm, shape.fwhm)) {
                        return false;
                    }
                }
                return true;
            };
            if (more.converged &&
                std::all_of(more.rejections.begin(), more.rejections.end(),
                            [](const std::string& why) { return why.empty(); }) &&
                resolved()) {
                result.fits.push_back(std::move(more));
                for (std::size_t m = 0; m < size; ++m) {
                    result.of[m] = {1, m};
                }
                result.hidden.push_back({*hidden, {1, size}});
                return result;
            }
        }
    }
    if (!result.fits[0].converged) {
        if (size == 1) {
            return result;
        }
        for (std::size_t m = 0; m < size; ++m) {
            PeakFitOptions alone = options;
            alone.groupLimit = 1;
            const Group own = BuildGroup(pattern, candidates, group.members[m], alone);
            result.fits.push_back(FitSeeds(pattern, candidates, own.members, own.first, own.last,
                                           options, noiseScale));
            result.of[m] = {result.fits.size() - 1, 0};
        }
        return result;
    }
    // Up to two rounds of leaving out what cannot be believed.
    for (int round = 0; round < 2; ++round) {
        const GroupFit& last = result.fits.back();
        std::vector<std::size_t> kept;  // members of the group
        for (std::size_t m = 0; m < size; ++m) {
            if (result.of[m].first == result.fits.size() - 1 &&
                last.rejections[result.of[m].second].empty()) {
                kept.push_back(m);
            }
        }
        std::size_t inLast = 0;
        for (std::size_t m = 0; m < size; ++m) {
            inLast += result.of[m].first == result.fits.size() - 1 ? 1 : 0;
        }
        if (kept.empty() || kept.size() == inLast) {
            break;
        }
        std::vector<std::size_t> members;
        for (const std::size_t m : kept) {
            members.push_back(group.members[m]);
        }
        GroupFit again =
            FitSeeds(pattern, candidates, members, group.first, group.last, options, noiseScale);
        if (!again.converged) {
            break;
        }
        result.fits.push_back(std::move(again));
        for (std::size_t k = 0; k < kept.size(); ++k) {
            result.of[kept[k]] = {result.fits.size() - 1, k};
        }
    }
    return result;
}

// Angles for a reason's text, with the decimal point under any locale.
std::string AngleText(double value) {
    char text[32];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

// Points across a FWHM below which the profile's shape is barely sampled.
constexpr double kFewPoints = 4.0;

// A run of this many equal counts at a peak's top is a detector that stopped
// counting (or a clipped file), not a reflection's maximum.
constexpr int kSaturatedRun = 3;

// Notes on how the counts show the peak: too few points across it, a top
// clipped flat.
void AddSamplingNotes(const PatternInput& pattern, const PeakShape& shape,
                      std::vector<std::string>& notes) {
    const std::vector<double>& x = pattern.twoTheta;
    const std::vector<double>& y = pattern.counts;
    const double step = (x.back() - x.front()) / static_cast<double>(x.size() - 1);
    const double across = shape.fwhm / step;
    if (across < kFewPoints) {
        char text[32];
        const auto [end, error] =
            std::to_chars(text, text + sizeof text, across, std::chars_format::fixed, 1);
        notes.push_back("too few points across the peak (" +
                        std::string(text, error == std::errc() ? end : text) + " per FWHM)");
    }
    const auto from = static_cast<std::size_t>(
        std::lower_bound(x.begin(), x.end(), shape.position - shape.fwhm) - x.begin());
    const auto to = static_cast<std::size_t>(
        std::upper_bound(x.begin(), x.end(), shape.position + shape.fwhm) - x.begin());
    if (from >= to) {
        return;
    }
    const double top = *std::max_element(y.begin() + static_cast<std::ptrdiff_t>(from),
                                         y.begin() + static_cast<std::ptrdiff_t>(to));
    int run = 0;
    int longest = 0;
    for (std::size_t i = from; i < to; ++i) {
        run = y[i] == top ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    if (longest >= kSaturatedRun && top > 0.0) {
        notes.push_back("saturated top (" + std::to_string(longest) + " points flat at " +
                        std::to_string(std::llround(top)) + " counts)");
    }
}

// The row of member `member` (its place in the fit) of a group fit; a peak
// that the fit moved out of its interval widened by `tolerance` is rejected.
FittedPeak RowFromFit(const PatternInput& pattern, int order, const ExpectedRange& range,
                      double tolerance, const PeakCandidate& seed, const GroupFit& fit,
                      std::size_t member) {
    FittedPeak row = EmptyRow(order, range, PeakStatus::kNotConverged);
    row.start = seed.position;
    row.group = fit;
    if (!fit.converged) {
        row.reason = fit.reason;
        return row;
    }
    const PeakShape& shape = fit.shapes[member];
    if (!fit.rejections[member].empty()) {
        row.status = PeakStatus::kRejected;
        row.reason = fit.rejections[member];
        return row;
    }
    if (std::isfinite(range.low) && std::isfinite(range.high) &&
        (shape.position < range.low - tolerance || shape.position > range.high + tolerance)) {
        row.status = PeakStatus::kRejected;
        row.reason = "the fitted peak at " + AngleText(shape.position) +
                     " °2θ lies outside its interval " + AngleText(range.low - tolerance) + "-" +
                     AngleText(range.high + tolerance) + " °2θ";
        return row;
    }
    row.status = PeakStatus::kFitted;
    if (pattern.kalpha2Stripped) {
        row.notes.push_back("Kα1 only (" +
                            (pattern.kalpha1OnlyReason.empty()
                                 ? std::string("Kα2 stripped in the file")
                                 : pattern.kalpha1OnlyReason) +
                            ")");
    }
    if (!pattern.radiationNote.empty()) {
        row.notes.push_back(pattern.radiationNote);
    }
    AddSamplingNotes(pattern, shape, row.notes);
    // Within a few widths of the pattern's end the background is seen on one
    // side only.
    const double reach = kEdgeWidths * shape.fwhm;
    if (shape.position - reach < pattern.twoTheta.front() ||
        (std::isfinite(shape.position2) ? shape.position2 : shape.position) + reach >
            pattern.twoTheta.back()) {
        row.notes.emplace_back("at the pattern's edge (less reliable)");
    }
    if (member < fit.mayHoldTwo.size() && fit.mayHoldTwo[member]) {
        row.notes.emplace_back("may hold two peaks");
    }
    switch (fit.etaLimits[member]) {
        case EtaLimit::kLorentzian:
            row.notes.emplace_back("η at its Lorentzian limit");
            break;
        case EtaLimit::kGaussian:
            row.notes.emplace_back("η at its Gaussian limit");
            break;
        case EtaLimit::kFree:
            break;
    }
    if (!pattern.countsNote.empty()) {
        row.notes.push_back(pattern.countsNote);
    }
    const ShapeSigma& sigma = fit.sigmas[member];
    row.shape = shape;
    for (std::size_t k = 0; k < fit.shapes.size(); ++k) {
        if (k != member) {
            row.neighbours.push_back(fit.shapes[k]);
        }
    }
    row.position = shape.position;
    row.height = shape.height;
    row.fwhm = shape.fwhm;
    row.eta = shape.eta;
    row.integralBreadth = shape.fwhm * PseudoVoigtBreadthFactor(shape.eta);
    row.area = row.height * row.integralBreadth;
    row.asymmetric = fit.asymmetric;
    row.d = BraggSpacing(shape.position, pattern.wavelength1);
    row.sigma.position = sigma.position;
    row.sigma.height = sigma.height;
    row.sigma.area = sigma.area;
    row.sigma.fwhm = sigma.fwhm;
    row.sigma.integralBreadth = sigma.integralBreadth;
    row.sigma.eta = sigma.eta;
    const double theta = shape.position * kPi / 360.0;
    const double sine = std::sin(theta);
    const double dDdAngle =
        pattern.wavelength1 * std::cos(theta) / (2.0 * sine * sine) * kPi / 360.0;
    row.sigma.d = dDdAngle * sigma.position;
    if (fit.noiseFree) {
        row.notes.emplace_back("σ unknown: the counts carry no noise");
    } else if (!std::isfinite(sigma.position) || !std::isfinite(sigma.integralBreadth)) {
        row.notes.emplace_back("σ unknown: the fit cannot tell its parameters apart");
    }
    return row;
}

// The strongest candidate within low ... high that `taken` does not mark (an
// empty `taken` marks none), or candidates.size().
std::size_t StrongestIn(const std::vector<PeakCandidate>& candidates, double low, double high,
                        const std::vector<bool>& taken = {}) {
    std::size_t best = candidates.size();
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const PeakCandidate& c = candidates[k];
        if (k < taken.size() && taken[k]) {
            continue;
        }
        if (c.position >= low && c.position <= high &&
            (best == candidates.size() || c.prominence > candidates[best].prominence)) {
            best = k;
        }
    }
    return best;
}

// Group fits already made in one search, by their members and window: orders
// whose peaks overlap share one fit instead of repeating it.
struct FitCache {
    NoiseModel noise;
    std::vector<std::pair<Group, MemberFits>> fits;

    const MemberFits* Known(const Group& group) const {
        for (const auto& [known, fit] : fits) {
            if (known.members == group.members && known.first == group.first &&
                known.last == group.last) {
                return &fit;
            }
        }
        return nullptr;
    }

    const MemberFits& Fit(const PatternInput& pattern, const std::vector<PeakCandidate>& candidates,
                          const Group& group, const PeakFitOptions& options) {
        if (const MemberFits* known = Known(group)) {
            return *known;
        }
        fits.emplace_back(group, FitGroup(pattern, candidates, group, options, noise));
        return fits.back().second;
    }

    // Fits the groups not fitted yet, each once, on up to options.threads
    // threads (one after another where there is a progress to ask between
    // them). Each group's fit reads only the pattern and the candidates, so
    // the fits are the same in any order and on any thread.
    void FitAll(const PatternInput& pattern, const std::vector<PeakCandidate>& candidates,
                const std::vector<Group>& groups, const PeakFitOptions& options) {
        std::vector<Group> missing;
        for (const Group& group : groups) {
            const bool listed = std::any_of(missing.begin(), missing.end(), [&](const Group& m) {
                return m.members == group.members && m.first == group.first && m.last == group.last;
            });
            if (!listed && Known(group) == nullptr) {
                missing.push_back(group);
            }
        }
        const std::size_t workers =
            options.progress ? 1 : std::min<std::size_t>(options.threads, missing.size());
        if (workers <= 1) {
            return;  // Fit() makes each as it is asked for
        }
        std::vector<MemberFits> made(missing.size());
        std::vector<std::exception_ptr> failures(missing.size());
        std::atomic<std::size_t> next{0};
        const auto work = [&] {
            for (std::size_t k = next++; k < missing.size(); k = next++) {
                try {
                    made[k] = FitGroup(pattern, candidates, missing[k], options, noise);
                } catch (...) {
                    failures[k] = std::current_exception();
                }
            }
        };
        std::vector<std::thread> threads;
        for (std::size_t t = 1; t < workers; ++t) {
            threads.emplace_back(work);
        }
        work();
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (const std::exception_ptr& failure : failures) {
            if (failure) {
                std::rethrow_exception(failure);
            }
        }
        for (std::size_t k = 0; k < missing.size(); ++k) {
            fits.emplace_back(std::move(missing[k]), std::move(made[k]));
        }
    }
};

// How near a line a peak of this FWHM must lie to be taken for that line's
// reflection: half its FWHM, and at least 0.15 °2θ.
double LineReach(double fwhm) {
    return std::max(0.15, 0.5 * fwhm);
}

// Whether a candidate lies at one end of an order's interval, where a pure
// component's reflection is: within its line reach of it. An interval too narrow to hold anything
// away from its ends has none.
bool AtAnEnd(const PeakCandidate& c, const ExpectedRange& range) {
    const double reach = LineReach(c.fwhm);
    if (!(range.high - range.low > 2.0 * reach)) {
        return false;
    }
    return std::abs(c.position - range.low) <= reach || std::abs(c.position - range.high) <= reach;
}

// Whether a candidate lies in the interval and away from both its ends.
bool ClearlyInside(const PeakCandidate& c, const ExpectedRange& range) {
    const double reach = LineReach(c.fwhm);
    return c.position - range.low > reach && range.high - c.position > reach;
}

// How far from a line a peak may lie and still be that line's reflection:
// the spread of a phase's own d-spacing from one sample to the next (0.3 %,
// kaolinite's 3.57-3.58 Å), and at least 0.05 °2θ for the search's and the
// mount's own error. A broad order a little beside a line (a glycolated
// 001 at 14.05 Å beside chlorite's 14.2 Å) is not at it.
double PhaseLineReach(double d, double wavelength) {
    const double spread = BraggAngle(d * (1.0 - 0.003), wavelength) - BraggAngle(d, wavelength);
    return std::isfinite(spread) ? std::max(0.05, spread) : 0.05;
}

// The other phase's line (a component's orders aside) nearest `position`
// within its reach, or none.
const PhaseReflection* PhaseLineAt(const std::vector<PhaseReflection>& lines, double position,
                                   double wavelength) {
    const PhaseReflection* nearest = nullptr;
    double gap = std::numeric_limits<double>::infinity();
    for (const PhaseReflection& line : lines) {
        const double angle = BraggAngle(line.d, wavelength);
        const double off = std::abs(angle - position);
        if (!line.component && std::isfinite(angle) && off <= PhaseLineReach(line.d, wavelength) &&
            off < gap) {
            gap = off;
            nearest = &line;
        }
    }
    return nearest;
}

// The other phases' lines that are none of the pair's own orders: a line
// within 0.5 % of D1/l or D2/l (quartz's 3.34 Å beside illite's 003 of
// 3.33 Å) marks an interval's end, which the orders' own rule for the ends
// judges.
std::vector<PhaseReflection> LinesApartFromPair(const std::vector<PhaseReflection>& lines,
                                                double d1, double d2) {
    std::vector<PhaseReflection> apart;
    for (const PhaseReflection& line : lines) {
        if (line.component) {
            continue;
        }
        bool own = false;
        for (const double d : {d1, d2}) {
            for (int l = 1; l <= 8 && d > 0.0; ++l) {
                own = own || std::abs(line.d - d / l) <= 0.005 * line.d;
            }
        }
        if (!own) {
            apart.push_back(line);
        }
    }
    return apart;
}

// A fitted row at another phase's line says so.
void MarkReferenceLine(FittedPeak& row, const std::vector<PhaseReflection>& lines,
                       double wavelength) {
    if (row.status != PeakStatus::kFitted) {
        return;
    }
    if (const PhaseReflection* line = PhaseLineAt(lines, row.position, wavelength)) {
        row.notes.push_back("at another phase's line: " + ReflectionLabel(*line));
    }
}

bool OutsidePattern(const PatternInput& pattern, double low, double high) {
    return !std::isfinite(low) || !std::isfinite(high) || high < pattern.twoTheta.front() ||
           low > pattern.twoTheta.back();
}

// The row of an order whose peak is candidate `target` (or none).
FittedPeak FitTarget(const PatternInput& pattern, const PeakSearch& search, int order,
                     const ExpectedRange& range, std::size_t target, const PeakFitOptions& options,
                     FitCache& cache) {
    if (target == search.candidates.size()) {
        return EmptyRow(order, range, PeakStatus::kNotFound);
    }
    const Group group = BuildGroup(pattern, search.candidates, target, options);
    const MemberFits& fits = cache.Fit(pattern, search.candidates, group, options);
    const auto member = static_cast<std::size_t>(
        std::find(group.members.begin(), group.members.end(), target) - group.members.begin());
    const auto [which, place] = fits.of[member];
    FittedPeak row = RowFromFit(pattern, order, range, options.tolerance, search.candidates[target],
                                fits.fits[which], place);
    MarkReferenceLine(row, options.referenceLines, pattern.wavelength1);
    return row;
}

// Why each candidate within order k's interval and tolerance is not its peak.
std::vector<PassedCandidate> PassedCandidates(
    const std::vector<PeakCandidate>& candidates, const std::vector<int>& orders,
    const std::vector<std::size_t>& targets, std::size_t k, const ExpectedRange& range,
    double tolerance, const std::vector<const PhaseReflection*>& phaseAt, std::size_t passedEnd) {
    std::vector<PassedCandidate> passed;
    const std::size_t target = targets[k];
    const auto within = [&](const PeakCandidate& c, double margin) {
        return c.position >= range.low - margin && c.position <= range.high + margin;
    };
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        if (c == target || !within(candidates[c], tolerance)) {
            continue;
        }
        PassedCandidate entry;
        entry.position = candidates[c].position;
        const auto owner = std::find(targets.begin(), targets.end(), c);
        if (owner != targets.end()) {
            entry.reason =
                "the peak of order " +
                std::to_string(orders[static_cast<std::size_t>(owner - targets.begin())]);
        } else if (phaseAt[c] != nullptr) {
            entry.reason = ReflectionLabel(*phaseAt[c]);
            entry.atReferenceLine = true;
        } else if (c == passedEnd) {
            entry.reason = "at an end of the interval, a pure component's reflection";
            entry.inNotes = true;
        } else if (target == candidates.size()) {
            entry.reason = "not taken";
        } else if (!within(candidates[c], 0.0) && within(candidates[target], 0.0)) {
            entry.reason = "outside the interval, and a peak inside it was taken";
        } else if (AtAnEnd(candidates[c], range) && !AtAnEnd(candidates[target], range)) {
            entry.reason = "at an end of the interval, a pure component's reflection";
        } else {
            entry.reason = "weaker than the peak at " +
                           FormatDecimal(candidates[target].position, 'f', 2) + " °2θ";
        }
        passed.push_back(std::move(entry));
    }
    return passed;
}

}  // namespace

std::string_view PeakStatusText(PeakStatus status) {
    switch (status) {
        case PeakStatus::kFitted:
            return "fitted";
        case PeakStatus::kNotFound:
            return "not found";
        case PeakStatus::kOutsidePattern:
            return "outside the pattern";
        case PeakStatus::kNotConverged:
            return "not converged";
        case PeakStatus::kRejected:
            return "rejected";
    }
    return "not converged";
}

std::string PeakStatusLine(const FittedPeak& peak) {
    std::string text(PeakStatusText(peak.status));
    if ((peak.status == PeakStatus::kNotConverged || peak.status == PeakStatus::kRejected) &&
        !peak.reason.empty()) {
        text += " (" + peak.reason + ")";
    }
    if (peak.status == PeakStatus::kFitted) {
        for (const std::string& note : peak.notes) {
            text += ", " + note;
        }
    }
    for (const PassedCandidate& candidate : peak.passedOver) {
        if (candidate.atReferenceLine) {
            text += ", " + PassedCandidateText(candidate);
        }
    }
    return text;
}

std::string PassedCandidateText(const PassedCandidate& candidate) {
    return "passed over " + FormatDecimal(candidate.position, 'f', 2) + " °2θ: " + candidate.reason;
}

ExpectedRange ComputeExpectedRange(int order, double d1, double d2, double wavelength) {
    ExpectedRange range{kNaN, kNaN};
    if (order < 1 || !(d1 > 0.0) || !std::isfinite(d1)) {
        return range;
    }
    const double main = BraggAngle(d1 / order, wavelength);
    if (!std::isfinite(main)) {
        return range;
    }
    range.low = main;
    range.high = main;
    if (d2 > 0.0 && std::isfinite(d2)) {
        const double m = std::round(order * d2 / d1);
        if (m >= 1.0) {
            const double second = BraggAngle(d2 / m, wavelength);
            if (std::isfinite(second)) {
                range.low = std::min(main, second);
                range.high = std::max(main, second);
            }
        }
    }
    return range;
}

PeakFitResult FitBasalPeaks(const PatternInput& pattern, double d1, double d2,
                            const std::vector<int>& orders, const PeakFitOptions& given) {
    const PeakFitOptions options = Sanitised(given);
    PeakFitResult result;
    result.error = CheckPattern(pattern);
    if (!result.error.empty()) {
        for (const int order : orders) {
            FittedPeak row =
                EmptyRow(order, ComputeExpectedRange(order, d1, d2, pattern.wavelength1),
                         PeakStatus::kNotConverged);
            row.reason = result.error;
            result.peaks.push_back(row);
        }
        return result;
    }
    const PeakSearch search = FindPeakCandidates(pattern, options.threshold);
    result.noise = search.noise;
    const std::vector<PeakCandidate>& candidates = search.candidates;
    const std::size_t none = candidates.size();
    std::vector<ExpectedRange> ranges;
    std::vector<bool> outside;
    std::vector<std::size_t> targets(orders.size(), none);
    std::vector<bool> taken(candidates.size(), false);
    // A peak at another phase's line is kept from every order (unless the
    // user lets the orders take such peaks): it is quartz, kaolinite or
    // chlorite far more often than an order that happens to fall there.
    std::vector<const PhaseReflection*> phaseAt(candidates.size(), nullptr);
    std::vector<bool> blocked(candidates.size(), false);
    const std::vector<PhaseReflection> guarding =
        options.takePhasePeaks ? std::vector<PhaseReflection>{}
                               : LinesApartFromPair(options.referenceLines, d1, d2);
    {
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            phaseAt[c] = PhaseLineAt(guarding, candidates[c].position, pattern.wavelength1);
            blocked[c] = phaseAt[c] != nullptr;
        }
    }
    const auto unavailable = [&] {
        std::vector<bool> marks = taken;
        for (std::size_t c = 0; c < marks.size(); ++c) {
            marks[c] = marks[c] || blocked[c];
        }
        return marks;
    };
    // A peak inside an order's own interval belongs to that order; only then
    // do the orders still without one look into the tolerance around theirs,
    // among the peaks left, so that one reflection never stands for two orders
    // that each have their own.
    // Inside the interval, a peak at either end, where a pure component's
    // own reflection lies (a discrete phase's, such as a discrete illite's 10 Å
    // at the D2 end), gives way to one inside: that is where the
    // interstratified reflection is.
    std::vector<std::string> passedOver(orders.size());
    std::vector<std::size_t> passedEnd(orders.size(), none);
    for (std::size_t k = 0; k < orders.size(); ++k) {
        ranges.push_back(ComputeExpectedRange(orders[k], d1, d2, pattern.wavelength1));
        const ExpectedRange& range = ranges[k];
        outside.push_back(
            OutsidePattern(pattern, range.low - options.tolerance, range.high + options.tolerance));
        const std::vector<bool> excluded = unavailable();
        std::size_t target = StrongestIn(candidates, range.low, range.high, excluded);
        if (target != none && AtAnEnd(candidates[target], range)) {
            std::vector<bool> ends = excluded;
            for (std::size_t c = 0; c < candidates.size(); ++c) {
                ends[c] = ends[c] || AtAnEnd(candidates[c], range);
            }
            const std::size_t inside = StrongestIn(candidates, range.low, range.high, ends);
            if (inside != none) {
                const double position = candidates[target].position;
                const double main = BraggAngle(d1 / orders[k], pattern.wavelength1);
                const bool mainEnd =
                    std::abs(position - main) <=
                    std::abs(position - (main == range.low ? range.high : range.low));
                passedOver[k] = "passed over the peak at " + AngleText(position) + " °2θ at the " +
                                (mainEnd ? "D1" : "D2") +
                                " end of the interval, a pure component's reflection";
                passedEnd[k] = target;
                target = inside;
            }
        }
        if (target != none) {
            targets[k] = target;
            taken[target] = true;
        }
    }
    // Then the tolerance around the interval; and where neither holds a peak
    // that is no other phase's, a peak at such a line clearly inside the
    // interval is taken after all, saying so: there the order is as likely
    // as the other phase, and nothing else offers.
    std::vector<bool> onlyInside(orders.size(), false);
    for (std::size_t k = 0; k < orders.size(); ++k) {
        if (outside[k] || targets[k] != none) {
            continue;
        }
        const ExpectedRange& range = ranges[k];
        targets[k] = StrongestIn(candidates, range.low - options.tolerance,
                                 range.high + options.tolerance, unavailable());
        if (targets[k] == none) {
            std::vector<bool> notInside = taken;
            for (std::size_t c = 0; c < candidates.size(); ++c) {
                notInside[c] = notInside[c] || !ClearlyInside(candidates[c], range);
            }
            targets[k] = StrongestIn(candidates, range.low, range.high, notInside);
            onlyInside[k] = targets[k] != none;
        }
        if (targets[k] != none) {
            taken[targets[k]] = true;
        }
    }
    FitCache cache;
    cache.noise = search.noise;
    std::vector<Group> groups;
    for (std::size_t k = 0; k < orders.size(); ++k) {
        if (!outside[k] && targets[k] != none) {
            groups.push_back(BuildGroup(pattern, candidates, targets[k], options));
        }
    }
    cache.FitAll(pattern, candidates, groups, options);
    for (std::size_t k = 0; k < orders.size(); ++k) {
        if (outside[k]) {
            result.peaks.push_back(EmptyRow(orders[k], ranges[k], PeakStatus::kOutsidePattern));
            continue;
        }
        if (options.progress && !options.progress(k, orders.size())) {
            FittedPeak row = EmptyRow(orders[k], ranges[k], PeakStatus::kNotConverged);
            row.reason = "cancelled";
            result.peaks.push_back(row);
            continue;
        }
        result.peaks.push_back(
            FitTarget(pattern, search, orders[k], ranges[k], targets[k], options, cache));
        FittedPeak& row = result.peaks.back();
        if (!passedOver[k].empty()) {
            row.notes.push_back(passedOver[k]);
        }
        if (onlyInside[k] && row.status == PeakStatus::kFitted) {
            row.notes.emplace_back("the only peak clearly inside the interval");
        }
        row.passedOver = PassedCandidates(candidates, orders, targets, k, ranges[k],
                                          options.tolerance, phaseAt, passedEnd[k]);
    }
    return result;
}

PeakFitResult FitAllPeaks(const PatternInput& pattern, const PeakFitOptions& given) {
    const PeakFitOptions options = Sanitised(given);
    PeakFitResult result;
    result.error = CheckPattern(pattern);
    if (!result.error.empty()) {
        return result;
    }
    const PeakSearch search = FindPeakCandidates(pattern, options.threshold);
    result.noise = search.noise;
    const std::vector<PeakCandidate>& candidates = search.candidates;
    const ExpectedRange none{kNaN, kNaN};
    // Each peak from the group built around it, as the orders and the window
    // fit it: one fit of a peak whatever asked for it. Groups that come out
    // the same are fitted once.
    FitCache cache;
    cache.noise = search.noise;
    std::vector<Group> groups;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        groups.push_back(BuildGroup(pattern, candidates, k, options));
    }
    cache.FitAll(pattern, candidates, groups, options);
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        if (options.progress && !options.progress(k, candidates.size())) {
            break;  // the peaks fitted so far stay, in order
        }
        const Group& group = groups[k];
        const MemberFits& fits = cache.Fit(pattern, candidates, group, options);
        const auto member = static_cast<std::size_t>(
            std::find(group.members.begin(), group.members.end(), k) - group.members.begin());
        const auto [which, place] = fits.of[member];
        result.peaks.push_back(RowFromFit(pattern, 0, none, options.tolerance, candidates[k],
                                          fits.fits[which], place));
        for (const auto& [seed, where] : fits.hidden) {
            FittedPeak row = RowFromFit(pattern, 0, none, options.tolerance, seed,
                                        fits.fits[where.first], where.second);
            // Two groups that both missed it find it twice.
            const bool known =
                std::any_of(result.peaks.begin(), result.peaks.end(), [&](const FittedPeak& p) {
                    return p.status == PeakStatus::kFitted &&
                           std::abs(p.position - row.position) < 0.5 * row.fwhm;
                });
            if (!known) {
                result.peaks.push_back(std::move(row));
            }
        }
    }
    std::stable_sort(result.peaks.begin(), result.peaks.end(),
                     [](const FittedPeak& a, const FittedPeak& b) { return a.start < b.start; });
    for (FittedPeak& row : result.peaks) {
        MarkReferenceLine(row, options.referenceLines, pattern.wavelength1);
    }
    return result;
}

FittedPeak FitPeakInRange(const PatternInput& pattern, double low, double high, int order,
                          const PeakFitOptions& given) {
    const PeakFitOptions options = Sanitised(given);
    const ExpectedRange range{std::min(low, high), std::max(low, high)};
    if (const std::string error = CheckPattern(pattern); !error.empty()) {
        FittedPeak row = EmptyRow(order, range, PeakStatus::kNotConverged);
        row.reason = error;
        return row;
    }
    if (OutsidePattern(pattern, range.low, range.high)) {
        return EmptyRow(order, range, PeakStatus::kOutsidePattern);
    }
    const PeakSearch search = FindPeakCandidates(pattern, options.threshold);
    FitCache cache;
    cache.noise = search.noise;
    return FitTarget(pattern, search, order, range,
                     StrongestIn(search.candidates, range.low, range.high), options, cache);
}

double EvaluateFittedModel(const FittedPeak& peak, double twoTheta) {
    const GroupFit& fit = peak.group;
    if (peak.status != PeakStatus::kFitted || fit.shapes.empty() || twoTheta < fit.low ||
        twoTheta > fit.high) {
        return kNaN;
    }
    double value = EvaluateBackground(fit, twoTheta);
    for (const PeakShape& shape : fit.shapes) {
        value += EvaluatePeakShape(shape, twoTheta);
    }
    return value;
}

}  // namespace lemvo
