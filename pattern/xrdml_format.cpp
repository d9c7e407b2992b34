/*
 * Picks one scan out of a streamed XRDML document and turns it into columns of 2θ and counts.
 * While the XML streams by, the reader notes where it stands in Open and stores the values in
 * Close; once the parse has succeeded, its Finish checks the values against each other and builds
 * the points. Wavelengths, sample and software stand outside the scan and are gathered whichever
 * scan is chosen. The wavelengths are copied when the chosen scan opens, so they count only if
 * they come before it in its measurement.
 */
#include "pattern/xrdml_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "model/number_text.h"
#include "model/trim_blanks.h"
#include "pattern/xml_stream.h"

namespace lemvo {

namespace {

constexpr std::string_view kDescription = "PANalytical XRDML";

// The longest text of one element kept: the counts of the chosen scan.
constexpr std::size_t kMaxElementText = std::size_t{256} << 20;

// The scan axes along which 2θ moves with its positions written: the coupled
// scans of powder diffraction and a detector scan.
constexpr std::array<std::string_view, 6> kTwoThetaAxes{"Gonio",  "2Theta-Omega", "Omega-2Theta",
                                                        "2Theta", "2Theta/Omega", "Omega/2Theta"};

// Whether `element` is among the elements around the current one; the last entry, the current
// element itself, is left out. The path must not be empty.
bool Inside(const std::vector<std::string>& path, std::string_view element) {
    return std::find(path.begin(), path.end() - 1, element) != path.end() - 1;
}

// Reads one scan of an XRDML document and counts the others, keeping nothing of
// theirs: the document streams by.
class XrdmlScanReader : public XmlReader {
  public:
    XrdmlScanReader(int block, ScanRead& scan) : block_(block), scan_(scan) {}

    // Returns true just for the elements whose text Close uses; for the others Close gets an empty
    // text. The order of the tests matters: what stands outside a scan is handled before the test
    // of inChosen_.
    bool Open(const std::vector<std::string>& path, const char** attributes) override {
        const std::string& name = path.back();
        if (name == "xrdMeasurement") {
            // A new measurement starts without wavelengths, so that those of the one before are
            // not given to its scans.
            measurementWave_.clear();
            measurementIntended_.clear();
            return false;
        }
        if (name == "usedWavelength") {
            // The line the measurement was set up for, which the values
            // beside it may or may not bear out.
            const char* intended = XmlAttribute(attributes, "intended");
            measurementIntended_ = intended != nullptr ? intended : "";
            // Caps the text at 200 bytes; the min keeps resize from padding a shorter one.
            measurementIntended_.resize(std::min<std::size_t>(measurementIntended_.size(), 200));
            return false;
        }
        if (name == "scan") {
            // Every scan is counted, chosen or not, as the total becomes blockCount. Blocks are
            // numbered from 1, so the first scan matches block 1.
            ++scans_;
            inChosen_ = scans_ == block_;
            if (inChosen_) {
                const char* axis = XmlAttribute(attributes, "scanAxis");
                scan_.scanAxis = axis != nullptr ? axis : "";
                // Replaces whatever metadata was there with the wavelengths of the measurement
                // around this scan.
                scan_.meta = measurementWave_;
                if (!measurementIntended_.empty()) {
                    scan_.meta.emplace_back(kIntendedLineKey, measurementIntended_);
                }
            }
            return false;
        }
        if (path.size() >= 2 && path[path.size() - 2] == "usedWavelength") {
            return name == "kAlpha1" || name == "kAlpha2" || name == "ratioKAlpha2KAlpha1";
        }
        if (name == "name" && path.size() >= 2 && path[path.size() - 2] == "sample") {
            // Asked for only until a sample name is found, so the first one that is not blank is
            // kept.
            return scan_.sample.empty();
        }
        if (name == "instrumentControlSoftware" || name == "applicationSoftware") {
            return true;
        }
        if (!inChosen_) {
            return false;
        }
        if (name == "positions") {
            const char* axis = XmlAttribute(attributes, "axis");
            // Other axes use the same child elements, startPosition and so on; this flag is what
            // tells the positions of 2θ from theirs.
            inTwoTheta_ = axis != nullptr && std::strcmp(axis, "2Theta") == 0;
            return false;
        }
        if (inTwoTheta_ && (name == "startPosition" || name == "endPosition" ||
                            name == "listPositions" || name == "commonPosition")) {
            return true;
        }
        if (name == "intensities" || name == "counts") {
            // Remembered for Attenuate, which scales the values of <counts> and leaves those of
            // <intensities> alone.
            rawCounts_ = name == "counts";
            const char* unit = XmlAttribute(attributes, "unit");
            // Without a unit the values are taken as counts; the three spellings of a rate all
            // become "cps", and any other unit becomes "counts".
            const std::string_view text = unit != nullptr ? unit : "counts";
            scan_.yUnit = text == "cps" || text == "counts/s" || text == "counts per second"
                              ? "cps"
                              : "counts";
            return true;
        }
        return name == "commonCountingTime" || name == "countingTimes" ||
               name == "beamAttenuationFactors" || name == "commonBeamAttenuationFactor";
    }

