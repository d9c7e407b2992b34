/*
 * Reads three binary layouts, told apart by their signature, into one ScanRead. The reader for
 * each layout walks the ranges from the front, as a range's place is known only from the lengths
 * of those before it, and hands each one to Counts, which checks its size, counts it and keeps the
 * chosen one. Read then turns that range into points and joins its metadata to the file's. A range
 * that is cut off fails the whole read, even if the chosen one came before it.
 */
#include "pattern/bruker_raw_format.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>

#include "model/number_text.h"
#include "pattern/binary_fields.h"
#include "pattern/pattern.h"

namespace lemvo {

namespace {

constexpr std::string_view kDescription = "Siemens/Bruker RAW";

// The texts of numbers as the older reader kept them: six significant digits.
std::string Short(double value) {
    return FormatDecimal(value, 'g', 6);
}

// Metadata are kept sorted by key, the file's apart from the range's.
using SortedMeta = std::map<std::string, std::string>;

// One range of the file: where its counts start, how many there are, and the
// 2θ of the first and the step.
struct RawRange {
    std::size_t counts = 0;
    // Wide enough for the largest 32-bit count times the 4 bytes of a value, so the size check in
    // Counts cannot overflow.
    std::uint64_t steps = 0;
    double start = 0;
    double step = 0;
    SortedMeta meta;
    MetaEntries exact;  // the range's wavelengths whole
};

// The layouts' fixed places.
constexpr std::size_t kV1RangeHeader = 152;  // after "RAW ", before the counts
constexpr std::size_t kV2FileHeader = 256;
constexpr std::size_t kV2RangeFields = 52;  // the least range header with every field read
constexpr std::size_t kV3FileHeader = 712;
constexpr std::size_t kV3RangeHeader = 304;

// Serves a single read: the walk adds to the members and does not reset them. It holds a view of
// the bytes, which must outlive it.
class RawReader {
  public:
    RawReader(std::string_view bytes, int block) : bytes_(bytes), block_(block) {}

    bool Read(ScanRead& scan, std::string& reason);

  private:
    // Subtracts instead of adding `at` and `size`, so a huge size from a damaged file cannot wrap
    // round and pass. In 1000 bytes, 100 fit from byte 900 and 101 do not.
    bool Has(std::size_t at, std::uint64_t size) const {
        return at <= bytes_.size() && size <= bytes_.size() - at;
    }
    // Checks that `steps` counts fit from `at`; on success the range is kept if
    // it is the chosen one and `next` is where the counts end.
    bool Counts(RawRange range, std::size_t at, std::size_t& next);
    bool ReadV1();
    bool ReadV2();
    bool ReadV3();
    // The first reason stands; a later one does not replace it.
    void Fail(std::string reason) {
        if (reason_.empty()) {
            reason_ = std::move(reason);
        }
    }

