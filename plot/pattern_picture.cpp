/*
 * Turns a measured pattern, its fitted peaks and optional reference lines into a Diffractogram and
 * draws it. DrawPatternPicture selects and labels the fitted rows with PicturePeaks, lets
 * PatternDiffractogram gather curves, markers, residual and order ticks, adds the reference lines
 * and draws the whole 2θ range. RecordPatternPicture sends the same drawing to a metafile and sets
 * its frame. The Diffractogram refers to the caller's data vectors and fitted peaks instead of
 * copying them, so these must stay alive and unmoved until drawing is done.
 */
#include "plot/pattern_picture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "drawing/metafile.h"
#include "model/number_text.h"
#include "model/order_tables.h"

namespace lemvo {

namespace {

constexpr Rgb kDataColour{40, 40, 40};
constexpr Rgb kFitColour{200, 30, 30};
constexpr Rgb kBackgroundColour{120, 120, 120};
constexpr Rgb kMainColour{30, 90, 200};    // D1/l
constexpr Rgb kSecondColour{20, 150, 60};  // D2/m

// Where the orders of spacing d fall, up to `count` of them inside 0 ... 180°.
std::vector<double> OrderAngles(double d, int count, double wavelength) {
    std::vector<double> angles;
    for (int m = 1; m <= count; ++m) {
        // By Bragg's law order m of spacing d lies where spacing d/m would. It has an angle only
        // while m·λ/(2d) is at most 1: with d 10 Å and λ 1.5406 Å, order 12 gives 0.924 and is
        // kept, order 13 gives 1.001 and is dropped.
        const double angle = BraggAngle(d / m, wavelength);
        if (std::isfinite(angle)) {
            angles.push_back(angle);
        }
    }
    return angles;
}

void AddFits(Diffractogram& picture, const std::vector<PatternPicturePeak>& peaks) {
    for (const PatternPicturePeak& shown : peaks) {
        const FittedPeak& peak = *shown.peak;
        const GroupFit& group = peak.group;
        // The functions capture the fitted peak and its group by reference. Those live in the fit
        // result, not in this loop or in `peaks`, so the curves stay valid as long as the fit
        // result does.
        picture.curves.push_back({group.low, group.high,
                                  [&group](double t) { return EvaluateBackground(group, t); },
                                  PS_DASH, 0, kBackgroundColour});
        picture.curves.push_back({group.low, group.high,
                                  [&peak](double t) { return EvaluateFittedModel(peak, t); },
                                  shown.used ? PS_SOLID : PS_DOT, shown.used ? 2 : 0, kFitColour});
        picture.markers.push_back({peak.position, shown.label});
    }
}

// Counts minus the fitted model at every point a fit covers, ascending in 2θ.
void AddResidual(Diffractogram& picture, const std::vector<double>& x,
                 const std::vector<double>& counts, const std::vector<PatternPicturePeak>& peaks) {
    std::vector<std::pair<double, double>> points;
    for (const PatternPicturePeak& shown : peaks) {
        const FittedPeak& peak = *shown.peak;
        // `last` is inclusive, and the second test stops a window that reaches past the data. A
        // point covered by two fits is entered once for each.
        for (std::size_t i = peak.group.first; i <= peak.group.last && i < x.size(); ++i) {
            const double model = EvaluateFittedModel(peak, x[i]);
            // Besides having no residual to show, a NaN would break the ordering that the sort
            // below relies on.
            if (std::isfinite(model)) {
                points.emplace_back(x[i], counts[i] - model);
            }
        }
    }
    // Fit windows may overlap or come in another order, so the points gathered peak by peak need
    // not ascend.
    std::sort(points.begin(), points.end());
    for (const auto& [t, r] : points) {
        picture.residualTwoTheta.push_back(t);
        picture.residual.push_back(r);
    }
}

void AddOrderTicks(Diffractogram& picture, double d1, double d2, double wavelength) {
    // Written as a negation so that NaN is turned away as well as 0; d1 is a divisor below.
    if (!(d1 > 0 && d2 > 0)) {
        return;
    }
    // Enough orders of D2 to reach as far as the last order of D1, and one more. For eight orders,
    // D1 10 Å and D2 14.2 Å give 11.36, rounded to 11, so 12.
    const int mMax = static_cast<int>(std::lround(kOrderCount * d2 / d1)) + 1;
    picture.ticks.push_back({OrderAngles(d1, kOrderCount, wavelength), kMainColour,
                             "D1 " + FormatDecimal(d1, 'g', 6) + " Å / l"});
    picture.ticks.push_back({OrderAngles(d2, mMax, wavelength), kSecondColour,
                             "D2 " + FormatDecimal(d2, 'g', 6) + " Å / m"});
}

// Names alike but for the case of ASCII letters ("Chlorite", "chlorite").
bool SameName(const std::string& a, const std::string& b) {
    // The sizes are compared first because std::equal reads as many characters of b as a has. The
    // casts are needed since tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::vector<DiffractogramLine> ReferenceLineMarks(const std::vector<PhaseReflection>& lines,
                                                  double wavelength) {
    std::vector<DiffractogramLine> marks;
    bool first = true;
    std::string firstPhase;
    // A component named as a phase of the table (chlorite as D2) is that
    // phase: its own line says it once.
    const auto shownAsComponent = [&](const PhaseReflection& line) {
        // Only lines that are not components can be hidden, and only by a component of the same
        // name within 0.5 % of their spacing: a line at 7.10 Å gives way to one at 7.12 Å, the
        // tolerance being 0.0355 Å.
        return !line.component &&
               std::any_of(lines.begin(), lines.end(), [&](const PhaseReflection& other) {
                   return other.component && SameName(other.phase, line.phase) &&
                          std::abs(other.d - line.d) <= 0.005 * line.d;
               });
    };
    for (const PhaseReflection& line : lines) {
        const double angle = BraggAngle(line.d, wavelength);
        if (!std::isfinite(angle) || shownAsComponent(line)) {
            continue;
        }
        DiffractogramLine mark;
        mark.twoTheta = angle;
        mark.label = ReflectionLabel(line);
        // Strength 100 gives the full length, 50 gives 0.625 and 0 still a quarter. A line without
        // a finite strength is drawn at full length.
        mark.length = std::isfinite(line.strength) ? 0.25 + 0.75 * line.strength / 100.0 : 1.0;
        if (line.component) {
            // The table's components come D1's orders first.
            if (first) {
                firstPhase = line.phase;
                first = false;
            }
            mark.colour = line.phase == firstPhase ? kMainColour : kSecondColour;
        }
        marks.push_back(std::move(mark));
    }
    // Sorted only now, because the colours above depend on the order in which the lines came in.
    std::sort(marks.begin(), marks.end(),
              [](const auto& a, const auto& b) { return a.twoTheta < b.twoTheta; });
    return marks;
}

std::vector<PatternPicturePeak> PicturePeaks(const PeakFitResult& fit) {
    std::vector<PatternPicturePeak> peaks;
    int number = 0;
    for (const FittedPeak& row : fit.peaks) {
        // Counts every row, fitted or not, so a number is the row's place in the fit: if the
        // second of three rows failed, the labels are #1 and #3. The entries point into fit.peaks,
        // which must not change while they are in use.
        ++number;
        if (row.status == PeakStatus::kFitted) {
            peaks.push_back(
                {&row, row.order > 0 ? FormatOrderLabel(row.order) : "#" + std::to_string(number),
                 true});
        }
    }
    return peaks;
}

Diffractogram PatternDiffractogram(const std::vector<double>& twoTheta,
                                   const std::vector<double>& counts, double wavelength,
                                   const std::string& title, double d1, double d2,
                                   const std::vector<PatternPicturePeak>& peaks) {
    Diffractogram picture;
    picture.title = title;
    picture.series.push_back({&twoTheta, &counts, kDataColour, std::string()});
    AddFits(picture, peaks);
    AddResidual(picture, twoTheta, counts, peaks);
    AddOrderTicks(picture, d1, d2, wavelength);
    // The wavelength is captured by value, since the function is called after this one has
    // returned.
    picture.spacing = [wavelength](double twoTheta) { return BraggSpacing(twoTheta, wavelength); };
    return picture;
}

DiffractogramView WholePatternView(const std::vector<double>& twoTheta,
                                   const std::vector<double>& counts, IntensityScale scale) {
    DiffractogramView view;
    view.scale = scale;
    if (!twoTheta.empty()) {
        // Takes the ends of the vector as the range, so the angles must be in ascending order. An
        // empty pattern keeps the view's default range.
        view.x0 = twoTheta.front();
        view.x1 = twoTheta.back();
    }
    FitViewToCounts(view, twoTheta, counts);
    return view;
}

void DrawPatternPicture(DrawingSurface& s, int width, const PatternInput& pattern,
                        const PatternPictureContent& content) {
    // Vectors of unequal length also draw nothing: the residual reads counts at positions checked
    // only against twoTheta.
    if (width < kMinPatternPictureWidth || width > kMaxPatternPictureWidth ||
        pattern.twoTheta.size() < 2 || pattern.twoTheta.size() != pattern.counts.size()) {
        return;
    }
    const std::vector<PatternPicturePeak> peaks =
        content.fit != nullptr ? PicturePeaks(*content.fit) : std::vector<PatternPicturePeak>();
    // Order ticks, reference lines and the spacing scale are all worked out with wavelength1.
    Diffractogram picture =
        PatternDiffractogram(pattern.twoTheta, pattern.counts, pattern.wavelength1, content.title,
                             content.d1, content.d2, peaks);
    if (content.referenceLines != nullptr) {
        picture.lines = ReferenceLineMarks(*content.referenceLines, pattern.wavelength1);
    }
    DrawDiffractogram(s, width, PatternPictureHeight(width), picture,
                      WholePatternView(pattern.twoTheta, pattern.counts));
}

void RecordPatternPicture(Metafile& picture, int width, const PatternInput& pattern,
                          const PatternPictureContent& content) {
    DrawPatternPicture(picture, width, pattern, content);
    // Set even when the width or the pattern was refused and nothing was drawn. A width of 1000
    // gives a frame 600 high.
    picture.SetFrame(width, PatternPictureHeight(width));
}

}  // namespace lemvo
