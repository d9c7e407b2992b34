#pragma once

#include <limits>
#include <string>
#include <vector>

namespace lemvo {

// A reference line: a strong reflection of a phase that often accompanies
// mixed-layer clays in an oriented mount, or one of the analysed pair's own
// basal orders, for marking on a pattern so that such a peak can be told
// apart from an order of the interstratified mineral.
struct PhaseReflection {
    std::string phase;  // "quartz", "kaolinite", "chlorite", or a component's name
    std::string hkl;    // Miller indices as usually written ("001"), "" where not known
    double d = 0.0;     // Å
    // Height relative to the phase's strongest line (100); NaN where not given.
    double strength = std::numeric_limits<double>::quiet_NaN();
    // One of the analysed pair's basal orders (D1/l or D2/m): drawn and
    // named, but never kept from an order, since those are the ends of the
    // orders' intervals and the order search has its own rule for them.
    bool component = false;
};

// The program's own table of the clay mount's usual companions, which the
// order search keeps when no reference line file can be read: the shipped
// data/reference_lines.dat built in, with each line's strength and the
// indices of its comment (quartz 4.26 and 3.34 Å, kaolinite 7.16 and 3.58 Å,
// chlorite 14.2, 7.1, 4.73 and 3.54 Å, calcite 3.035 Å); in decreasing d.
const std::vector<PhaseReflection>& OtherPhaseReflections();

// The reflections of `table` whose angle (°2θ, by Bragg's law for
// `wavelength` Å) lies within `tolerance` °2θ of `twoTheta`, nearest first.
std::vector<PhaseReflection> PhaseReflectionsNear(const std::vector<PhaseReflection>& table,
                                                  double twoTheta, double wavelength,
                                                  double tolerance);
// The same in the program's own table.
std::vector<PhaseReflection> PhaseReflectionsNear(double twoTheta, double wavelength,
                                                  double tolerance);

// "kaolinite 3.58 Å": the phase and the d-spacing as the table gives it; a
// component's order by its name and order, "Illite 002".
std::string ReflectionLabel(const PhaseReflection& reflection);

// `table` with the basal orders of the analysed pair added as components:
// D1/l and D2/l for l = 1 ... 8 (those above `minimumD` Å), named
// `d1Name` and `d2Name` ("D1" and "D2" where empty) and their order ("002").
std::vector<PhaseReflection> WithComponentSeries(std::vector<PhaseReflection> table, double d1,
                                                 double d2, const std::string& d1Name,
                                                 const std::string& d2Name, double minimumD = 1.0);

}  // namespace lemvo
