// Siemens/Bruker RAW versions 1 to 3, read by our own reader: the points,
// blocks and metadata texts of each layout (the texts the older reader gave,
// kept so that stored sessions and reports read the same), several ranges as
// blocks, damaged files ending in one line, and memory that stays flat over
// many damaged reads.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pattern/bruker_raw_format.h"
#include "tests/pattern/pattern_samples.h"

namespace lemvo {
namespace {

using testing::Scan;

// Overwrites sizeof(T) bytes in place, in the machine's own byte order. T sets the width of the
// field, so callers name it or pass a value of that exact type. Nothing is checked or grown: at +
// sizeof(T) must not pass the end of bytes.
template <typename T>
void Put(std::string& bytes, std::size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// Two ranges: the second of 12 points from 3° by 0.5°.
std::string TwoRanges(int version) {
    // The ranges differ in start, step and length, so points taken from the wrong one show. Steps
    // of 0.25 and 0.5 are exact in binary even as floats, which lets the tests compare with ==:
    // the ends are 2 + 15 * 0.25 = 5.75 and 3 + 11 * 0.5 = 8.5.
    const Scan first{2.0, 0.25, 16};
    const Scan second{3.0, 0.5, 12};
    if (version == 1) {
        // Version 1 keeps no count of ranges: each range header says whether another follows. The
        // second file is joined on without its first 4 bytes, which stand once at the head of a
        // file.
        std::string bytes = testing::BrukerRawV1(first);
        Put<std::uint32_t>(bytes, 152, 1);  // another range follows
        return bytes + testing::BrukerRawV1(second).substr(4);
    }
    if (version == 2) {
        // Version 2 counts its ranges in 16 bits at byte 4 of a file header of 256 bytes. That
        // header is dropped from the second file, so its range header comes straight after the
        // first range's counts.
        std::string bytes = testing::BrukerRawV2(first);
        Put<std::uint16_t>(bytes, 4, 2);
        return bytes + testing::BrukerRawV2(second).substr(256);
    }
    // Any version but 1 and 2 ends here. The count of ranges is 32 bits wide at byte 12, and the
    // file header left off the second file is 712 bytes long.
    std::string bytes = testing::BrukerRawV3(first);
    Put<std::uint32_t>(bytes, 12, 2);
    return bytes + testing::BrukerRawV3(second).substr(712);
}

// Gives an empty string when the file cannot be opened, as nothing is then copied from its buffer.
// The caller must check for that, or a missing sample would look like a reader's failure.
std::string RealV2() {
    std::ifstream file(std::string(LEMVO_REAL_PATTERNS) + "/raw_v2_scan.raw", std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

TEST(BrukerRaw, ReadsEachVersionsPointsAndMetadata) {
    const Scan quarter{2.0, 0.25, 16};
    // One read of one block: blocks is the count for the whole file, while points and the first
    // and last values belong to the chosen block.
    struct Case {
        std::string label;
        std::string bytes;
        int block;
        int blocks;
        std::size_t points;
        double firstX;
        double lastX;
        double firstY;
        double lastY;
        MetaEntries meta;  // empty: not checked
    };
    // Some keys stand twice in the expected texts, so they cannot be held as a map with one value
    // for each key. The wavelengths come first in six digits and again at the end with more:
    // 1.5406, then 1.540598. Version 3 writes the later ones in 17 digits, hence
    // 1.5405979999999999. Misspelt keys such as CEMICAL and LAMDA are part of what must stay the
    // same.
    const std::vector<Case> cases = {
        {"v1",
         testing::BrukerRawV1(quarter),
         1,
         1,
         16,
         2.0,
         5.75,
         100,
         145,
         {{"format version", "1"},
          {"K_ALPHA1", "1.5406"},
          {"K_ALPHA2", "1.54443"},
          {"MEASUREMENT_TIME_PER_STEP", "1"},
          {"SAMPLE_NAME", "Lemvo test"},
          {"SCAN_MODE", "0"},
          {"K_ALPHA1", "1.540598"},
          {"K_ALPHA2", "1.544426"}}},
        {"v2",
         testing::BrukerRawV2(quarter),
         1,
         1,
         16,
         2.0,
         5.75,
         100,
         145,
         {{"CEMICAL SYMBOL FOR TUBE ANODE", "Cu"},
          {"DATE_TIME_MEASURE", "01/01/00 12:00:00"},
          {"INTENSITY_RATIO", "0.5"},
          {"LAMDA1", "1.5406"},
          {"LAMDA2", "1.54443"},
          {"TOTAL_SAMPLE_RUNTIME_IN_SEC", "20"},
          {"format version", "2"},
          {"SEC_PER_STEP", "1"},
          {"TEMP_IN_K", "298"},
          {"LAMDA1", "1.540598"},
          {"LAMDA2", "1.544426"},
          {"INTENSITY_RATIO", "0.5"}}},
        {"v3",
         testing::BrukerRawV3(quarter),
         1,
         1,
         16,
         2.0,
         5.75,
         100,
         145,
         {{"ALPHA1", "1.5406"},
          {"ALPHA2", "1.54443"},
          {"ALPHA_AVERAGE", "1.54187"},
          {"ALPHA_RATIO", "0.5"},
          {"ANODE_MATERIAL", "Cu"},
          {"BETA", "1.39225"},
          {"COMMENT", "Lemvo test"},
          {"MEASURE_DATE", "01/01/00"},
          {"MEASURE_TIME", "12:00:00"},
          {"SAMPLE_ID", "sample"},
          {"SITE", "site"},
          {"USER", "user"},
          {"file status", "done"},
          {"format version", "3"},
          {"measurement time", "0"},
          {"AMPLIFIER_GAIN", "0"},
          {"DISCRIMINATOR_1_LOWER_LEVEL", "0"},
          {"GENERATOR_CURRENT", "0"},
          {"GENERATOR_VOLTAGE", "0"},
          {"HIGH_VOLTAGE", "0"},
          {"ROTATION_SPEED [rpm]", "0"},
          {"START_2THETA", "2"},
          {"START_THETA", "1"},
          {"STEPS", "16"},
          {"STEP_SIZE", "0.25"},
          {"TIME_PER_STEP", "0"},
          {"USED_LAMBDA", "0"},
          {"ALPHA1", "1.5405979999999999"},
          {"ALPHA2", "1.5444260000000001"},
          {"ALPHA_RATIO", "0.5"}}},
        // A measured scan: its step of 0.02 is a float, 0.019999999552965164.
        {"real v2",
         RealV2(),
         1,
         1,
         7251,
         5.0,
         149.99999675899744,
         222,
         65,
         {{"CEMICAL SYMBOL FOR TUBE ANODE", "Cu"},
          {"DATE_TIME_MEASURE", "19-12-199721:57     "},
          {"INTENSITY_RATIO", "0.514"},
          {"LAMDA1", "1.5406"},
          {"LAMDA2", "1.5443"},
          {"TOTAL_SAMPLE_RUNTIME_IN_SEC", "-1e+06"},
          {"format version", "2"},
          {"SEC_PER_STEP", "3"},
          {"TEMP_IN_K", "65535"},
          {"LAMDA1", "1.5406"},
          {"LAMDA2", "1.5443"},
          {"INTENSITY_RATIO", "0.514"}}},
        {"v1 range 1 of 2", TwoRanges(1), 1, 2, 16, 2.0, 5.75, 100, 145, {}},
        {"v1 range 2 of 2", TwoRanges(1), 2, 2, 12, 3.0, 8.5, 100, 133, {}},
        {"v2 range 2 of 2", TwoRanges(2), 2, 2, 12, 3.0, 8.5, 100, 133, {}},
        {"v3 range 1 of 2", TwoRanges(3), 1, 2, 16, 2.0, 5.75, 100, 145, {}},
        {"v3 range 2 of 2", TwoRanges(3), 2, 2, 12, 3.0, 8.5, 100, 133, {}},
        // A block past the last: the count, no points, the file's wavelengths.
        {"v3 range 3 of 2",
         TwoRanges(3),
         3,
         2,
         0,
         0,
         0,
         0,
         0,
         {{"ALPHA1", "1.5405979999999999"},
          {"ALPHA2", "1.5444260000000001"},
          {"ALPHA_RATIO", "0.5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Stops at a sample file that could not be read, before the reader is blamed for it.
        ASSERT_FALSE(c.bytes.empty());
        EXPECT_TRUE(RecognisesBrukerRaw(c.bytes, "scan.raw"));
        ScanRead scan;
        std::string reason;
        // A block past the last is no error at this level: the call succeeds, gives the true count
        // of blocks and leaves the points empty.
        ASSERT_TRUE(ReadBrukerRaw(c.bytes, c.block, scan, reason)) << reason;
        EXPECT_EQ(scan.blockCount, c.blocks);
        ASSERT_EQ(scan.x.size(), c.points);
        ASSERT_EQ(scan.y.size(), c.points);
        // front() and back() are undefined on an empty vector, which the case of range 3 of 2 has.
        if (c.points > 0) {
            EXPECT_EQ(scan.x.front(), c.firstX);
            EXPECT_EQ(scan.x.back(), c.lastX);
            EXPECT_EQ(scan.y.front(), c.firstY);
            EXPECT_EQ(scan.y.back(), c.lastY);
        }
        if (!c.meta.empty()) {
            EXPECT_EQ(scan.meta, c.meta);
        }
    }
}

TEST(BrukerRaw, RefusesDamagedFilesInOneLine) {
    const Scan quarter{2.0, 0.25, 16};
    const std::string v3 = testing::BrukerRawV3(quarter);
    // Takes the bytes by value, so each case damages its own copy and v3 stays whole for the next.
    // The value is a uint32_t, so four bytes are written each time.
    const auto with = [](std::string bytes, std::size_t at, std::uint32_t value) {
        Put(bytes, at, value);
        return bytes;
    };
    // The length of a version 2 range header is a 16-bit field right after the 256-byte file
    // header. It is set by Put directly, since the helper above would also overwrite the two bytes
    // behind it.
    std::string shortHeaderV2 = testing::BrukerRawV2(quarter);
    Put<std::uint16_t>(shortHeaderV2, 256, 48);
    const std::string eof = "cannot read it as Siemens/Bruker RAW: unexpected eof";
    struct Case {
        std::string label;
        std::string bytes;
        std::string reason;
    };
    // In version 3 the range header begins at byte 712 with its own length, followed at 716 by the
    // number of points; the length of its supplement is at 712 + 256. The false sizes sit at the
    // top of 32 bits to catch sums that wrap: 304 + 0xfffffff0 is 288 in 32 bits, which would seem
    // to fit the file. A size larger than the file must end as an unexpected eof.
    const std::vector<Case> cases = {
        {"v1 header cut", testing::BrukerRawV1(quarter).substr(0, 100), eof},
        {"v1 counts cut", testing::BrukerRawV1(quarter).substr(0, 200), eof},
        {"v1 more ranges promised", with(testing::BrukerRawV1(quarter), 152, 1), eof},
        {"v2 header cut", testing::BrukerRawV2(quarter).substr(0, 200), eof},
        {"v2 ranges promised", with(testing::BrukerRawV2(quarter), 4, 40000), eof},
        {"v2 range header short", shortHeaderV2,
         "cannot read it as Siemens/Bruker RAW: range 1's header is 48 bytes long, less than "
         "the 52 of its fields"},
        {"v3 header cut", v3.substr(0, 700), eof},
        {"v3 counts cut", v3.substr(0, v3.size() - 10), eof},
        {"v3 points lie", with(v3, 716, 0xffffffffu), eof},
        {"v3 ranges lie", with(v3, 12, 0xffffffffu), eof},
        {"v3 supplement lies", with(v3, 712 + 256, 0xfffffff0u), eof},
        {"v3 range header", with(v3, 712, 300),
         "cannot read it as Siemens/Bruker RAW: range 1's header is 300 bytes long, not 304"},
        {"v3 no ranges", with(v3, 12, 0), "the file holds no scan"},
        {"v3 no points", with(v3, 716, 0), "the scan has no points"},
        {"v3 five points", with(v3, 716, 5), "5 points; a pattern needs at least 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScanRead scan;
        std::string reason;
        EXPECT_FALSE(ReadBrukerRaw(c.bytes, 1, scan, reason));
        // The whole text is compared, so a change of wording in the reader must be made here too.
        // No file name stands before it, as the reader is called directly and is not given one.
        EXPECT_EQ(reason, c.reason);
        // A refused read must not leave the points it had gathered before the fault.
        EXPECT_TRUE(scan.x.empty());
    }
}

// The first two numbers of Linux's statm are the total and the resident size, both in pages, so
// the second is multiplied by the page size. If the file cannot be opened, resident keeps its 0
// and so does the result.
long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with this macro.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature instead. The question is nested in its own #if because a
// preprocessor without __has_feature could not parse the call, even behind a defined() on the same
// line.
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The older reader kept about half a megabyte of every damaged file it read.
TEST(BrukerRaw, DamagedReadsKeepNoMemory) {
    if (kAddressSanitizer) {
        // Freed memory waits in the sanitizer's quarantine; its leak checker
        // covers this build instead.
        GTEST_SKIP() << "resident size is not meaningful under the address sanitizer";
    }
    // A long scan makes each kept buffer large enough to show in the resident size. Cutting only
    // the last 10 bytes leaves the headers and nearly all the counts in place, so the damage lies
    // at the very end.
    std::string cut = testing::BrukerRawV3(Scan{2.0, 0.0116, 50000});
    cut.resize(cut.size() - 10);
    // One read before the first measurement lets the allocator and any first-use setup take their
    // memory, so that this is not counted as growth.
    ScanRead warm;
    std::string reason;
    ASSERT_FALSE(ReadBrukerRaw(cut, 1, warm, reason));
    const long before = ResidentBytes();
    // The scan is made anew in each round, so its own memory is released before the next and only
    // what the reader itself keeps can add up.
    for (int i = 0; i < 1000; ++i) {
        ScanRead scan;
        ASSERT_FALSE(ReadBrukerRaw(cut, 1, scan, reason));
    }
    // 4L << 20 is 4 MiB, about 4 KB for each of the 1000 reads: room for the allocator's noise,
    // while half a megabyte kept per read would come to some 500 MB. A negative difference, when
    // pages went back to the system, passes as well.
    EXPECT_LT(ResidentBytes() - before, 4L << 20);
}

}  // namespace
}  // namespace lemvo
