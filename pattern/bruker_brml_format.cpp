/*
 * Recognises a zip archive of XML scans and reads one chosen scan into a ScanRead. ReadBrukerBrml
 * sorts the RawData members by number, picks one by its place and feeds it, while it is being
 * unpacked, through XmlStream to RawDataReader. That reader learns from the data views which
 * columns to take, so the views have to come before the rows. Its Finish then checks the axis and
 * works out the 2θ values where no column gives them. NameFromContainer runs last and can add
 * names but not fail the read.
 */
#include "pattern/bruker_brml_format.h"

#include <algorithm>
#include <cstdlib>

#include "model/trim_blanks.h"
#include "pattern/xml_stream.h"
#include "pattern/zip_archive.h"

namespace lemvo {

namespace {

constexpr std::string_view kDescription = "Bruker BRML";

// "Experiment0/RawData12.xml" → 12.
std::optional<int> RawDataNumber(std::string_view name) {
    constexpr std::string_view kPrefix = "Experiment0/RawData";
    if (!name.starts_with(kPrefix) || !name.ends_with(".xml")) {
        return std::nullopt;
    }
    // The 4 is the length of ".xml": "Experiment0/RawData12.xml" has 25 characters, so 25 - 19 - 4
    // leaves two digits. The prefix and the ending cannot overlap, so the subtraction does not
    // wrap below zero.
    const std::string_view digits = name.substr(kPrefix.size(), name.size() - kPrefix.size() - 4);
    // Six digits at most keep the number within an int for atoi. "Experiment0/RawData.xml" leaves
    // no digits and is refused as well.
    if (digits.empty() || digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::atoi(std::string(digits).c_str());
}

bool IsTwoThetaName(std::string_view name) {
    return name == "TwoTheta" || name == "2Theta" || name == "TwoThetaTheta";
}

// One RawData document streamed: the columns its data views name, the scan's
// axes, the tube's wavelengths and the rows, parsed as they pass.
class RawDataReader : public XmlReader {
  public:
    explicit RawDataReader(ScanRead& scan) : scan_(scan) {}

    // Notes what an element's attributes say, and returns true for those whose text Close goes on
    // to use: rows, names, times, the Start and Increment of a 2θ axis, and wavelengths without a
    // Value attribute.
    bool Open(const std::vector<std::string>& path, const char** attributes) override {
        const std::string& name = path.back();
        if (name == "RawDataView") {
            const char* start = XmlAttribute(attributes, "Start");
            // A view without a Start gets -1, which makes NameView pass over it and its children,
            // as no column is known for them.
            viewStart_ = start != nullptr ? std::atoi(start) : -1;
            NameView(XmlAttribute(attributes, "LogicName"));
            return false;
        }
        // The name may stand on a direct child of the view instead. viewStart_ still holds the
        // parent's column, so the child is recorded under that one.
        if (viewStart_ >= 0 && path.size() >= 2 && path[path.size() - 2] == "RawDataView") {
            NameView(XmlAttribute(attributes, "LogicName"));
            return false;
        }
        if (name == "ScanAxisInfo") {
            const char* id = XmlAttribute(attributes, "AxisId");
            const std::string axis = id != nullptr ? id : "";
            inTwoThetaAxis_ = IsTwoThetaName(axis);
            // The first axis with an id is kept for the refusal message in Finish, while
            // hasTwoThetaAxis_ stays set once any axis is 2θ, whatever the order of the axes.
            if (firstAxis_.empty()) {
                firstAxis_ = axis;
            }
            hasTwoThetaAxis_ = hasTwoThetaAxis_ || inTwoThetaAxis_;
            return false;
        }
        if (name == "WaveLengthAlpha1" || name == "WaveLengthAlpha2" || name == "WaveLengthRatio") {
            const char* value = XmlAttribute(attributes, "Value");
            // A wavelength given as an attribute is stored here; otherwise its text is asked for
            // and Close stores it under the same key.
            if (value != nullptr) {
                scan_.meta.emplace_back(name, value);
                return false;
            }
            return true;
        }
        // Other axes have a Start and an Increment too. Without the flag their values would
        // overwrite those of 2θ.
        if (inTwoThetaAxis_ && (name == "Start" || name == "Increment")) {
            return true;
        }
        return name == "Datum" || name == "TimePerStep" || name == "SampleName" ||
               name == "InstrumentName";
    }

    void Close(const std::vector<std::string>& path, std::string& text) override {
        const std::string& name = path.back();
        if (name == "RawDataView") {
            // Back to -1, so that a LogicName met outside a view cannot name a column.
            viewStart_ = -1;
        } else if (name == "ScanAxisInfo") {
            inTwoThetaAxis_ = false;
        } else if (name == "WaveLengthAlpha1" || name == "WaveLengthAlpha2" ||
                   name == "WaveLengthRatio") {
            if (!text.empty()) {
                scan_.meta.emplace_back(name, text);
            }
        } else if (inTwoThetaAxis_ && name == "Start") {
            double value = 0;
            // Text that is no number leaves axisStart_ unset, and Finish can then tell a missing
            // start from a start of 0.
            if (ParseXmlNumber(text, value)) {
                axisStart_ = value;
            }
        } else if (inTwoThetaAxis_ && name == "Increment") {
            double value = 0;
            if (ParseXmlNumber(text, value)) {
                axisStep_ = value;
            }
        } else if (name == "TimePerStep") {
            double value = 0;
            if (ParseXmlNumber(text, value) && value > 0) {
                scan_.countingTime = value;
            }
        } else if (name == "SampleName" && scan_.sample.empty()) {
            // The first name that is not blank wins; while sample is still empty, a later element
            // or the container can fill it.
            scan_.sample = TrimWhiteSpace(text);
        } else if (name == "InstrumentName" && scan_.instrument.empty()) {
            scan_.instrument = TrimWhiteSpace(text);
        } else if (name == "Datum") {
            Row(text);
        }
    }

    // What the scan lacks, or "" once its points stand in `scan`.
    std::string Finish() {
        // To be called once the whole document has been parsed, as the number of rows decides how
        // many 2θ values are worked out.
        scan_.scanAxis = hasTwoThetaAxis_ ? "TwoTheta" : firstAxis_;
        // An axis other than 2θ is refused before the columns are looked at, so the reason names
        // the real obstacle. A document that names no axis at all goes on.
        if (!firstAxis_.empty() && !hasTwoThetaAxis_) {
            return "the scan is along " + firstAxis_ + ", not 2θ; only 2θ scans are read";
        }
        if (countsColumn_ < 0) {
            return CannotReadAs(kDescription, "no data view names a column of counts");
        }
        if (twoThetaColumn_ < 0) {
            if (!axisStart_ || !axisStep_) {
                return CannotReadAs(kDescription, "no data view or scan axis gives 2θ");
            }
            // The rows held counts alone, so 2θ follows from the axis: with a start of 10 and a
            // step of 0.02, the point at index 3 lies at 10.06. Multiplying by the index keeps
            // rounding errors from adding up along the scan.
            scan_.x.resize(scan_.y.size());
            for (std::size_t i = 0; i < scan_.x.size(); ++i) {
                scan_.x[i] = *axisStart_ + *axisStep_ * static_cast<double>(i);
            }
        }
        return "";
    }

  private:
    // Records the open view's column when the name is one of 2θ or of counts. The first view of
    // each sort wins, so a second counter does not replace the first.
    void NameView(const char* logicName) {
        if (logicName == nullptr || viewStart_ < 0) {
            return;
        }
        const std::string_view name(logicName);
        if (IsTwoThetaName(name) && twoThetaColumn_ < 0) {
            twoThetaColumn_ = viewStart_;
        } else if ((name.starts_with("Counter") || name == "Intensity" || name == "Counts") &&
                   countsColumn_ < 0) {
            countsColumn_ = viewStart_;
        }
    }

    // Splits one row at its commas and parses just the two wanted columns. With 2θ in column 2 and
    // counts in column 3, "1,1,20.01,153" gives 20.01 and 153; the other fields may hold anything.
    void Row(const std::string& text) {
        // Without a counts column the row cannot be understood, so the first such row ends the
        // read instead of being skipped.
        if (countsColumn_ < 0) {
            Stop(CannotReadAs(kDescription, "no data view names a column of counts"));
            return;
        }
        ++rows_;
        double twoTheta = 0;
        double counts = 0;
        // Where no view names a 2θ column there is nothing to find in the row, and the value
        // counts as present from the start.
        bool hasTwoTheta = twoThetaColumn_ < 0;
        bool hasCounts = false;
        int column = 0;
        std::size_t at = 0;
        // The test is <= so that an empty last field still counts as a column: "5,7," has three.
        // The last field sets `at` to one past the size, which ends the loop.
        while (at <= text.size()) {
            std::size_t end = text.find(',', at);
            if (end == std::string::npos) {
                end = text.size();
            }
            if (column == twoThetaColumn_ || column == countsColumn_) {
                double value = 0;
                if (!ParseXmlNumber(std::string_view(text).substr(at, end - at), value)) {
                    Stop(CannotReadAs(kDescription, "row " + std::to_string(rows_) + ": column " +
                                                        std::to_string(column + 1) +
                                                        " is not a number"));
                    return;
                }
                if (column == twoThetaColumn_) {
                    twoTheta = value;
                    hasTwoTheta = true;
                }
                if (column == countsColumn_) {
                    counts = value;
                    hasCounts = true;
                }
            }
            ++column;
            at = end + 1;
        }
        // The row ended before a wanted column: "1,1" with counts in column 3 is reported as
        // having only 2 columns.
        if (!hasTwoTheta || !hasCounts) {
            Stop(CannotReadAs(kDescription, "row " + std::to_string(rows_) + " has only " +
                                                std::to_string(column) + " columns"));
            return;
        }
        // Tested before the point is added, so the scan never grows past kMaxKeptPoints however
        // long the document is.
        if (scan_.y.size() >= kMaxKeptPoints) {
            Stop(CannotReadAs(kDescription,
                              "more than " + std::to_string(kMaxKeptPoints) + " points"));
            return;
        }
        // x grows with y only when the rows carry 2θ; otherwise it stays empty until Finish fills
        // it.
        if (twoThetaColumn_ >= 0) {
            scan_.x.push_back(twoTheta);
        }
        scan_.y.push_back(counts);
    }

    ScanRead& scan_;
    // Column of the view now open, counted from 0, or -1 outside a view.
    int viewStart_ = -1;
    int twoThetaColumn_ = -1;
    int countsColumn_ = -1;
    bool inTwoThetaAxis_ = false;
    bool hasTwoThetaAxis_ = false;
    std::string firstAxis_;
    std::optional<double> axisStart_;
    std::optional<double> axisStep_;
    std::size_t rows_ = 0;
};

// The names in Experiment0/DataContainer.xml: the sample's of its
// MeasurementInfo and the instrument's of its InstrumentDescription, each an
// attribute or a child element (SampleName, DeviceTypeDesc).
class ContainerReader : public XmlReader {
  public:
    // An element's attribute is taken when it opens, before the text of its children, so the
    // attribute wins where both are given.
    bool Open(const std::vector<std::string>& path, const char** attributes) override {
        const std::string& name = path.back();
        if (name == "MeasurementInfo") {
            Take(XmlAttribute(attributes, "SampleName"), sample);
        } else if (name == "InstrumentDescription") {
            Take(XmlAttribute(attributes, "DeviceTypeDesc"), instrument);
        }
        return Named(path, "MeasurementInfo", "SampleName") ||
               Named(path, "InstrumentDescription", "DeviceTypeDesc");
    }

    void Close(const std::vector<std::string>& path, std::string& text) override {
        if (Named(path, "MeasurementInfo", "SampleName")) {
            Take(text.c_str(), sample);
        } else if (Named(path, "InstrumentDescription", "DeviceTypeDesc")) {
            Take(text.c_str(), instrument);
        }
    }

    std::string sample;
    std::string instrument;

  private:
    static bool Named(const std::vector<std::string>& path, std::string_view parent,
                      std::string_view name) {
        return path.size() >= 2 && path.back() == name && path[path.size() - 2] == parent;
    }
    // Keeps the first text that is not blank; null, from an absent attribute, changes nothing.
    static void Take(const char* text, std::string& into) {
        if (text != nullptr && into.empty()) {
            into = std::string(TrimWhiteSpace(text));
        }
    }
};

// Fills in the sample and instrument the RawData left unnamed from the
// archive's DataContainer. The names are no part of the points: a container
// that is missing or cannot be read leaves them out and the scan stands.
void NameFromContainer(const ZipArchive& archive, ScanRead& scan) {
    constexpr std::string_view kContainer = "Experiment0/DataContainer.xml";
    const std::vector<std::string>& names = archive.Names();
    if (!scan.sample.empty() && !scan.instrument.empty()) {
        return;
    }
    if (std::find(names.begin(), names.end(), kContainer) == names.end()) {
        return;
    }
    std::string xml;
    std::string error;
    ContainerReader reader;
    // The error text is dropped on purpose: the points are already in the scan, and a failure here
    // only leaves the names empty.
    if (!archive.Read(kContainer, xml, error) ||
        !ParseXml(xml, reader, std::size_t{1} << 20, error)) {
        return;
    }
    if (scan.sample.empty()) {
        scan.sample = reader.sample;
    }
    if (scan.instrument.empty()) {
        scan.instrument = reader.instrument;
    }
}

}  // namespace

bool RecognisesBrukerBrml(std::string_view bytes, const std::string& /*name*/) {
    // The members' names stand in their local headers too, so a damaged
    // archive whose directory is lost is still told and gets its reason.
    return LooksLikeZip(bytes) && bytes.find("Experiment0/RawData") != std::string_view::npos;
}

bool ReadBrukerBrml(const std::string& bytes, int block, ScanRead& scan, std::string& reason) {
    ZipArchive archive;
    std::string error;
    if (!archive.Open(bytes, error)) {
        reason = CannotReadAs(kDescription, error);
        return false;
    }
    std::vector<std::pair<int, std::string>> raws;
    for (const std::string& name : archive.Names()) {
        if (const std::optional<int> number = RawDataNumber(name)) {
            raws.emplace_back(*number, name);
        }
    }
    // Sorted by number, not by name, so RawData10 comes after RawData2. With members 0, 2 and 10,
    // block 3 is RawData10: the block is a place in this order, not the number in the name.
    std::sort(raws.begin(), raws.end());
    scan.blockCount = static_cast<int>(raws.size());
    if (raws.empty()) {
        reason = CannotReadAs(kDescription, "the archive holds no Experiment0/RawData0.xml");
        return false;
    }
    // A block past the last is no error: the result is true with blockCount set and no points, so
    // callers have to compare the two.
    if (block > scan.blockCount) {
        return true;
    }
    // Blocks count from 1, so the caller must pass at least 1 for this index to be valid.
    const std::string& member = raws[static_cast<std::size_t>(block - 1)].second;
    scan.yUnit = "counts";
    RawDataReader reader(scan);
    // The document is parsed as it is unpacked, never held: a million rows
    // would otherwise take some 50 MB beside the points.
    XmlStream xml(reader, std::size_t{1} << 20);
    bool parsing = true;
    if (!archive.Stream(
            member,
            [&](std::string_view piece) {
                // Once Feed has returned false the remaining pieces are ignored; xml.Finish below
                // then reports what stopped the parsing.
                if (parsing) {
                    parsing = xml.Feed(piece);
                }
            },
            error, scan.cancelled)) {
        reason = CannotReadAs(kDescription, error);
        return false;
    }
    if (!xml.Finish(error)) {
        // A reason given through Stop already has the full wording and is passed on as it is;
        // other errors get the member's name and the format put before them.
        reason = error.starts_with("cannot read it as")
                     ? error
                     : CannotReadAs(kDescription, member + ": " + error);
        return false;
    }
    reason = reader.Finish();
    if (!reason.empty()) {
        return false;
    }
    NameFromContainer(archive, scan);
    return true;
}

}  // namespace lemvo
