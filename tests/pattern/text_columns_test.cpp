// Our text column reader against the column reader the text patterns were
// read with before: the same points, or the same refusal, on every kind of
// text pattern the tests, the sample data and the measured patterns hold.
#include "pattern/text_columns.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pattern/xylib_scan.h"
#include "tests/files/comma_locale.h"
#include "tests/pattern/pattern_samples.h"

namespace lemvo {
namespace {

// Sends the same bytes through two readers, Before by way of xylib and Now by way of
// ReadTextColumns, and turns both results into an Outcome that is compared field by field. The
// comparison runs in the starting locale and again under a decimal comma. A second test calls
// ReadTextColumns alone for its point limit and block number. Files are read in binary mode so
// that line ends reach both readers unchanged.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Keeps whatever points the scan holds even after a refusal, so the two readers must also agree on
// what they leave behind when they fail.
struct Outcome {
    bool ok = false;
    std::string reason;
    std::vector<std::uint64_t> x;  // bit patterns, so NaN compares too
    std::vector<std::uint64_t> y;
};

Outcome Bits(bool ok, const std::string& reason, const ScanRead& scan) {
    Outcome o{ok, reason, {}, {}};
    for (double v : scan.x)
        o.x.push_back(std::bit_cast<std::uint64_t>(v));
    for (double v : scan.y)
        o.y.push_back(std::bit_cast<std::uint64_t>(v));
    return o;
}

Outcome Before(const std::string& bytes, bool delimited) {
    ScanRead scan;
    std::string reason;
    const XylibData loaded = LoadXylib(bytes, delimited ? "csv" : "text");
    // Without columns TakeXylibScan is not called, and the refusal is worded here. Since reasons
    // are compared as text, ReadTextColumns has to use exactly these words for the same input.
    if (!XylibHasColumns(loaded)) {
        return Bits(false, "no pattern reader takes this file (no columns of 2θ and counts)", scan);
    }
    const bool ok = TakeXylibScan(loaded, 1, {}, scan, reason);
    return Bits(ok, reason, scan);
}

// Asks for block 1, as Before does; otherwise the two outcomes would not be comparable.
Outcome Now(const std::string& bytes, bool delimited) {
    ScanRead scan;
    std::string reason;
    const bool ok = ReadTextColumns(bytes, delimited, 1, scan, reason);
    return Bits(ok, reason, scan);
}

// The cases append these rows to a few handwritten lines, so that the odd lines decide the result
// and not a shortage of points.
std::string Rows(const std::string& separator, int count = 12) {
    return testing::TwoColumnText(testing::Scan{2.0, 0.02, count}, separator);
}

TEST(TextColumns, ReadsAsTheFormerColumnReader) {
    const testing::Scan s{2.0, 0.02, 400};
    // No expected points stand in the table: a case passes when both readers agree, be it on
    // points or on a refusal. The name describes the input and labels a failure.
    const struct {
        std::string name;
        std::string bytes;
        bool delimited;
    } cases[] = {
        {"blanks", testing::TwoColumnText(s, " "), false},
        {"tabs", testing::TwoColumnText(s, "\t"), false},
        {"commas", testing::TwoColumnText(s, ","), false},
        {"semicolons", testing::TwoColumnText(s, ";"), false},
        {"header and comments",
         "# comment\n; another\nangle counts\n\n" + testing::TwoColumnText(s, "  "), false},
        {"extra columns", "2theta counts esd\n1 2 3\n" + Rows(" 5 ") + "\n", false},
        {"a short line dropped", Rows(" ", 5) + "7\n" + Rows(" ", 7), false},
        {"two short lines lower the columns", "1 2 3\n4 5 6\n" + Rows(" "), false},
        {"a blank line between short lines", "1 2 3\n4 5 6\n7 8\n\n9 9\n" + Rows(" 1 "), false},
        {"a comment between short lines", "1 2 3\n4 5 6\n7 8\n# c\n9 9\n" + Rows(" "), false},
        {"a wider second line", "1 2\n3 4 5\n" + Rows(" "), false},
        {"text after the numbers", "1 2 x 5\n3 4y 5\n5 6 # c\n" + Rows(" "), false},
        {"runs of separators", "5 ,, 6\n7,,8\n9, ;6\n7:8\n" + Rows(" "), false},
        {"forms of numbers",
         ".5 -2\n+3 4.\n1e2 5E-1\n-.5e+1 1d2\n0x10 3\n1 nan\n2 inf\n" + Rows(" "), false},
        {"CRLF", "1 2\r\n3 4\r\n" + Rows("\t"), false},
        {"one line", "1 2\n", false},
        {"one column", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n", false},
        {"too few points", Rows(" ", 5), false},
        {"csv with a header", testing::TwoColumnText(s, ",", "2theta,counts\n"), true},
        {"tsv with a header", testing::TwoColumnText(s, "\t", "angle\tintensity\n"), true},
        {"csv with ';'", testing::TwoColumnText(s, ";", "2theta;counts\n"), true},
        {"csv with a word among numbers", "a,b\n1,2\n3,x\n" + Rows(","), true},
        {"csv with a comment", "# c\na,b\n" + Rows(","), true},
        {"sample data", ReadFile(LEMVO_DATA_DIR "/illite_smectite.xy"), false},
        {"measured pattern", ReadFile(LEMVO_REAL_PATTERNS "/heated_350C_mount.xy"), false},
    };
    // A lambda because the same table is run twice, before and after the locale changes.
    auto compare = [&] {
        for (const auto& c : cases) {
            const Outcome before = Before(c.bytes, c.delimited);
            const Outcome now = Now(c.bytes, c.delimited);
            EXPECT_EQ(now.ok, before.ok) << c.name;
            EXPECT_EQ(now.reason, before.reason) << c.name;
            EXPECT_EQ(now.x, before.x) << c.name;
            EXPECT_EQ(now.y, before.y) << c.name;
        }
    };
    compare();
    // Under a decimal comma, a parser that follows the locale would stop at the point and read
    // 2.02 as 2. The object is named so that it lives through the second run.
    const testing::CommaLocale comma;
    // The first run has already been checked here, and a failure in it still fails the test
    // despite the skip.
    if (!comma.active())
        GTEST_SKIP() << testing::CommaLocale::MissingMessage();
    compare();
}

// What only the new reader does: a file whose points would pass the limit is
// refused with it, and a later block than the one the file holds is counted.
TEST(TextColumns, RefusesMorePointsThanTheLimitAndCountsBlocks) {
    // Twenty points, so the limit proves inclusive: 20 lets them through and 19 refuses them. A
    // refusal leaves both columns empty instead of cut off at the limit.
    const std::string text = Rows(" ", 20);
    const struct {
        bool delimited;
        int block;
        std::size_t limit;
        bool ok;
        std::string reason;
        std::size_t points;
    } cases[] = {
        {false, 1, 20, true, "", 20},
        {false, 1, 19, false, "more than 19 points", 0},
        {true, 1, 12, false, "more than 12 points", 0},
        {false, 2, 20, true, "", 0},
    };
    for (const auto& c : cases) {
        ScanRead scan;
        std::string reason;
        // Asking for block 2 of this one-block text is no error: the call returns true with no
        // points and a block count of 1. A caller therefore has to compare its block number with
        // the count to notice.
        EXPECT_EQ(ReadTextColumns(text, c.delimited, c.block, scan, reason, c.limit), c.ok)
            << c.limit;
        EXPECT_EQ(reason, c.reason) << c.limit;
        EXPECT_EQ(scan.x.size(), c.points) << c.limit;
        EXPECT_EQ(scan.y.size(), c.points) << c.limit;
        if (c.ok) {
            EXPECT_EQ(scan.blockCount, 1) << c.limit;
        }
    }
}

}  // namespace
}  // namespace lemvo
