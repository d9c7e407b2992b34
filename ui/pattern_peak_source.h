#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/fit_report_document.h"
#include "drawing/metafile.h"
#include "files/session_file.h"
#include "model/dspacing_pair.h"
#include "model/peak_set.h"
#include "model/per_order.h"
#include "pattern/pattern.h"
#include "profile/basal_peaks.h"
#include "profile/pattern_input.h"
#include "profile/phase_reflections.h"
#include "statistics/instrument_profile.h"

namespace lemvo {

// Where the analysis' peaks came from when the pattern window handed them
// over: the sample's series of patterns, the fit's choices and the
// diffractogram with its fitted orders, for the report to name.
struct PatternPeakSource {
    std::string sample;                   // the file's sample name, the session's, or ""
    std::vector<ReportPattern> patterns;  // the series, the analysed one marked
    std::string breadth;                  // "integral breadth" or "FWHM"
    std::optional<ReportRadiation> radiation;
    std::optional<Wavelength> patternWavelength;  // the one the file's radiation gives
    DSpacingPair searchPair{};                    // the pattern window's pair
    PerOrder<std::string> statuses{};
    // The correction the pattern window applied to the breadths it handed over.
    std::optional<InstrumentProfile> instrument;
    std::string instrumentSource;  // the file, or "constant"
    Metafile diffractogram;
    // The reference lines the diffractogram draws, where the window showed
    // them; nullopt where it did not.
    std::optional<std::vector<ReportReferenceLine>> referenceLines;
    // The peaks as handed over and the file label then: once either changes
    // (typed, loaded, dropped, saved), the peaks are no longer the pattern's.
    PeakSet peaks{};
    std::string peakFileName;
};

// What the pattern window hands over with its peaks: its session (the series
// with checksums and treatments, the fit's choices, the pair), the analysed
// pattern, its fitted orders and the instrument correction in use. `fitted`
// is the pattern as the fits took it (a wavelength chosen instead of the
// file's), nullptr for the pattern's own; `referenceLines` the lines the
// window shows, which the report's diffractogram then draws, or nullptr.
PatternPeakSource PeakSourceOf(const Session& session, const Pattern& pattern,
                               const PerOrder<FittedPeak>& peaks,
                               const std::optional<InstrumentProfile>& instrument,
                               const PatternInput* fitted = nullptr,
                               const std::vector<PhaseReflection>* referenceLines = nullptr);

// Keeps `source` as the program's, stamped with the peaks and the file label
// the analysis holds now; the report asks for it through AnalysisRecords.
void KeepPatternPeakSource(PatternPeakSource source);
// The same for a restored session, only while the analysis holds what the
// window would hand over (`positions`, `breadths`, the texts of Use in
// analysis): restored fields that were typed over are not the pattern's.
void KeepPatternPeakSourceIfHeld(PatternPeakSource source, const PerOrder<std::string>& positions,
                                 const PerOrder<std::string>& breadths);

// The kept source while the analysis still holds the peaks it was kept with;
// nullptr otherwise. ResetPatternPeakSource forgets it (a program start).
const PatternPeakSource* CurrentPatternPeakSource();
void ResetPatternPeakSource();

}  // namespace lemvo