    std::string_view bytes_;
    int block_;
    // Ranges passed whole so far. While a range's header is being read it is still one short of
    // that range's number.
    int ranges_ = 0;
    // fileMeta_ holds texts rounded to six digits, fileExact_ the wavelengths and their ratio with
    // more digits.
    SortedMeta fileMeta_;
    MetaEntries fileExact_;
    RawRange chosen_;
    // Stays false when block_ is below 1 or past the last range, and chosen_ then holds nothing of
    // the file.
    bool found_ = false;
    std::string reason_;
};

bool RawReader::Counts(RawRange range, std::size_t at, std::size_t& next) {
    if (!Has(at, range.steps * 4)) {
        Fail("unexpected eof");
        return false;
    }
    ++ranges_;
    // `next` may be the caller's own `at`, as in ReadV2 and ReadV3. This works because the
    // parameter `at` is a copy, still holding the start of the counts when it is stored below.
    // Counts at 408 with 100 steps end at 808.
    next = at + static_cast<std::size_t>(range.steps) * 4;
    if (ranges_ == block_) {
        range.counts = at;
        chosen_ = std::move(range);
        found_ = true;
    }
    return true;
}

bool RawReader::ReadV1() {
    fileMeta_["format version"] = "1";
    // Skips the 4-byte signature, which Read has not checked for this layout.
    std::size_t at = 4;
    for (;;) {
        // Only a later range is tested for the signature, since that of the first has just been
        // skipped.
        if (ranges_ > 0 && Has(at, 4) && bytes_.substr(at, 4) == "RAW ") {
            at += 4;  // a later range may repeat the signature
        }
        // Every field of the header lies within these 152 bytes, the last at 148, so this one
        // check covers all the reads below, which do not check for themselves.
        if (!Has(at, kV1RangeHeader)) {
            Fail("unexpected eof");
            return false;
        }
        RawRange range;
        range.steps = BinaryField<std::uint32_t>(bytes_, at);
        range.step = BinaryField<float>(bytes_, at + 8);
        range.start = BinaryField<float>(bytes_, at + 20);
        // Counts has not yet counted this range, hence the + 1. Metadata are gathered for the
        // chosen range alone, while the others are only measured.
        if (ranges_ + 1 == block_) {
            SortedMeta& meta = range.meta;
            meta["MEASUREMENT_TIME_PER_STEP"] = Short(BinaryField<float>(bytes_, at + 4));
            meta["SCAN_MODE"] = std::to_string(BinaryField<std::uint32_t>(bytes_, at + 12));
            const char* angles[] = {"THETA_START", "KHI_START", "PHI_START"};
            for (std::size_t i = 0; i < 3; ++i) {
                // -1e6 marks a drive that was not set.
                const float angle = BinaryField<float>(bytes_, at + 24 + 4 * i);
                if (angle != -1e6f) {
                    meta[angles[i]] = Short(angle);
                }
            }
            meta["SAMPLE_NAME"] = BinaryTextField(bytes_, at + 36, 32);
            const float alpha1 = BinaryField<float>(bytes_, at + 68);
            const float alpha2 = BinaryField<float>(bytes_, at + 72);
            meta["K_ALPHA1"] = Short(alpha1);
            meta["K_ALPHA2"] = Short(alpha2);
            // Floats hold seven digits: the wavelengths are kept with all of them.
            for (const auto& [key, value] : {std::pair{"K_ALPHA1", alpha1}, {"K_ALPHA2", alpha2}}) {
                // Six digits would turn 1.540598 into 1.5406. A value that is infinite or no
                // number gets no exact entry, though its short text is still kept.
                if (std::isfinite(value)) {
                    range.exact.emplace_back(key, FormatDecimal(value, 'g', 7));
                }
            }
        }
        // There is no count of ranges in this layout: a flag in the last four bytes of each header
        // tells whether another follows. Each turn moves on by at least the header, so the loop
        // ends on any input, by this flag or at the end of the file.
        const bool more = BinaryField<std::uint32_t>(bytes_, at + 148) != 0;
        std::size_t next = 0;
        if (!Counts(std::move(range), at + kV1RangeHeader, next)) {
            return false;
        }
        if (!more) {
            return true;
        }
        at = next;
    }
}

bool RawReader::ReadV2() {
    if (!Has(0, kV2FileHeader)) {
        Fail("unexpected eof");
        return false;
    }
    fileMeta_["format version"] = "2";
    fileMeta_["DATE_TIME_MEASURE"] = BinaryTextField(bytes_, 168, 20);
    fileMeta_["CEMICAL SYMBOL FOR TUBE ANODE"] = BinaryTextField(bytes_, 188, 2);
    const char* keys[] = {"LAMDA1", "LAMDA2", "INTENSITY_RATIO"};
    for (std::size_t i = 0; i < 3; ++i) {
        // These floats start at bytes 190, 194 and 198, which are not multiples of four;
        // BinaryField copies the bytes, so alignment does not matter.
        const float value = BinaryField<float>(bytes_, 190 + 4 * i);
        fileMeta_[keys[i]] = Short(value);
        if (std::isfinite(value)) {
            fileExact_.emplace_back(keys[i], FormatDecimal(value, 'g', 7));
        }
    }
    fileMeta_["TOTAL_SAMPLE_RUNTIME_IN_SEC"] = Short(BinaryField<float>(bytes_, 210));
    // A count of 0 skips the loop and still returns true; Read then reports that the file holds no
    // scan.
    const unsigned count = BinaryField<std::uint16_t>(bytes_, 4);
    std::size_t at = kV2FileHeader;
    for (unsigned r = 0; r < count; ++r) {
        // The header's length has to be read before the header can be checked, so its first bytes
        // are checked alone.
        if (!Has(at, 4)) {
            Fail("unexpected eof");
            return false;
        }
        const std::size_t header = BinaryField<std::uint16_t>(bytes_, at);
        // The length comes from the file. A shorter one would put the counts inside the fields
        // read below and, at the end of the file, let those reads run past it.
        if (header < kV2RangeFields) {
            Fail("range " + std::to_string(r + 1) + "'s header is " + std::to_string(header) +
                 " bytes long, less than the " + std::to_string(kV2RangeFields) + " of its fields");
            return false;
        }
        if (!Has(at, header)) {
            Fail("unexpected eof");
            return false;
        }
        RawRange range;
        range.steps = BinaryField<std::uint16_t>(bytes_, at + 2);
        range.step = BinaryField<float>(bytes_, at + 12);
        range.start = BinaryField<float>(bytes_, at + 16);
        range.meta["SEC_PER_STEP"] = Short(BinaryField<float>(bytes_, at + 8));
        range.meta["TEMP_IN_K"] = std::to_string(BinaryField<std::uint16_t>(bytes_, at + 46));
        // Moves `at` to the next range. For a header of 60 bytes at 256 with 1000 steps, the
        // counts begin at 316 and the next range at 4316.
        if (!Counts(std::move(range), at + header, at)) {
            return false;
        }
    }
    return true;
}

bool RawReader::ReadV3() {
    if (!Has(0, kV3FileHeader)) {
        Fail("unexpected eof");
        return false;
    }
    SortedMeta& meta = fileMeta_;
    meta["format version"] = "3";
    const char* statuses[] = {"done", "active", "aborted", "interrupted"};
    const std::uint32_t status = BinaryField<std::uint32_t>(bytes_, 8);
    // The status counts from 1, so 2 gives "active"; outside 1 to 4 the key is left out, as there
    // is no name to look up.
    if (status >= 1 && status <= 4) {
        meta["file status"] = statuses[status - 1];
    }
    meta["MEASURE_DATE"] = BinaryTextField(bytes_, 16, 10);
    meta["MEASURE_TIME"] = BinaryTextField(bytes_, 26, 10);
    meta["USER"] = BinaryTextField(bytes_, 36, 72);
    meta["SITE"] = BinaryTextField(bytes_, 108, 218);
    meta["SAMPLE_ID"] = BinaryTextField(bytes_, 326, 60);
    meta["COMMENT"] = BinaryTextField(bytes_, 386, 160);
    meta["ANODE_MATERIAL"] = BinaryTextField(bytes_, 608, 4);
    meta["ALPHA_AVERAGE"] = Short(BinaryField<double>(bytes_, 616));
    meta["ALPHA1"] = Short(BinaryField<double>(bytes_, 624));
    meta["ALPHA2"] = Short(BinaryField<double>(bytes_, 632));
    meta["BETA"] = Short(BinaryField<double>(bytes_, 640));
    meta["ALPHA_RATIO"] = Short(BinaryField<double>(bytes_, 648));
    meta["measurement time"] = Short(BinaryField<float>(bytes_, 664));
    // The same three fields as above, now with 17 digits, which are enough to get the same double
    // back from the text.
    for (const auto& [key, at] :
         {std::pair{"ALPHA1", 624}, {"ALPHA2", 632}, {"ALPHA_RATIO", 648}}) {
        const double value = BinaryField<double>(bytes_, static_cast<std::size_t>(at));
        if (std::isfinite(value)) {
            fileExact_.emplace_back(key, FormatDecimal(value, 'g', 17));
        }
    }
    const std::uint32_t count = BinaryField<std::uint32_t>(bytes_, 12);
    std::size_t at = kV3FileHeader;
    for (std::uint32_t r = 0; r < count; ++r) {
        if (!Has(at, kV3RangeHeader)) {
            Fail("unexpected eof");
            return false;
        }
        const std::uint32_t header = BinaryField<std::uint32_t>(bytes_, at);
        // Unlike in version 2 the length must match exactly, since the supplementary header is
        // looked for at a fixed distance from the start.
        if (header != kV3RangeHeader) {
            Fail("range " + std::to_string(r + 1) + "'s header is " + std::to_string(header) +
                 " bytes long, not " + std::to_string(kV3RangeHeader));
            return false;
        }
        RawRange range;
        range.steps = BinaryField<std::uint32_t>(bytes_, at + 4);
        range.start = BinaryField<double>(bytes_, at + 16);
        range.step = BinaryField<double>(bytes_, at + 176);
        // r + 1 is this range's number, as blocks count from 1.
        if (static_cast<int>(r) + 1 == block_) {
            SortedMeta& m = range.meta;
            m["STEPS"] = std::to_string(range.steps);
            m["START_THETA"] = Short(BinaryField<double>(bytes_, at + 8));
            m["START_2THETA"] = Short(range.start);
            m["HIGH_VOLTAGE"] = Short(BinaryField<float>(bytes_, at + 100));
            m["AMPLIFIER_GAIN"] = Short(BinaryField<float>(bytes_, at + 104));
            m["DISCRIMINATOR_1_LOWER_LEVEL"] = Short(BinaryField<float>(bytes_, at + 108));
            m["STEP_SIZE"] = Short(range.step);
            m["TIME_PER_STEP"] = Short(BinaryField<float>(bytes_, at + 192));
            m["ROTATION_SPEED [rpm]"] = Short(BinaryField<float>(bytes_, at + 208));
            m["GENERATOR_VOLTAGE"] = std::to_string(BinaryField<std::uint32_t>(bytes_, at + 224));
            m["GENERATOR_CURRENT"] = std::to_string(BinaryField<std::uint32_t>(bytes_, at + 228));
            m["USED_LAMBDA"] = Short(BinaryField<double>(bytes_, at + 240));
        }
        // A supplementary header of its own length follows the range header.
        const std::uint32_t extra = BinaryField<std::uint32_t>(bytes_, at + 256);
        // Checked apart from the counts, so that the place where they begin is known to lie within
        // the file before it is worked out. A range at 712 with 40 extra bytes has its counts at
        // 712 + 304 + 40 = 1056.
        if (!Has(at + kV3RangeHeader, extra)) {
            Fail("unexpected eof");
            return false;
        }
        if (!Counts(std::move(range), at + kV3RangeHeader + extra, at)) {
            return false;
        }
    }
    return true;
}

bool RawReader::Read(ScanRead& scan, std::string& reason) {
    // Whatever has neither of the two signatures goes to ReadV1, so callers should ask
    // RecognisesBrukerRaw first, which lets in only "RAW " besides them.
    const bool read = bytes_.starts_with("RAW1.01") ? ReadV3()
                      : bytes_.starts_with("RAW2")  ? ReadV2()
                                                    : ReadV1();
    if (!read) {
        reason = CannotReadAs(kDescription, reason_);
        return false;
    }
    if (ranges_ < 1) {
        reason = "the file holds no scan";
        return false;
    }
    scan.blockCount = ranges_;
    // The block is not in the file. This still succeeds, with blockCount and the file's exact
    // wavelengths but no points, so callers have to compare the block with blockCount.
    if (!found_) {
        scan.meta.insert(scan.meta.end(), fileExact_.begin(), fileExact_.end());
        return true;
    }
    const std::uint64_t count = chosen_.steps;
    if (count == 0) {
        reason = "the scan has no points";
        return false;
    }
    if (count < kMinPatternPoints) {
        reason = std::to_string(count) + (count == 1 ? " point" : " points") +
                 "; a pattern needs at least " + std::to_string(kMinPatternPoints);
        return false;
    }
    // Tested before the vectors are sized, so a range over the limit costs no memory for its
    // points.
    if (count > kMaxKeptPoints) {
        reason = CannotReadAs(kDescription, "the range holds " + std::to_string(count) +
                                                " points, more than the " +
                                                std::to_string(kMaxKeptPoints) + " a pattern may");
        return false;
    }
    scan.x.resize(static_cast<std::size_t>(count));
    scan.y.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        // Asked once every kCancelCheckEvery points, and not before the first. When cancelled, x
        // and y already have their full length but are only partly filled, so they must not be
        // used after a false result.
        if (i % kCancelCheckEvery == 0 && i > 0 && StopAsked(scan)) {
            reason = kReadCancelled;
            return false;
        }
        // Each place is worked out from the start, not from the point before, so rounding does not
        // pile up: start 5 and step 0.02 put the point at index 100 at 7.
        scan.x[i] = chosen_.start + static_cast<double>(i) * chosen_.step;
        scan.y[i] = BinaryField<float>(bytes_, chosen_.counts + 4 * i);
    }
    // Rounded texts go in first and exact ones after them. The same key can therefore appear
    // twice, as ALPHA1 does for version 3, and code that searches by key has to reckon with both.
    scan.meta.insert(scan.meta.end(), fileMeta_.begin(), fileMeta_.end());
    scan.meta.insert(scan.meta.end(), chosen_.meta.begin(), chosen_.meta.end());
    scan.meta.insert(scan.meta.end(), fileExact_.begin(), fileExact_.end());
    scan.meta.insert(scan.meta.end(), chosen_.exact.begin(), chosen_.exact.end());
    return true;
}

}  // namespace

bool RecognisesBrukerRaw(std::string_view bytes, const std::string& /*name*/) {
    return bytes.starts_with("RAW1.01") || bytes.starts_with("RAW2") || bytes.starts_with("RAW ");
}

bool ReadBrukerRaw(const std::string& bytes, int block, ScanRead& scan, std::string& reason) {
    return RawReader(bytes, block).Read(scan, reason);
}

}  // namespace lemvo
