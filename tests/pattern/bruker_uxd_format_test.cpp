// Bruker UXD, read by our own reader: each layout of its data (a list of
// counts from a start and step, rows of 2θ and counts, per second), several
// ranges as blocks, and the damaged files that must end in one line.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pattern/pattern_reader.h"
#include "tests/pattern/pattern_samples.h"

namespace lemvo {
namespace {

// Six lines long, which the line numbers in the expected errors below depend on: a line added here
// moves them all.
const std::string kHeader =
    "; written by the Lemvo tests\n_FILEVERSION=1\n_SAMPLE='IS-17 EG'\n"
    "_WL1=1.788965\n_WL2=1.792850\n_WLRATIO=0.500000\n";

// Builds six lines of settings ending with the marker, then the counts 100, 103, 106 and so on,
// eight to a line. Positions are not written: the reader must work them out from _START and
// _STEPSIZE. The text ends with a line break, so another range, or a damaged line, can be joined
// on directly.
std::string ListRange(double start, double step, int count, const std::string& marker = "_COUNTS",
                      const std::string& drive = "COUPLED") {
    std::string text = "; (Data for Range number)\n_DRIVE=" + drive +
                       "\n_STEPTIME=2.000000\n_STEPSIZE=" + testing::Format("%.6f", step) +
                       "\n_START=" + testing::Format("%.6f", start) + "\n" + marker + "\n";
    for (int i = 0; i < count; ++i) {
        text += testing::Format(" %.0f", 100.0 + 3.0 * i) + (i % 8 == 7 ? "\n" : "");
    }
    return text + "\n";
}

// Each row carries its own 2θ, so neither _START nor _STEPSIZE is given. Positions are written
// with four decimals; a start or step with more would be rounded and no longer match the test's
// sums.
std::string PairRange(double start, double step, int count,
                      const std::string& marker = "_2THETACOUNTS") {
    std::string text = "_DRIVE=2THETA\n_STEPTIME=1.0\n" + marker + "\n";
    for (int i = 0; i < count; ++i) {
        text += testing::Format("%.4f", start + step * i) +
                testing::Format("\t%.0f\n", 100.0 + 3.0 * i);
    }
    return text;
}

struct UxdCase {
    const char* what;
    std::string text;
    int block;
    // What the chosen range must give: its first 2θ, its step, its points.
    double start;
    double step;
    int count;
    // The number of ranges in the whole file, whichever block is chosen.
    int blocks;
    const char* unit;
    // Empty for ranges in counts, although they too name a _STEPTIME; only those per second are
    // expected to give it.
    std::optional<double> countingTime;
};

TEST(BrukerUxdFormat, ReadsEveryLayoutOfItsRanges) {
    // Both builders use the same counts, so in the files of three ranges it is the start, step and
    // length that tell which one was read. The last of them also mixes the two layouts in one
    // file.
    const std::vector<UxdCase> cases = {
        {"list of counts", kHeader + ListRange(2, 0.02, 30), 1, 2, 0.02, 30, 1, "counts", {}},
        {"list per second", kHeader + ListRange(5, 0.05, 12, "_CPS"), 1, 5, 0.05, 12, 1, "cps",
         2.0},
        {"rows of 2θ and counts",
         kHeader + PairRange(3, 0.01, 15),
         1,
         3,
         0.01,
         15,
         1,
         "counts",
         {}},
        {"rows per second", kHeader + PairRange(3, 0.01, 15, "_2THETACPS"), 1, 3, 0.01, 15, 1,
         "cps", 1.0},
        {"second of three ranges",
         kHeader + ListRange(2, 0.02, 11) + ListRange(10, 0.1, 20) + PairRange(30, 0.5, 12),
         2,
         10,
         0.1,
         20,
         3,
         "counts",
         {}},
        {"third of three ranges",
         kHeader + ListRange(2, 0.02, 11) + ListRange(10, 0.1, 20) + PairRange(30, 0.5, 12),
         3,
         30,
         0.5,
         12,
         3,
         "counts",
         {}},
    };
    for (const UxdCase& row : cases) {
        SCOPED_TRACE(row.what);
        PatternOptions options;
        options.block = row.block;
        Pattern p;
        std::string error;
        ASSERT_TRUE(ReadPatternData(row.text, "scan.uxd", options, p, error)) << error;
        EXPECT_EQ(p.format, "uxd");
        EXPECT_EQ(p.blockCount, row.blocks);
        ASSERT_EQ(p.x.size(), static_cast<std::size_t>(row.count));
        for (int i = 0; i < row.count; ++i) {
            // The reader's value and this sum can be rounded differently in their last bits, so
            // positions are compared within a few units in the last place. The counts are whole
            // numbers and must match exactly.
            EXPECT_DOUBLE_EQ(p.x[i], row.start + row.step * i) << i;
            EXPECT_EQ(p.y[i], 100.0 + 3.0 * i) << i;
        }
        EXPECT_EQ(p.yUnit, row.unit);
        EXPECT_EQ(p.countingTime, row.countingTime);
        EXPECT_EQ(p.sample, "IS-17 EG");
        EXPECT_EQ(p.radiation.alpha1, 1.788965);
        EXPECT_EQ(p.radiation.alpha2, 1.792850);
        EXPECT_EQ(p.radiation.ratio, 0.5);
    }
}

TEST(BrukerUxdFormat, DamagedFilesEndInOneLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        // Two markers without data once made the older reader free its memory twice.
        {"\n_FILEVERSION\n_DRIVE\n_COUNT\n_COUNT",
         "d.uxd: cannot read it as Bruker Diffrac-AT UXD: the file holds no range of data"},
        {kHeader + ListRange(2, 0.02, 30, "_COUNTS", "OMEGA"),
         "d.uxd: cannot read it as Bruker Diffrac-AT UXD: the scan moves OMEGA, not 2θ"},
        {kHeader + "_DRIVE=COUPLED\n_START=2\n_COUNTS\n 1 2 3 4 5 6 7 8 9 10 11\n",
         "d.uxd: cannot read it as Bruker Diffrac-AT UXD: the range names no _STEPSIZE for its "
         "list of intensities"},
        {kHeader + "_DRIVE=COUPLED\n_START=2\n_STEPSIZE=0\n_COUNTS\n 1 2 3 4 5 6 7 8 9 10 11\n",
         "d.uxd: cannot read it as Bruker Diffrac-AT UXD: the step size 0 is not above 0"},
        {kHeader + ListRange(2, 0.02, 30) + " 12 1x3\n",
         "d.uxd: cannot read it as Bruker Diffrac-AT UXD: line 17: \"1x3\" is not a number"},
        {kHeader + PairRange(3, 0.01, 15) + "3.2\n",
         "d.uxd: cannot read it as Bruker Diffrac-AT UXD: the data after line 9 end within a "
         "pair of 2θ and intensity"},
        {kHeader + "_DRIVE=COUPLED\n_START=2\n_STEPSIZE=0.02\n_COUNTS\n 1 2 3\n",
         "d.uxd: 3 points; a pattern needs at least 10"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(message);
        Pattern p;
        std::string error;
        // Checked without stopping, so one wrong message does not hide the cases after it.
        EXPECT_FALSE(ReadPatternData(text, "d.uxd", {}, p, error));
        EXPECT_EQ(error, message);
    }
}

}  // namespace
}  // namespace lemvo