    void Close(const std::vector<std::string>& path, std::string& text) override {
        const std::string& name = path.back();
        if (path.size() >= 2 && path[path.size() - 2] == "usedWavelength" && !text.empty()) {
            // Open asks for three values of a usedWavelength, so the cap matters when one
            // measurement has several such elements: the first three values stay.
            if (measurementWave_.size() < 3) {
                measurementWave_.emplace_back(name, text);
            }
            return;
        }
        // A name deeper inside the sample was not asked for in Open; its text is empty here and
        // leaves the sample unset.
        if (name == "name" && Inside(path, "sample") && scan_.sample.empty()) {
            scan_.sample = TrimWhiteSpace(text);
            return;
        }
        // The control software replaces a name set earlier, while the application software below
        // only fills an empty one, so the control software wins in either order.
        if (name == "instrumentControlSoftware" && !text.empty()) {
            scan_.instrument = TrimWhiteSpace(text);
            return;
        }
        if (name == "applicationSoftware" && scan_.instrument.empty()) {
            scan_.instrument = TrimWhiteSpace(text);
            return;
        }
        if (name == "scan") {
            // From here until another scan opens, the test below turns away whatever belongs to a
            // scan.
            inChosen_ = false;
            return;
        }
        if (!inChosen_) {
            return;
        }
        if (name == "positions") {
            // Must be reset here, or the positions of the next axis would be taken for 2θ if it
            // had no `positions` of its own to set the flag.
            inTwoTheta_ = false;
        } else if (!inTwoTheta_ && name.ends_with("Position")) {
            return;  // another axis' positions
        } else if (name == "startPosition" || name == "commonPosition") {
            Number(text, start_, "startPosition");
        } else if (name == "endPosition") {
            Number(text, end_, "endPosition");
        } else if (name == "listPositions" && inTwoTheta_) {
            ListOf(text, scan_.x, "listPositions");
            hasList_ = true;
        } else if (name == "intensities" || name == "counts") {
            // A second element of values replaces the first; ListOf appends, so the list is
            // emptied before it.
            scan_.y.clear();
            ListOf(text, scan_.y, name);
            hasCounts_ = true;
        } else if (name == "beamAttenuationFactors") {
            factors_.clear();
            ListOf(text, factors_, name);
            hasFactors_ = true;
            // The common factor and the list share factors_, and the one that closes last holds.
            // The flag tells Attenuate which of the two it finds there.
            commonFactor_ = false;
        } else if (name == "commonBeamAttenuationFactor") {
            double factor = 0;
            if (Number(text, factor, name)) {
                factors_.assign(1, factor);
                hasFactors_ = true;
                commonFactor_ = true;
            }
        } else if (name == "countingTimes") {
            times_.clear();
            ListOf(text, times_, name);
            hasTimes_ = true;
        } else if (name == "commonCountingTime") {
            double time = 0;
            // A time of 0 or less is read without complaint but leaves countingTime unset, so
            // countingTimes can still supply it in Finish.
            if (Number(text, time, "commonCountingTime") && time > 0) {
                scan_.countingTime = time;
            }
        }
    }

