#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace lemvo {

// A strong reflection of a phase that often accompanies mixed-layer clays in
// an oriented mount, for marking on a pattern so that such a peak can be told
// apart from an order of the interstratified mineral.
struct PhaseReflection {
    std::string_view phase;  // "quartz", "kaolinite", "chlorite"
    std::string_view hkl;    // Miller indices as usually written, "001"
    double d = 0.0;          // Å
};

// The documented table: quartz 4.26 and 3.34 Å (100, 101), kaolinite 7.16 and
// 3.58 Å (001, 002), chlorite 14.2, 7.1, 4.73 and 3.54 Å (001 ... 004); in
// decreasing d.
std::span<const PhaseReflection> OtherPhaseReflections();

// The reflections of the table whose angle (°2θ, by Bragg's law for
// `wavelength` Å) lies within `tolerance` °2θ of `twoTheta`, nearest first.
std::vector<PhaseReflection> PhaseReflectionsNear(double twoTheta, double wavelength,
                                                  double tolerance);

}  // namespace lemvo
