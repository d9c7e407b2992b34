// Bruker RAW version 4 ("RAW4.00"), read from the published description of its
// records: the variants of that description (one and several ranges, range
// headers beginning 160 or 0, points of 4 and 8 bytes, with and without drive
// records and the instrument record) read with exact points and wavelengths;
// a range along another axis, an undescribed record or size and every cut of a
// file refused with one line, never read as a pattern.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pattern/pattern_reader.h"
#include "tests/pattern/pattern_samples.h"

namespace lemvo {
namespace {

using testing::BrukerRaw4;
using testing::Raw4Range;
using testing::Scan;

template <typename T>
void Put(std::string& bytes, std::size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// Where the first range's header begins in a file of BrukerRaw4.
std::size_t FirstRange(bool instrument = true) {
    return 61 + (36 + 8) + (36 + 4) + 36 + (instrument ? 136 : 0) + (36 + 3) + (36 + 18);
}

TEST(BrukerRaw4, ReadsEachVariantWithExactPointsAndRadiation) {
    const Scan first{2.0, 0.02, 40};
    const Scan second{4.5, 0.05, 30};
    Raw4Range wide{second};
    wide.recordSize = 8;
    wide.kind = 0;
    Raw4Range detector{first, "Detector Scan"};
    detector.drives.clear();
    Raw4Range unlocked{second, "Unlocked Coupled"};
    unlocked.drives = {{"Theta", true, 2.0}, {"2Theta", true, NAN}, {"Phi", false, 0.0}};
    struct Case {
        std::string label;
        std::string bytes;
        int block;
        Scan scan;
        int blocks;
        std::string axis;
        bool fileRadiation;
    };
    const Case cases[] = {
        {"one range", BrukerRaw4({{first}}), 1, first, 1, "Locked Coupled", true},
        {"second of two, 8-byte points, header 0", BrukerRaw4({{first}, wide}), 2, second, 2,
         "Locked Coupled", true},
        {"first of two", BrukerRaw4({{first}, wide}), 1, first, 2, "Locked Coupled", true},
        {"no drive records: the scan type names 2θ", BrukerRaw4({detector}), 1, first, 1,
         "Detector Scan", true},
        {"the drive moved from the start is 2θ", BrukerRaw4({unlocked}), 1, second, 1,
         "Unlocked Coupled", true},
        {"no instrument record", BrukerRaw4({{first}}, false), 1, first, 1, "Locked Coupled",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PatternOptions options;
        options.block = c.block;
        Pattern p;
        std::string error;
        ASSERT_TRUE(ReadPatternData(c.bytes, "scan.raw", options, p, error)) << error;
        EXPECT_EQ(p.format, "bruker_raw4");
        EXPECT_EQ(p.description, "Bruker RAW version 4");
        EXPECT_EQ(p.blockCount, c.blocks);
        EXPECT_EQ(p.block, c.block);
        ASSERT_EQ(p.x.size(), static_cast<std::size_t>(c.scan.count));
        for (int i = 0; i < c.scan.count; ++i) {
            EXPECT_EQ(p.x[static_cast<std::size_t>(i)], c.scan.start + i * c.scan.step) << i;
            EXPECT_EQ(p.y[static_cast<std::size_t>(i)], c.scan.Y(i)) << i;
        }
        EXPECT_EQ(p.scanAxis, c.axis);
        EXPECT_EQ(p.sample, "Illite-smectite EG");
        EXPECT_EQ(p.instrument, "Recorder V2.0");
        EXPECT_EQ(p.yUnit, "counts");
        EXPECT_FALSE(p.countingTime.has_value());
        EXPECT_TRUE(p.note.empty());
        if (c.fileRadiation) {
            EXPECT_EQ(p.radiation.source, WavelengthSource::kFile);
            EXPECT_EQ(p.radiation.alpha1, 1.540598);
            EXPECT_EQ(p.radiation.alpha2, 1.544426);
            EXPECT_EQ(p.radiation.ratio, 0.5);
        } else {
            EXPECT_EQ(p.radiation.source, WavelengthSource::kDefault);
        }
    }
}

TEST(BrukerRaw4, RefusesWhatTheDescriptionDoesNotGiveWithOneLine) {
    const Scan s{2.0, 0.02, 40};
    const std::size_t range = FirstRange();
    Raw4Range rocking{s, "Rocking Curve"};
    rocking.drives = {{"Theta", true, NAN}};
    Raw4Range chi{s, "Chi Scan"};
    chi.drives.clear();
    Raw4Range twelve{s};
    twelve.recordSize = 12;
    const std::string plain = BrukerRaw4({{s}});
    std::string unknown = plain;
    Put<std::uint32_t>(unknown, 61, 20);
    std::string shortText = plain;
    Put<std::uint32_t>(shortText, 65, 30);
    std::string longText = plain;
    Put<std::uint32_t>(longText, 65, static_cast<std::uint32_t>(plain.size()));
    std::string driveBytes = plain;
    Put<std::uint32_t>(driveBytes, range + 140, 150);
    std::string driveKind = plain;
    Put<std::uint32_t>(driveKind, range + 160 + 80, 51);
    std::string flat = plain;
    Put<double>(flat, range + 80, 0.0);
    std::string minor = plain;
    minor[6] = '1';
    std::string wavelength = plain;
    Put<double>(wavelength, 61 + 44 + 40 + 36 + 0x50, NAN);
    struct Case {
        std::string label;
        std::string bytes;
        int block;
        std::string error;
    };
    const std::string as = "f.raw: cannot read it as Bruker RAW version 4: ";
    const Case cases[] = {
        {"rocking curve", BrukerRaw4({rocking}), 1,
         as + "the range scans the drive \"Theta\", not 2θ"},
        {"chi scan", BrukerRaw4({chi}), 1, as + "the range is a \"Chi Scan\" scan, not one of 2θ"},
        {"undescribed record", unknown, 1,
         as + "the record at byte 61 is of kind 20, whose layout is not published"},
        {"text record too short", shortText, 1,
         as + "the record at byte 61 (kind 10) is 30 bytes long, less than its 36"},
        {"text record past the end", longText, 1,
         as + "the record at byte 61 (kind 10) runs past the end of the file"},
        {"points of 12 bytes", BrukerRaw4({twelve}), 1,
         as + "range 1's points are records of 12 bytes; only records of 4 or 8 bytes are read"},
        {"drive bytes that no drive records fill", driveBytes, 1,
         as +
             "range 1's drive records do not fill the 150 bytes its header gives them (a drive "
             "record of 80 bytes at byte " +
             std::to_string(range + 240) + ")"},
        {"a drive record of another kind", driveKind, 1,
         as + "range 1's drive records hold a record of kind 51 at byte " +
             std::to_string(range + 240) + ", not a drive's (50)"},
        {"a step of 0", flat, 1, as + "the range's start 2° and step 0° are no stepped scan"},
        {"another minor version", minor, 1,
         as + "the signature RAW4.01 is not RAW4.00, the version whose records are published"},
        {"no range", plain.substr(0, range), 1, as + "the file holds no range"},
        {"a wavelength that is no number", wavelength, 1,
         "f.raw: the Kα1 wavelength \"not a number\" is unreadable in the file"},
        {"a block the file lacks", plain, 2, "f.raw: scan 2 asked for, the file holds 1 scan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PatternOptions options;
        options.block = c.block;
        Pattern p;
        p.format = "untouched";
        std::string error;
        EXPECT_FALSE(ReadPatternData(c.bytes, "f.raw", options, p, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(p.format, "untouched");
    }
}

// The file header counts no ranges and no record closes the file, so a file
// whose last range ends it may have lost ranges after it: the pattern says
// so, whole or cut there. A record after the last range shows none was cut
// right after it.
TEST(BrukerRaw4, AFileEndingWithARangeMayEndEarly) {
    const Scan s{2.0, 0.02, 12};
    const std::string two = BrukerRaw4({{s}, {{5.0, 0.1, 12}}});
    const std::size_t between = FirstRange() + 160 + 2 * 80 + 12 * 4;
    const struct {
        const char* label;
        std::string bytes;
        int blocks;
        const char* note;
    } cases[] = {
        {"one range", BrukerRaw4({{s}}), 1, "the file may end early: 1 range read"},
        {"two ranges", two, 2, "the file may end early: 2 ranges read"},
        {"two, cut between them", two.substr(0, between), 1,
         "the file may end early: 1 range read"},
        {"a text record after the last range", two + testing::Raw4Text("COMMENT", "done"), 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Pattern p;
        std::string error;
        ASSERT_TRUE(ReadPatternData(c.bytes, "scan.raw", PatternOptions{}, p, error)) << error;
        EXPECT_EQ(p.blockCount, c.blocks);
        EXPECT_EQ(p.blocksNote, c.note);
        EXPECT_TRUE(p.note.empty());
    }
    // Other formats, which count their scans or close the file, say nothing.
    Pattern p;
    std::string error;
    ASSERT_TRUE(ReadPatternData(testing::XrdmlFile({s}), "scan.xrdml", PatternOptions{}, p, error))
        << error;
    EXPECT_EQ(p.blocksNote, "");
}

// A file cut anywhere, in its header, a record, a range header, the drive
// records or the points, is refused with one line naming the file: never a
// shorter pattern. (Cut exactly after a range it is a whole file of the ranges
// before: the file header gives no count of ranges to tell it from one.)
TEST(BrukerRaw4, EveryCutOfAFileIsRefusedWithOneLine) {
    Raw4Range second{{5.0, 0.1, 12}};
    second.recordSize = 8;
    const std::string bytes = BrukerRaw4({{{2.0, 0.02, 12}}, second});
    const std::size_t between = FirstRange() + 160 + 2 * 80 + 12 * 4;
    for (const int block : {1, 2}) {
        PatternOptions options;
        options.block = block;
        for (std::size_t size = 7; size < bytes.size(); ++size) {
            Pattern p;
            std::string error;
            if (size == between) {
                EXPECT_EQ(ReadPatternData(bytes.substr(0, size), "cut.raw", options, p, error),
                          block == 1)
                    << error;
                continue;
            }
            ASSERT_FALSE(ReadPatternData(bytes.substr(0, size), "cut.raw", options, p, error))
                << "cut at " << size << ", block " << block;
            ASSERT_TRUE(error.starts_with("cut.raw: cannot read it as Bruker RAW version 4: "))
                << error;
            ASSERT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
}

}  // namespace
}  // namespace lemvo