    // What the chosen scan lacks, or "" once its points stand in `scan`.
    std::string Finish() {
        scan_.blockCount = scans_;
        if (scans_ == 0) {
            return "the file holds no scan";
        }
        // Not a failure here: the scan comes back without points, and blockCount says how many
        // scans there are.
        if (block_ > scans_) {
            return "";
        }
        // A scan that names no axis is let through; its positions must then show that it has 2θ.
        if (!scan_.scanAxis.empty() && std::find(kTwoThetaAxes.begin(), kTwoThetaAxes.end(),
                                                 scan_.scanAxis) == kTwoThetaAxes.end()) {
            return "scan " + std::to_string(block_) + " is along " + scan_.scanAxis +
                   ", not 2θ; only 2θ scans are read";
        }
        if (!hasCounts_) {
            return CannotReadAs(kDescription, "the scan has no intensities or counts");
        }
        const std::size_t n = scan_.y.size();
        // Done before the positions are looked at. It changes the counts in place, so Finish must
        // run only once, or the factors would be applied twice.
        if (const std::string attenuation = Attenuate(); !attenuation.empty()) {
            return CannotReadAs(kDescription, attenuation);
        }
        // The times of the points are looked at only when no common time was found, and then there
        // must be one for each count.
        if (hasTimes_ && !scan_.countingTime) {
            if (times_.size() != n) {
                return CannotReadAs(kDescription,
                                    "countingTimes holds " + std::to_string(times_.size()) +
                                        " times for " + std::to_string(n) + " counts");
            }
            // One time for every point is the scan's counting time; times that
            // differ from point to point are none the fit could scale by.
            if (n > 0 && times_[0] > 0 &&
                std::all_of(times_.begin(), times_.end(),
                            [&](double time) { return time == times_[0]; })) {
                scan_.countingTime = times_[0];
            }
        }
        // A written list takes precedence over start and end, since its steps need not be even.
        if (hasList_) {
            if (scan_.x.size() != n) {
                return CannotReadAs(kDescription,
                                    "the scan lists " + std::to_string(scan_.x.size()) +
                                        " positions of 2θ for " + std::to_string(n) + " counts");
            }
            return "";
        }
        if (!start_ || !end_) {
            return CannotReadAs(kDescription, "the scan gives no positions of 2θ");
        }
        scan_.x.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Spaces the points evenly with both ends included: from 10 to 20 with 5 counts gives
            // 10, 12.5, 15, 17.5 and 20. A single point stands at the start, as n - 1 would be 0
            // in the division.
            scan_.x[i] = n < 2 ? *start_
                               : *start_ + (*end_ - *start_) * static_cast<double>(i) /
                                               static_cast<double>(n - 1);
        }
        return "";
    }

  private:
    // Raw <counts> (schema 2) are not yet corrected for the beam attenuator:
    // each is multiplied by its factor, the counts the detector would have seen
    // without it. <intensities> are corrected already and stay as written.
    // Returns why the factors cannot be applied, or "".
    std::string Attenuate() {
        // Without factors raw counts stay as they are.
        if (!rawCounts_ || !hasFactors_) {
            return "";
        }
        const std::size_t n = scan_.y.size();
        if (!commonFactor_ && factors_.size() != n) {
            return "beamAttenuationFactors holds " + std::to_string(factors_.size()) +
                   " factors for " + std::to_string(n) + " counts";
        }
        for (std::size_t i = 0; i < n; ++i) {
            // A common factor is the only entry of the list, hence index 0 for every point.
            const double factor = factors_[commonFactor_ ? 0 : i];
            if (!std::isfinite(factor) || !(factor > 0)) {
                return "the attenuation factor " + FormatDecimal(factor, 'g', 9) + " of point " +
                       std::to_string(i + 1) + " is not above 0";
            }
            // A count of 120 with factor 10 becomes 1200. When a later factor is refused, the
            // points before it are already scaled, but the scan is refused with it.
            scan_.y[i] *= factor;
        }
        return "";
    }

