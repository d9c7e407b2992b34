/*
 * Builds and searches lists of reference reflections and writes their labels. The built-in table
 * is sorted once and then shared read-only; searches turn each d-spacing into an angle at the
 * caller's wavelength and return copies. The component series is appended to a copy of a table, so
 * the shared one never changes.
 */
#include "profile/phase_reflections.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/number_text.h"
#include "profile/pattern_input.h"

namespace lemvo {

namespace {

// The basal orders of a component drawn and named.
constexpr int kComponentOrders = 8;

}  // namespace

const std::vector<PhaseReflection>& OtherPhaseReflections() {
    // The shipped reference_lines.dat, built in (see profile/CMakeLists.txt),
    // from the largest d-spacing down.
    static const std::vector<PhaseReflection> table = [] {
        constexpr double kNoStrength = std::numeric_limits<double>::quiet_NaN();
        std::vector<PhaseReflection> lines{
#include "profile/reference_lines_table.inc"
        };
        // A stable sort keeps lines of equal d in the order in which the table lists them.
        std::stable_sort(lines.begin(), lines.end(),
                         [](const auto& a, const auto& b) { return a.d > b.d; });
        return lines;
    }();
    return table;
}

std::vector<PhaseReflection> PhaseReflectionsNear(const std::vector<PhaseReflection>& table,
                                                  double twoTheta, double wavelength,
                                                  double tolerance) {
    std::vector<std::pair<double, const PhaseReflection*>> near;
    for (const PhaseReflection& r : table) {
        const double angle = BraggAngle(r.d, wavelength);
        const double gap = std::abs(angle - twoTheta);
        // A spacing with no finite angle at this wavelength is skipped. The tolerance itself still
        // counts as near.
        if (std::isfinite(angle) && gap <= tolerance) {
            // Pointers avoid copying strings during the sort; they hold because the table is not
            // changed here.
            near.emplace_back(gap, &r);
        }
    }
    std::stable_sort(near.begin(), near.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PhaseReflection> result;
    for (const auto& [gap, r] : near) {
        result.push_back(*r);
    }
    return result;
}

std::vector<PhaseReflection> PhaseReflectionsNear(double twoTheta, double wavelength,
                                                  double tolerance) {
    return PhaseReflectionsNear(OtherPhaseReflections(), twoTheta, wavelength, tolerance);
}

std::string ReflectionLabel(const PhaseReflection& reflection) {
    // A component without an order label falls through to the d-spacing form.
    if (reflection.component && !reflection.hkl.empty()) {
        // A component's orders are D/l: its name and the order say it.
        return reflection.phase + " " + reflection.hkl;
    }
    return reflection.phase + " " + FormatCsvNumber(reflection.d, 4) + " Å";
}

std::vector<PhaseReflection> WithComponentSeries(std::vector<PhaseReflection> table, double d1,
                                                 double d2, const std::string& d1Name,
                                                 const std::string& d2Name, double minimumD) {
    const auto add = [&](double d, const std::string& name, const char* fallback) {
        if (!(d > 0.0) || !std::isfinite(d)) {
            return;
        }
        for (int l = 1; l <= kComponentOrders; ++l) {
            const double spacing = d / l;
            // Spacings fall as l rises, so the first one below the limit ends the series. With d =
            // 10 and a limit of 3, the orders 10, 5 and 3.33 are added and 2.5 stops the loop.
            if (spacing < minimumD) {
                break;
            }
            PhaseReflection r;
            r.phase = name.empty() ? fallback : name;
            r.hkl = FormatOrderLabel(l);
            r.d = spacing;
            r.component = true;
            // New lines go to the end, so the result is no longer in decreasing d. Their strength
            // stays NaN.
            table.push_back(std::move(r));
        }
    };
    add(d1, d1Name, "D1");
    add(d2, d2Name, "D2");
    return table;
}

}  // namespace lemvo
