#include "pattern/bruker_raw4_format.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "model/number_text.h"
#include "pattern/binary_fields.h"

namespace lemvo {

namespace {

constexpr std::string_view kDescription = "Bruker RAW version 4";

// The places of the published description, from the start of the file, a
// record or a range header.
constexpr std::size_t kFileHeader = 61;  // the records begin after it
constexpr std::size_t kRecordHead = 8;   // u32 kind, u32 length of the whole record

constexpr std::uint32_t kTextKind = 10;
constexpr std::size_t kTextName = 12;  // 24 bytes
constexpr std::size_t kTextNameWidth = 24;
constexpr std::size_t kTextValue = 36;  // to the record's end

constexpr std::uint32_t kInstrumentKind = 30;
constexpr std::size_t kAlpha1 = 0x50;  // float64, Å
constexpr std::size_t kAlpha2 = 0x58;
constexpr std::size_t kRatio = 0x68;  // Kα2 / Kα1
constexpr std::size_t kInstrumentFields = kRatio + 8;

// A range's header is 160 bytes long and begins with 0 or 160.
constexpr std::size_t kRangeHeader = 160;
constexpr std::size_t kScanType = 32;  // text, to its first NUL
constexpr std::size_t kStart = 72;     // float64, °
constexpr std::size_t kStep = 80;      // float64, °
constexpr std::size_t kPoints = 88;    // u32
constexpr std::size_t kRecordSize = 136;
constexpr std::size_t kDriveBytes = 140;  // the drive records that follow the header

constexpr std::uint32_t kDriveKind = 50;
constexpr std::size_t kDriveFlag = 8;  // u32: set for a drive the range moves
constexpr std::size_t kDriveName = 12;
constexpr std::size_t kDrivePosition = 56;  // float64, where the drive starts
constexpr std::size_t kDriveFields = kDrivePosition + 8;

// A name compared without case, blanks, hyphens or underscores.
std::string Folded(std::string_view name) {
    std::string folded;
    for (const char c : name) {
        if (c != ' ' && c != '-' && c != '_') {
            folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    return folded;
}

bool IsTwoThetaDrive(std::string_view name) {
    const std::string folded = Folded(name);
    return folded == "2theta" || folded == "twotheta" || folded == "2\xce\xb8";
}

// Coupled scans (locked or not) and detector scans move 2θ.
bool IsTwoThetaScan(std::string_view type) {
    const std::string folded = Folded(type);
    return folded.find("coupled") != std::string::npos || folded == "detectorscan";
}

struct Drive {
    bool moved = false;
    std::string name;
    double position = 0;
};

struct Range {
    std::string type;
    double start = 0;
    double step = 0;
    std::uint32_t points = 0;
    std::uint32_t recordSize = 0;
    std::size_t records = 0;  // where the point records begin
    std::vector<Drive> drives;
};

std::string At(std::size_t at) {
    return "byte " + std::to_string(at);
}

class Raw4Reader {
  public:
    Raw4Reader(std::string_view bytes, int block) : bytes_(bytes), block_(block) {}

    bool Read(ScanRead& scan, std::string& reason);

  private:
    bool Has(std::size_t at, std::uint64_t size) const {
        return at <= bytes_.size() && size <= bytes_.size() - at;
    }
    bool Walk();
    bool ReadText(std::size_t at, std::size_t length);
    bool ReadInstrument(std::size_t at, std::size_t length);
    bool ReadRange(std::size_t at, std::size_t& next);
    bool ReadDrives(std::size_t at, std::size_t size, Range& range);
    std::string Axis(const Range& range) const;

    std::string_view bytes_;
    int block_;
    int ranges_ = 0;
    Range chosen_;
    MetaEntries radiation_;
    std::string sample_;
    std::string creator_;
    std::string creatorVersion_;
    std::string reason_;
    bool endsWithRange_ = false;  // the last record read was a range
};

bool Raw4Reader::ReadText(std::size_t at, std::size_t length) {
    const std::string name = BinaryTextField(bytes_, at + kTextName, kTextNameWidth);
    std::string value = BinaryTextField(bytes_, at + kTextValue, length - kTextValue);
    while (!value.empty() && value.back() == ' ') {
        value.pop_back();
    }
    if (name == "SAMPLEID") {
        sample_ = value;
    } else if (name == "CREATOR") {
        creator_ = value;
    } else if (name == "CREATOR_VERSION") {
        creatorVersion_ = value;
    }
    return true;
}

bool Raw4Reader::ReadInstrument(std::size_t at, std::size_t /*length*/) {
    radiation_.clear();
    for (const auto& [key, place] :
         {std::pair{"ALPHA1", kAlpha1}, {"ALPHA2", kAlpha2}, {"ALPHA_RATIO", kRatio}}) {
        const double value = BinaryField<double>(bytes_, at + place);
        // A value that is no number is left to the radiation check to name.
        radiation_.emplace_back(key, std::isfinite(value) ? FormatDecimal(value, 'g', 17)
                                                          : std::string("not a number"));
    }
    return true;
}

bool Raw4Reader::ReadDrives(std::size_t at, std::size_t size, Range& range) {
    const std::string which = "range " + std::to_string(ranges_ + 1) + "'s drive records";
    const std::size_t end = at + size;
    while (at < end) {
        if (end - at < kRecordHead) {
            reason_ =
                which + " do not fill the " + std::to_string(size) + " bytes its header gives them";
            return false;
        }
        const std::uint32_t kind = BinaryField<std::uint32_t>(bytes_, at);
        const std::uint32_t length = BinaryField<std::uint32_t>(bytes_, at + 4);
        if (kind != kDriveKind) {
            reason_ = which + " hold a record of kind " + std::to_string(kind) + " at " + At(at) +
                      ", not a drive's (" + std::to_string(kDriveKind) + ")";
            return false;
        }
        if (length < kDriveFields || length > end - at) {
            reason_ = which + " do not fill the " + std::to_string(size) +
                      " bytes its header gives them (a drive record of " + std::to_string(length) +
                      " bytes at " + At(at) + ")";
            return false;
        }
        Drive drive;
        drive.moved = BinaryField<std::uint32_t>(bytes_, at + kDriveFlag) != 0;
        drive.name = BinaryTextField(bytes_, at + kDriveName, kDrivePosition - kDriveName);
        drive.position = BinaryField<double>(bytes_, at + kDrivePosition);
        range.drives.push_back(std::move(drive));
        at += length;
    }
    return true;
}

bool Raw4Reader::ReadRange(std::size_t at, std::size_t& next) {
    const std::string which = "range " + std::to_string(ranges_ + 1);
    if (!Has(at, kRangeHeader)) {
        reason_ = which + "'s header at " + At(at) + " is cut off by the end of the file";
        return false;
    }
    Range range;
    range.type = BinaryTextField(bytes_, at + kScanType, kStart - kScanType);
    range.start = BinaryField<double>(bytes_, at + kStart);
    range.step = BinaryField<double>(bytes_, at + kStep);
    range.points = BinaryField<std::uint32_t>(bytes_, at + kPoints);
    range.recordSize = BinaryField<std::uint32_t>(bytes_, at + kRecordSize);
    const std::uint32_t driveBytes = BinaryField<std::uint32_t>(bytes_, at + kDriveBytes);
    // Of a point's record only these sizes are described: its intensity as a
    // float32, alone or followed by a second value of unpublished meaning.
    if (range.recordSize != 4 && range.recordSize != 8) {
        reason_ = which + "'s points are records of " + std::to_string(range.recordSize) +
                  " bytes; only records of 4 or 8 bytes are read";
        return false;
    }
    if (!Has(at + kRangeHeader, driveBytes)) {
        reason_ = which + "'s drive records run past the end of the file";
        return false;
    }
    if (!ReadDrives(at + kRangeHeader, driveBytes, range)) {
        return false;
    }
    range.records = at + kRangeHeader + driveBytes;
    const std::uint64_t size = std::uint64_t{range.points} * range.recordSize;
    if (!Has(range.records, size)) {
        reason_ =
            which + "'s " + std::to_string(range.points) + " points run past the end of the file";
        return false;
    }
    next = range.records + static_cast<std::size_t>(size);
    ++ranges_;
    if (ranges_ == block_) {
        chosen_ = std::move(range);
    }
    return true;
}

bool Raw4Reader::Walk() {
    if (!Has(0, kFileHeader)) {
        reason_ = "the file ends inside its " + std::to_string(kFileHeader) + "-byte header";
        return false;
    }
    std::size_t at = kFileHeader;
    while (at < bytes_.size()) {
        if (!Has(at, kRecordHead)) {
            reason_ = "the record at " + At(at) + " is cut off by the end of the file";
            return false;
        }
        const std::uint32_t kind = BinaryField<std::uint32_t>(bytes_, at);
        if (kind == 0 || kind == kRangeHeader) {
            if (!ReadRange(at, at)) {
                return false;
            }
            endsWithRange_ = true;
            continue;
        }
        endsWithRange_ = false;
        const std::uint32_t length = BinaryField<std::uint32_t>(bytes_, at + 4);
        std::size_t least = 0;
        if (kind == kTextKind) {
            least = kTextValue;
        } else if (kind == kInstrumentKind) {
            least = kInstrumentFields;
        } else {
            // A record whose layout is not published might be a range of
            // another kind: passing over it could hand on the wrong scan.
            reason_ = "the record at " + At(at) + " is of kind " + std::to_string(kind) +
                      ", whose layout is not published";
            return false;
        }
        if (length < least) {
            reason_ = "the record at " + At(at) + " (kind " + std::to_string(kind) + ") is " +
                      std::to_string(length) + " bytes long, less than its " +
                      std::to_string(least);
            return false;
        }
        if (!Has(at, length)) {
            reason_ = "the record at " + At(at) + " (kind " + std::to_string(kind) +
                      ") runs past the end of the file";
            return false;
        }
        if (kind == kTextKind) {
            ReadText(at, length);
        } else {
            ReadInstrument(at, length);
        }
        at += length;
    }
    return true;
}

// "" where the range's axis is 2θ, else why not. The drive the range moves
// from its start names the axis; without one the scan's type does.
std::string Raw4Reader::Axis(const Range& range) const {
    for (const Drive& drive : range.drives) {
        if (drive.moved && drive.position == range.start) {
            if (IsTwoThetaDrive(drive.name)) {
                return "";
            }
            return "the range scans the drive \"" + drive.name + "\", not 2θ";
        }
    }
    if (IsTwoThetaScan(range.type)) {
        return "";
    }
    return "the range is a \"" + range.type + "\" scan, not one of 2θ";
}

bool Raw4Reader::Read(ScanRead& scan, std::string& reason) {
    // Only the records of "RAW4.00" are described; another minor version may
    // have changed them.
    if (!bytes_.starts_with("RAW4.00")) {
        std::string signature;
        for (const char c : bytes_.substr(0, 7)) {
            signature += c > ' ' && c < 127 ? c : '?';
        }
        reason = CannotReadAs(kDescription, "the signature " + signature +
                                                " is not RAW4.00, the version whose records "
                                                "are published");
        return false;
    }
    if (!Walk()) {
        reason = CannotReadAs(kDescription, reason_);
        return false;
    }
    if (ranges_ < 1) {
        reason = CannotReadAs(kDescription, "the file holds no range");
        return false;
    }
    scan.blockCount = ranges_;
    scan.meta = radiation_;
    // The file header counts no ranges and no record closes the file: one cut
    // right after a range reads as the ranges before the cut. Said, not
    // refused, as a whole file ends the same way.
    if (endsWithRange_) {
        scan.blocksNote = "the file may end early: " + std::to_string(ranges_) +
                          (ranges_ == 1 ? " range read" : " ranges read");
    }
    if (ranges_ < block_) {
        return true;
    }
    const Range& range = chosen_;
    if (const std::string axis = Axis(range); !axis.empty()) {
        reason = CannotReadAs(kDescription, axis);
        return false;
    }
    if (!std::isfinite(range.start) || !std::isfinite(range.step) || !(range.step > 0)) {
        reason =
            CannotReadAs(kDescription, "the range's start " + FormatDecimal(range.start, 'g', 9) +
                                           "° and step " + FormatDecimal(range.step, 'g', 9) +
                                           "° are no stepped scan");
        return false;
    }
    if (range.points > kMaxKeptPoints) {
        reason = CannotReadAs(kDescription, "the range holds " + std::to_string(range.points) +
                                                " points, more than the " +
                                                std::to_string(kMaxKeptPoints) + " a pattern may");
        return false;
    }
    scan.x.resize(range.points);
    scan.y.resize(range.points);
    for (std::size_t i = 0; i < range.points; ++i) {
        if (i % kCancelCheckEvery == 0 && i > 0 && StopAsked(scan)) {
            reason = kReadCancelled;
            return false;
        }
        scan.x[i] = range.start + static_cast<double>(i) * range.step;
        scan.y[i] = BinaryField<float>(bytes_, range.records + i * range.recordSize);
    }
    scan.scanAxis = range.type;
    scan.sample = sample_;
    scan.instrument = creator_;
    if (!creatorVersion_.empty()) {
        scan.instrument += (scan.instrument.empty() ? "" : " ") + creatorVersion_;
    }
    return true;
}

}  // namespace

bool RecognisesBrukerRaw4(std::string_view bytes, const std::string& /*name*/) {
    return bytes.starts_with("RAW4");
}

bool ReadBrukerRaw4(const std::string& bytes, int block, ScanRead& scan, std::string& reason) {
    return Raw4Reader(bytes, block).Read(scan, reason);
}

}  // namespace lemvo
