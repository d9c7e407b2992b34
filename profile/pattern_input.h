#pragma once

#include <string>
#include <vector>

#include "model/anode.h"
#include "model/diffraction.h"

namespace lemvo {

// A measured pattern as the peak search and the fits take it: whatever reader
// produced it converts its result into this plain record.
struct PatternInput {
    std::vector<double> twoTheta;         // °2θ, strictly increasing
    std::vector<double> counts;           // one per angle
    double wavelength1 = kCopperKalpha1;  // Kα1 (or the only line), Å
    double wavelength2 = kCopperKalpha2;  // Kα2, Å; 0 for monochromatic radiation
    double ratio2 = kKalpha2Ratio;        // intensity of Kα2 relative to Kα1
    // Why the counts may not be Poisson counts (a file's counts per second
    // without a counting time), "" when they are; every fitted row says it,
    // as its σ rests on that weighting.
    std::string countsNote;
    // The file says its Kα2 was stripped: the counts hold Kα1 alone, whatever
    // radiation is named, so no Kα2 line is fitted and each fitted row says so.
    bool kalpha2Stripped = false;
    // Why Kα1 alone, in the row's note "Kα1 only (…)", where the file gives
    // another reason than a stripped Kα2 (its intended line); "" for that one.
    std::string kalpha1OnlyReason;
    // What the file says of its radiation that its values do not bear out
    // (an intended line against the lines it gives), "" when nothing; every
    // fitted row says it. A wavelength the user chooses instead clears it.
    std::string radiationNote;
};

// Whether the radiation is a Kα pair, so each peak is fitted as a doublet:
// never for counts whose Kα2 was stripped.
bool HasKalpha2(const PatternInput& pattern);

// Why the pattern cannot be searched or fitted (too few points, sizes that
// differ, values that are not finite, angles not strictly increasing or outside
// 0 ... 180°, a wavelength that is not a positive number); empty when it can.
std::string CheckPattern(const PatternInput& pattern);

}  // namespace lemvo
