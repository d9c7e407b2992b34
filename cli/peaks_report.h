#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "analysis/fitted_breadth.h"
#include "cli/json_writer.h"
#include "files/peak_file.h"
#include "profile/basal_peaks.h"
#include "statistics/composition.h"
#include "statistics/instrument_profile.h"

namespace lemvo {

// Everything `lemvo-cli peaks` reports about one pattern.
struct PeaksReport {
    std::string file;       // shown as text
    std::string path;       // as named, for the JSON
    bool allPeaks = false;  // every peak, without orders
    float d1 = 0.0f;        // Å, as given
    float d2 = 0.0f;
    double wavelength = 0.0;       // Kα1 (or the only line), Å
    double wavelength2 = 0.0;      // Kα2, 0 for one line
    std::string wavelengthSource;  // "file", "default" or "option"
    BreadthChoice breadth = BreadthChoice::kIntegral;
    PeakFitResult fit;
    // --instrument FILE or --instrument-breadth B: the chosen breadth of every
    // fitted row corrected for the instrument, one entry per row of `fit`.
    std::optional<InstrumentProfile> instrument;
    std::string instrumentSource;  // the file, or "constant"
    std::vector<CorrectedBreadth> corrections;
    // The reference lines the orders were searched with, and whether the
    // picture draws them.
    std::vector<PhaseReflection> referenceLines;
    bool drawReferenceLines = false;
};

// Fills `report.corrections` when the report has an instrument.
void CorrectReportBreadths(PeaksReport& report);

// "integral" or "fwhm", as the option names them.
std::string_view BreadthChoiceText(BreadthChoice choice);

// The table: the pattern's settings, then one row per order (or peak) with its
// fitted values, their standard errors and its status. Numbers keep the
// decimal point under any locale.
void WritePeaksTable(std::ostream& out, const PeaksReport& report);

// The members file, d1, d2, wavelength, breadth, peaks (instrument) and
// composition of the current JSON object.
void WritePeaksMembers(JsonWriter& json, const PeaksReport& report);

// The composition by the interpolation between the two components' orders
// from the fitted rows of the orders (the others are left out).
Composition FitComposition(const std::vector<FittedPeak>& rows, double d1, double d2);

// The 16 field texts of a peak set with the fitted positions and the chosen
// breadths, "%.4f" so that they read back within 0.0001°; orders without a fit
// (or not asked for) get empty fields, which deselect them when the file is
// read. With an instrument the breadths are the corrected ones, and an order
// whose correction leaves no breadth gets empty fields too.
PeakFieldTexts PeakFieldsFromFit(const PeaksReport& report);

// A value in fixed point with `decimals` places, "n/a" when not finite; never
// a decimal comma.
std::string FormatFixedPoint(double value, int decimals);

}  // namespace lemvo