    // Writes `out` only on success, so that start_ and end_ stay unset, and Finish can tell that
    // they are missing.
    bool Number(const std::string& text, std::optional<double>& out, std::string_view what) {
        double value = 0;
        if (!Number(text, value, what)) {
            return false;
        }
        out = value;
        return true;
    }

    bool Number(const std::string& text, double& out, std::string_view what) {
        if (!ParseXmlNumber(text, out)) {
            // Stop only records the reason; the parse ends when OnEnd sees it after Close returns.
            // The quoted text is cut to 40 bytes to keep the message short.
            Stop(CannotReadAs(kDescription, std::string(what) + " \"" +
                                                std::string(TrimWhiteSpace(text).substr(0, 40)) +
                                                "\" is not a number"));
            return false;
        }
        return true;
    }

    void ListOf(const std::string& text, std::vector<double>& values, std::string_view what) {
        std::string error;
        // Appends to `values` and refuses a list beyond kMaxKeptPoints, which bounds the memory
        // that one scan can take.
        if (!ParseXmlNumbers(text, kMaxKeptPoints, values, error)) {
            Stop(CannotReadAs(kDescription, std::string(what) + ": " + error));
        }
    }

    // Number of the wanted scan, counted from 1 across all measurements of the document.
    int block_;
    ScanRead& scan_;
    // Scans opened so far; the total once the document has ended.
    int scans_ = 0;
    bool inChosen_ = false;
    bool inTwoTheta_ = false;
    bool hasList_ = false;
    bool hasCounts_ = false;
    bool rawCounts_ = false;  // the values stood in <counts>, not <intensities>
    bool hasFactors_ = false;
    bool hasTimes_ = false;
    std::vector<double> times_;  // countingTimes: s per point
    bool commonFactor_ = false;  // one factor for every point
    std::vector<double> factors_;
    std::optional<double> start_;
    std::optional<double> end_;
    // Values of usedWavelength in the current measurement, under their element names.
    MetaEntries measurementWave_;
    std::string measurementIntended_;  // `intended` of the measurement's usedWavelength
};

}  // namespace

bool RecognisesXrdml(std::string_view bytes, const std::string& /*name*/) {
    // Looks at the first 4096 bytes only. The root is found plain or behind a namespace prefix,
    // and the XML declaration is required as well.
    const std::string_view head = bytes.substr(0, 4096);
    return head.find("<?xml") != std::string_view::npos &&
           (head.find("<xrdMeasurements") != std::string_view::npos ||
            head.find(":xrdMeasurements") != std::string_view::npos);
}

bool ReadXrdmlFrom(const ByteSource& source, int block, ScanRead& scan, std::string& reason) {
    // Declared before the stream, which keeps a reference to it, and so destroyed after it.
    XrdmlScanReader reader(block, scan);
    XmlStream xml(reader, kMaxElementText);
    bool parsing = true;
    // Once the document has failed the rest still streams by, so that a damaged
    // or oversized file is named as such whatever its text holds.
    if (!source(
            [&](std::string_view piece) {
                if (parsing) {
                    parsing = xml.Feed(piece);
                }
            },
            reason)) {
        // A failure of the source comes before any failure of the parse; its reason has been
        // filled in by the source.
        return false;
    }
    std::string error;
    if (!xml.Finish(error)) {
        // Reasons given through Stop have been through CannotReadAs already; the test keeps the
        // description from being put in front twice. Those of expat and of the limits get it here.
        reason = error.starts_with("cannot read it as") ? error : CannotReadAs(kDescription, error);
        return false;
    }
    // An empty reason from the reader means success.
    reason = reader.Finish();
    return reason.empty();
}

bool ReadXrdml(const std::string& bytes, int block, ScanRead& scan, std::string& reason) {
    return ReadXrdmlFrom(
        [&bytes](const std::function<void(std::string_view)>& take, std::string& /*reason*/) {
            // The whole text goes in as one piece; Feed cuts it into chunks itself.
            take(bytes);
            return true;
        },
        block, scan, reason);
}

}  // namespace lemvo
