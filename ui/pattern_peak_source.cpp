/*
 * Turns the pattern window's state into a record the report can cite, and keeps at most one such
 * record for the whole program. PeakSourceOf only builds the record; keeping it stamps it with the
 * peaks and file label the analysis holds at that moment. Later lookups compare that stamp with
 * gPeakSet and CurrentPeakFileName, so the analysis must already hold the handed-over peaks when
 * the record is kept.
 */
#include "ui/pattern_peak_source.h"

#include <filesystem>
#include <memory>

#include "analysis/pattern_for_fit.h"
#include "files/peak_file.h"
#include "model/read_number.h"
#include "pattern/radiation.h"
#include "plot/report_picture.h"

namespace lemvo {

namespace {

std::unique_ptr<PatternPeakSource>& Kept() {
    static std::unique_ptr<PatternPeakSource> source;
    return source;
}

}  // namespace

PatternPeakSource PeakSourceOf(const Session& session, const Pattern& pattern,
                               const PerOrder<FittedPeak>& peaks,
                               const std::optional<InstrumentProfile>& instrument,
                               const PatternInput* fitted,
                               const std::vector<PhaseReflection>* referenceLines) {
    PatternPeakSource source;
    source.sample = !pattern.sample.empty() ? pattern.sample : session.sample;
    for (std::size_t k = 0; k < session.patterns.size(); ++k) {
        const SessionPattern& p = session.patterns[k];
        source.patterns.push_back(
            ReportPattern{p.path, p.sha256, p.treatment, static_cast<int>(k) == session.analysed});
    }
    // An analysed index out of range, such as -1, gives nullptr: no pattern is then marked, the
    // breadth reads "integral breadth" and instrumentSource stays empty.
    const SessionPattern* analysed =
        session.analysed >= 0 && session.analysed < static_cast<int>(session.patterns.size())
            ? &session.patterns[static_cast<std::size_t>(session.analysed)]
            : nullptr;
    source.breadth =
        analysed != nullptr && analysed->breadth == "fwhm" ? "FWHM" : "integral breadth";
    const Radiation& r = pattern.radiation;
    if (r.alpha1 > 0.0) {
        // A single line is recorded with 0 for both alpha2 and the ratio, whatever the pattern
        // carries there.
        source.radiation = ReportRadiation{r.alpha1, r.IsDoublet() ? r.alpha2 : 0.0,
                                           r.IsDoublet() ? r.ratio : 0.0};
        if (r.source == WavelengthSource::kFile) {
            source.patternWavelength = PatternWavelength(r);
        }
    }
    source.searchPair = DSpacingPair{session.d1, session.d2};
    for (const FittedPeak& peak : peaks) {
        if (const std::optional<Order> l = Order::Of(peak.order)) {
            source.statuses[*l] = std::string(PeakStatusText(peak.status)) +
                                  (peak.reason.empty() ? std::string() : ": " + peak.reason);
        }
    }
    source.instrument = instrument;
    if (analysed != nullptr) {
        source.instrumentSource =
            analysed->instrument.kind == "file" ? analysed->instrument.file : "constant";
    }
    // The content refers to this local fit by pointer, so it has to live until the diffractogram
    // is recorded below.
    PeakFitResult fit;
    fit.peaks.assign(peaks.begin(), peaks.end());
    PatternPictureContent content;
    content.title = std::filesystem::path(pattern.file).filename().string();
    content.d1 = session.d1;
    content.d2 = session.d2;
    content.fit = &fit;
    content.referenceLines = referenceLines;
    // The orders' ticks and the lines where the fits looked for them: at the
    // wavelength the fits took.
    source.referenceLines = RecordReportDiffractogram(
        source.diffractogram, fitted != nullptr ? *fitted : ToPatternInput(pattern), content);
    return source;
}

void KeepPatternPeakSource(PatternPeakSource source) {
    source.peaks = gPeakSet;
    source.peakFileName = CurrentPeakFileName;
    Kept() = std::make_unique<PatternPeakSource>(std::move(source));
}

void KeepPatternPeakSourceIfHeld(PatternPeakSource source, const PerOrder<std::string>& positions,
                                 const PerOrder<std::string>& breadths) {
    // The comparison is exact, and one differing order is enough to refuse; a source kept earlier
    // then stays in place.
    for (const Order l : kOrders) {
        if (ReadFieldNumber(positions[l]) != gPeakSet.position[l] ||
            ReadFieldNumber(breadths[l]) != gPeakSet.breadth[l]) {
            return;
        }
    }
    KeepPatternPeakSource(std::move(source));
}

const PatternPeakSource* CurrentPatternPeakSource() {
    const std::unique_ptr<PatternPeakSource>& kept = Kept();
    // A mismatch hides the record without deleting it, so it is found again if the same peaks and
    // label return. The pointer holds until the next keep or reset.
    if (kept == nullptr || kept->peakFileName != CurrentPeakFileName ||
        kept->peaks.position != gPeakSet.position || kept->peaks.breadth != gPeakSet.breadth) {
        return nullptr;
    }
    return kept.get();
}

void ResetPatternPeakSource() {
    Kept().reset();
}

}  // namespace lemvo
