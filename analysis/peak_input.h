#pragma once

#include <array>
#include <limits>
#include <string>

#include "files/peak_file.h"
#include "files/peak_table.h"
#include "model/dspacing_pair.h"
#include "model/peak_set.h"

namespace lemvo {

// The analysis' input: a peak set as the analysis dialog holds it, read from a
// peak set file, a peak table or the basal peaks of a measured pattern.
struct PeakInput {
    std::string path;
    PeakFileLines lines{};
    PeakSet peaks{};
    DSpacingPair pair{};
    // Standard errors of the breadths (°2θ), where the input gives them (a peak
    // table's error column); the weighted fit needs them.
    bool hasBreadthErrors = false;
    PerOrder<double> breadthError{};
    // The Lorentzian fraction of each order's peak where a pattern fit gives
    // it; not-a-number elsewhere, where the instrument correction takes the
    // instrument's.
    PerOrder<double> eta = NotMeasuredEta();

    static constexpr PerOrder<double> NotMeasuredEta() {
        PerOrder<double> values{};
        values.fill(std::numeric_limits<double>::quiet_NaN());
        return values;
    }
};

// Takes a peak table's peaks, placed on their orders, into `input`: the
// positions, breadths and their errors, and as the peak set file's texts the
// shortest that read back exactly with D1 and D2 of `input.pair`, so that a
// peak set file written from it holds the same values.
void TakePeakAssignment(const PeakAssignment& assignment, PeakInput& input);

}  // namespace lemvo
