#include "profile/phase_reflections.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "profile/pattern_input.h"

namespace lemvo {

namespace {

// The usual d-spacings of the strongest reflections, rounded as tables of
// clay mineralogy give them.
constexpr std::array<PhaseReflection, 8> kReflections{{
    {"chlorite", "001", 14.2},
    {"kaolinite", "001", 7.16},
    {"chlorite", "002", 7.1},
    {"chlorite", "003", 4.73},
    {"quartz", "100", 4.26},
    {"kaolinite", "002", 3.58},
    {"chlorite", "004", 3.54},
    {"quartz", "101", 3.34},
}};

}  // namespace

std::span<const PhaseReflection> OtherPhaseReflections() {
    return kReflections;
}

std::vector<PhaseReflection> PhaseReflectionsNear(double twoTheta, double wavelength,
                                                  double tolerance) {
    std::vector<std::pair<double, PhaseReflection>> near;
    for (const PhaseReflection& r : kReflections) {
        const double angle = BraggAngle(r.d, wavelength);
        const double gap = std::abs(angle - twoTheta);
        if (std::isfinite(angle) && gap <= tolerance) {
            near.emplace_back(gap, r);
        }
    }
    std::stable_sort(near.begin(), near.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PhaseReflection> result;
    for (const auto& [gap, r] : near) {
        result.push_back(r);
    }
    return result;
}

}  // namespace lemvo
