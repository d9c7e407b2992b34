// lemvo-cli pattern: the summary of a measured pattern, as text and JSON, and its
// one-line errors.
#include <gtest/gtest.h>

#include "tests/cli/cli_fixture.h"
#include "tests/cli/json_value.h"
#include "tests/pattern/pattern_samples.h"

namespace lemvo::test {
namespace {

class PatternCommandTest : public CliTest {};

// Compares the complete output, so an added, missing or reordered line fails. The other tests of
// the text form search for the lines they are about.
TEST_F(PatternCommandTest, SummarisesAPatternAsText) {
    // The three numbers are start, step and point count: the last of 20 points lies at 2 + 19 ×
    // 0.02 = 2.38, the upper end in the expected range.
    WriteBytes(dir() / "scan.uxd", lemvo::testing::UxdFile({2.0, 0.02, 20}));
    const CliRun run = RunCli({"pattern", "scan.uxd"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "File:        scan.uxd\n"
              "Format:      Bruker Diffrac-AT UXD (uxd)\n"
              "Scan:        1 of 1\n"
              "Points:      20\n"
              "2θ:          2 … 2.38 °\n"
              "Step:        0.02 °\n"
              "Wavelength:  Kα1 1.5406 Å, Kα2 1.54439 Å, ratio 0.5 (from the file)\n"
              "Counts:      100 … 157\n");
}

// Covers what a plain two-column text leaves open: it names no wavelength, so the copper default
// is used and said to be one, and its steps need not be equal.
TEST_F(PatternCommandTest, IrregularStepsAndTheDefaultWavelength) {
    std::string text;
    for (int i = 0; i < 12; ++i) {
        // Positions grow with the square of i: 5, 6, 9, 14 and so on, with steps of 1, 3, 5, so no
        // single step fits. Twelve points stay above the minimum of 10, and the counts end at 10 ×
        // 11 = 110.
        text += std::to_string(5 + i * i) + " " + std::to_string(10 * i) + "\n";
    }
    WriteBytes(dir() / "irregular.xy.bz2", lemvo::testing::Bzip2(text));
    const CliRun run = RunCli({"pattern", "irregular.xy.bz2"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The line names both the format found inside and the compression around it.
    EXPECT_NE(run.out.find("Format:      Text (text), bzip2-compressed\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Step:        irregular\n"), std::string::npos);
    EXPECT_NE(run.out.find("Wavelength:  Kα1 1.540598 Å, Kα2 1.544426 Å, ratio 0.5 (default: "
                           "copper Kα, the file names none)\n"),
              std::string::npos);
    EXPECT_NE(run.out.find("Counts:      0 … 110\n"), std::string::npos);
}

TEST_F(PatternCommandTest, JsonOfTheChosenScan) {
    // The two scans differ in start, step and length, so values taken from the wrong one cannot
    // pass. Scan 2 has 11 points from 10 to 10 + 10 × 0.05 = 10.5.
    WriteBytes(dir() / "two.xrdml", lemvo::testing::XrdmlFile({{2.0, 0.02, 20}, {10.0, 0.05, 11}}));
    // Scans are counted from 1, so 2 picks the second one.
    const CliRun run = RunCli({"pattern", "two.xrdml", "--block", "2", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::optional<JsonValue> document = JsonReader(run.out).ReadDocument();
    ASSERT_TRUE(document.has_value()) << run.out;
    const JsonValue& json = *document;
    // Numbers are written "%.9g", so each text below is the whole value.
    const std::vector<std::pair<std::string, std::string>> members = {
        {"file", "two.xrdml"}, {"format", "xrdml"}, {"block", "2"},
        {"blocks", "2"},       {"points", "11"},    {"x_min", "10"},
        {"x_max", "10.5"},     {"step", "0.05"},    {"wavelength", "1.540598"},
        {"y_min", "100"},      {"y_max", "130"},    {"wavelength_source", "file"}};
    for (const auto& [key, text] : members) {
        // Checked before the lookup, so that a member missing from the output is reported by its
        // key.
        ASSERT_TRUE(json.Has(key)) << key;
        EXPECT_EQ(json[key].text, text) << key;
    }
}

// Follows the same metadata through both output forms, and compares with a format that carries
// none of it.
TEST_F(PatternCommandTest, InstrumentFileMetadataInJsonAndText) {
    // The scan is followed by its axis name and its count unit, which come back below as scan_axis
    // and y_unit.
    WriteBytes(dir() / "cps.xrdml",
               lemvo::testing::Xrdml2File({{{2.0, 0.02, 20}, "2Theta-Omega", "cps"}}));
    WriteBytes(dir() / "scan.uxd", lemvo::testing::UxdFile({2.0, 0.02, 20}));
    const CliRun run = RunCli({"pattern", "cps.xrdml", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::optional<JsonValue> document = JsonReader(run.out).ReadDocument();
    ASSERT_TRUE(document.has_value()) << run.out;
    const std::vector<std::pair<std::string, std::string>> members = {
        {"y_unit", "cps"},
        {"counting_time_s", "0.5"},
        {"scan_axis", "2Theta-Omega"},
        {"instrument", "XPERT-3"},
        {"sample", "Illite-smectite <2 µm, Mg-EG"}};
    for (const auto& [key, text] : members) {
        ASSERT_TRUE(document->Has(key)) << key;
        EXPECT_EQ((*document)[key].text, text) << key;
    }
    // A format that names none of it says so with nulls.
    const CliRun plain = RunCli({"pattern", "scan.uxd", "--json"});
    const std::optional<JsonValue> uxd = JsonReader(plain.out).ReadDocument();
    ASSERT_TRUE(uxd.has_value()) << plain.out;
    // The unit is the exception among these members: without one in the file it reads "counts"
    // instead of null.
    EXPECT_EQ((*uxd)["y_unit"].text, "counts");
    for (const char* key : {"counting_time_s", "scan_axis", "instrument", "sample"}) {
        // Both checks are needed: the member must be present and its value must be null, so a
        // reader of the JSON finds the same keys for every format.
        ASSERT_TRUE(uxd->Has(key)) << key;
        EXPECT_EQ((*uxd)[key].kind, JsonValue::Kind::kNull) << key;
    }
    const CliRun text = RunCli({"pattern", "cps.xrdml"});
    ASSERT_EQ(text.status, 0) << text.err;
    // One search string over six lines also fixes their order and that nothing stands between
    // them. For the UXD file, the text summary ends with the Counts line instead.
    EXPECT_NE(text.out.find("Counts:      100 … 157\n"
                            "Unit:        cps\n"
                            "Count time:  0.5 s per point\n"
                            "Scan axis:   2Theta-Omega\n"
                            "Instrument:  XPERT-3\n"
                            "Sample:      Illite-smectite <2 µm, Mg-EG\n"),
              std::string::npos)
        << text.out;
}

// A Bruker RAW version 4 file counts no ranges: the summary says that it may
// end early, beside the scans read, in the text and the JSON; a format that
// counts its scans has null there.
TEST_F(PatternCommandTest, ARangeCountTheFileDoesNotGiveIsSaid) {
    WriteBytes(dir() / "two.raw",
               lemvo::testing::BrukerRaw4({{{2.0, 0.02, 20}}, {{10.0, 0.05, 11}}}));
    const CliRun text = RunCli({"pattern", "two.raw"});
    ASSERT_EQ(text.status, 0) << text.err;
    // No --block is given, so the first scan is summarised. The total of 2 is just the number of
    // ranges read, which is why the note stands beside it.
    EXPECT_NE(text.out.find("Scan:        1 of 2; the file may end early: 2 ranges read\n"),
              std::string::npos)
        << text.out;
    const CliRun run = RunCli({"pattern", "two.raw", "--block", "2", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::optional<JsonValue> json = JsonReader(run.out).ReadDocument();
    ASSERT_TRUE(json) << run.out;
    // The same words as in the text form after the semicolon, here as a member of their own beside
    // the numbers.
    EXPECT_EQ((*json)["blocks_note"].text, "the file may end early: 2 ranges read");
    WriteBytes(dir() / "one.xrdml", lemvo::testing::XrdmlFile({{2.0, 0.02, 20}}));
    const std::optional<JsonValue> other =
        JsonReader(RunCli({"pattern", "one.xrdml", "--json"}).out).ReadDocument();
    ASSERT_TRUE(other);
    // An XRDML file with one complete scan gives no cause for a note, yet the member is still
    // there, as null.
    EXPECT_EQ((*other)["blocks_note"].kind, JsonValue::Kind::kNull);
}

// Sets apart two kinds of failure by exit code: 1 when the file is missing or does not hold what
// was asked for, 2 when an argument is malformed. Either way the message is one line and standard
// output stays empty.
TEST_F(PatternCommandTest, ErrorsAreOneLineWithTheirExitCode) {
    WriteBytes(dir() / "short.xy", "1 2\n2 3\n3 4\n");
    WriteBytes(dir() / "one.xrdml", lemvo::testing::XrdmlFile({{2.0, 0.02, 20}}));
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string err;
    };
    // A --block of 2 is a valid number, and only the file shows that it has a single scan, hence
    // status 1. Neither 0 nor 1.5 can be a scan number for any file, hence status 2.
    const std::vector<Case> cases = {
        {{"pattern", "short.xy"},
         1,
         "lemvo-cli: short.xy: 3 points; a pattern needs at least 10\n"},
        {{"pattern", "missing.raw"}, 1, "lemvo-cli: missing.raw: no such file\n"},
        {{"pattern", "one.xrdml", "--block", "2"},
         1,
         "lemvo-cli: one.xrdml: scan 2 asked for, the file holds 1 scan\n"},
        {{"pattern", "one.xrdml", "--block", "0"},
         2,
         "lemvo-cli: --block takes a scan number from 1, not '0'\n"},
        {{"pattern", "one.xrdml", "--block", "1.5"},
         2,
         "lemvo-cli: --block takes a scan number from 1, not '1.5'\n"},
    };
    for (const Case& c : cases) {
        const CliRun run = RunCli(c.words);
        // The label is the file name, since the first word is "pattern" in every row. Three rows
        // share one.xrdml, and the error text compared next tells them apart.
        EXPECT_EQ(run.status, c.status) << c.words[1];
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace lemvo::test
