// lemvo-cli batch, and the refinement surface of refine --surface.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/pattern_for_fit.h"
#include "model/breadth_q_fit.h"
#include "model/refinement.h"
#include "statistics/line_statistics.h"
#include "statistics/refinement_surface.h"
#include "tests/cli/cli_fixture.h"
#include "tests/cli/json_value.h"

namespace lemvo::test {
namespace {

// The fixture's folder is the working directory of these tests, so bare names such as
// "standard.pks" and the files a test writes are found there. The wavelength table further down
// runs no command and needs no folder, which is why it is a plain TEST.
class BatchTest : public CliTest {};

// Splits at '\n'. A final newline adds no empty element, so a header with four rows counts as five
// lines, and an empty text gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Two files that can be analysed stand around two that cannot. The failures turn the exit status
// to 1, yet each file still gets its row, in the order of the command line.
TEST_F(BatchTest, OneRowPerFileAndFailuresGoOn) {
    WriteBytes("table.csv", "2theta,FWHM\n12.46,0.55\n31.50,0.62\n");
    // The comma in this name makes the row's first field need CSV quotes.
    WriteBytes("bad,name.csv", "2theta,FWHM\n12.46,x\n");
    const CliRun run = RunCli({"batch", "standard.pks", "missing.pks", "bad,name.csv", "table.csv",
                               "--d1", "14.2", "--d2", "10", "--refine", "--csv"});
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out;
    // The tests pick fields by position: slope is 6, intercept 7, R 8, the mean size 9 and its
    // interval 10 and 11. The three best_ columns come with --refine; without it a row ends at
    // field 11.
    EXPECT_EQ(lines[0],
              "file,status,n,orders,d1_A,d2_A,slope,intercept,R,mean_size_A,mean_size_low_A,"
              "mean_size_high_A,best_d1_A,best_d2_A,best_R");
    // The sample's fit and the search's best pair, in texts that read back exactly.
    BreadthQFit fit;
    OrderQTable table;
    PeakSet peaks;
    // These must be the values the program takes from standard.pks, to the last bit of a float,
    // because the fit made from them is compared for equality below.
    const float positions[] = {6.22f, 12.46f, 18.75f, 25.08f, 31.50f, 38.00f, 44.62f, 51.38f};
    const float breadths[] = {0.40f, 0.55f, 0.25f, 0.33f, 0.62f, 0.36f, 0.22f, 0.55f};
    // Orders count from 1 and the arrays from 0, so order 2 takes 12.46 and 0.55.
    for (int l = 1; l <= 8; ++l) {
        peaks.position[Order(l)] = positions[l - 1];
        peaks.breadth[Order(l)] = breadths[l - 1];
        peaks.selected[Order(l)] = 1;
    }
    // The pair is the one given by --d1 and --d2 above. The call fills fit, which is read only
    // after it.
    RecomputeFit(DSpacingPair{14.2f, 10.0f}, peaks, table, fit);
    std::vector<std::string> fields;
    std::istringstream row(lines[1]);
    // Splitting at bare commas is enough here, as this row has no quoted field. An empty last
    // field would not be counted, so the size of 15 also shows that best_R was written.
    for (std::string f; std::getline(row, f, ',');)
        fields.push_back(f);
    ASSERT_EQ(fields.size(), 15u);
    EXPECT_EQ(fields[0], "standard.pks");
    EXPECT_EQ(fields[1], "ok");
    EXPECT_EQ(fields[2], "8");
    EXPECT_EQ(fields[3], "1 2 3 4 5 6 7 8");
    // Slope and R are read back as float and the mean size as double, the widths they are compared
    // in; reading a float's text as double would break the equality.
    EXPECT_EQ(std::strtof(fields[6].c_str(), nullptr), fit.slope);
    EXPECT_EQ(std::strtof(fields[8].c_str(), nullptr), fit.R);
    EXPECT_EQ(std::strtod(fields[9].c_str(), nullptr), MeanSize(fit.slope, fit.intercept));
    EXPECT_LT(std::strtod(fields[10].c_str(), nullptr), std::strtod(fields[9].c_str(), nullptr));
    EXPECT_EQ(fields[12], "14.6466875");
    EXPECT_EQ(fields[13], "10.306682");

    // A search with rfind from position 0 tests only how the row starts, so the reason after the
    // last colon stays open.
    EXPECT_EQ(lines[2].rfind("missing.pks,cannot open peak set file 'missing.pks': ", 0), 0u);
    // The message takes the status column, quoted because of its commas, and the thirteen columns
    // after it stay empty: 2 + 13 makes the header's 15.
    EXPECT_EQ(
        lines[3],
        "\"bad,name.csv\",\"cannot read peak table 'bad,name.csv': line 2: breadth 'x' is not "
        "a number (the decimal separator is '.' unless columns are separated by ';' or "
        "tabs)\",,,,,,,,,,,,,");
    // Two orders: no interval, and the row is still ok.
    EXPECT_EQ(lines[4].substr(0, 31), "table.csv,ok,2,2 5,14.2,10,80.7");
    // Both interval fields are empty, so the mean size and best_d1_A are parted by three commas in
    // a row.
    EXPECT_NE(lines[4].find(",,,"), std::string::npos);
}

// The sample pattern was made with a mean size of 250 Å (its truth file): the
// basal fit of the pattern gives an interval that holds it, weighted or not.
TEST_F(BatchTest, PatternsAreFittedAndTheirIntervalHoldsTheTruth) {
    const std::string pattern = std::string(LEMVO_DATA_DIR) + "/illite_smectite.xy";
    for (bool weighted : {false, true}) {
        SCOPED_TRACE(weighted);
        std::vector<std::string> words{"batch", pattern, "--d1", "17", "--d2", "10", "--csv"};
        if (weighted)
            words.push_back("--weighted");
        const CliRun run = RunCli(words);
        ASSERT_EQ(run.status, 0) << run.err << run.out;
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(lines.size(), 2u);
        std::vector<std::string> fields;
        std::istringstream row(lines[1]);
        for (std::string f; std::getline(row, f, ',');)
            fields.push_back(f);
        // Twelve fields mean that the interval's upper end is there: were it empty, the split
        // would stop at eleven.
        ASSERT_EQ(fields.size(), 12u) << lines[1];
        EXPECT_EQ(fields[1], "ok");
        EXPECT_EQ(fields[2], "8");
        const double low = std::strtod(fields[10].c_str(), nullptr);
        const double high = std::strtod(fields[11].c_str(), nullptr);
        EXPECT_LT(low, 250.0);
        EXPECT_GT(high, 250.0);
    }
    // Unlike a peak set, a pattern brings no pair of its own, so leaving out the options fails the
    // file (status 1) and puts the reason in its row.
    const CliRun without = RunCli({"batch", pattern, "--csv"});
    EXPECT_EQ(without.status, 1);
    EXPECT_NE(without.out.find("a pattern holds no d-spacings: give --d1 and --d2"),
              std::string::npos);
}

// A recognised pair of lines gives its anode's tabulated value, not the computed mean: for the
// first copper case (1.540598 + 0.5 · 1.544426) / 1.5 would be 1.541874, while 1.541838 is
// expected.
TEST(PatternWavelength, TheFilesRadiationProposesItsWeightedMean) {
    struct Case {
        Radiation radiation;
        std::optional<double> value;
        const char* anode;  // nullptr for a typed value
    };
    const auto file = WavelengthSource::kFile;
    const Case cases[] = {
        // An anode's lines give its tabulated mean, copper the analysis' own.
        {{1.540598, 1.544426, 0.5, file}, 1.541838, "Cu"},
        {{1.540562, 1.544390, 0.5, file}, 1.541838, "Cu"},
        {{1.788965, 1.792850, 0.5, file}, 1.790260, "Co"},
        // Other pairs by their intensity ratio, one line as it is.
        {{1.5, 1.6, 0.25, file}, (1.5 + 0.25 * 1.6) / 1.25, nullptr},
        {{1.540598, 1.544426, 0.4, file}, (1.540598 + 0.4 * 1.544426) / 1.4, nullptr},
        {{1.5406, 0.0, 0.0, file}, 1.5406, nullptr},
        // A wavelength that is not the file's proposes nothing.
        {{1.540598, 1.544426, 0.5, WavelengthSource::kDefault}, std::nullopt, nullptr},
        {{1.7, 0.0, 0.0, WavelengthSource::kOption}, std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radiation.alpha1);
        const std::optional<Wavelength> w = PatternWavelength(c.radiation);
        ASSERT_EQ(w.has_value(), c.value.has_value());
        if (!w)
            continue;
        EXPECT_DOUBLE_EQ(w->value, *c.value);
        // A missing anode becomes an empty string on both sides, since a std::string must not be
        // built from a null pointer.
        EXPECT_EQ(w->anode == nullptr ? std::string() : std::string(w->anode->name),
                  c.anode == nullptr ? std::string() : std::string(c.anode));
    }
}

// The sample pattern as a file that names its radiation: copper lines give the
// default result of the plain two-column file, one line of 1.5406 Å gives the
// mean size at 1.5406 Å, named in every output.
TEST_F(BatchTest, APatternsOwnWavelengthGivesItsMeanSize) {
    std::ifstream in(std::string(LEMVO_DATA_DIR) + "/illite_smectite.xy");
    std::vector<std::string> counts;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        // Only the text after the first space is kept. The UXD form has no positions of its own:
        // they follow from the start and the step, so the 2901 counts run from 2.00 to 2 + 2900 ·
        // 0.02 = 60.00 °2θ.
        counts.push_back(line.substr(line.find(' ') + 1));
    }
    ASSERT_EQ(counts.size(), 2901u);
    // Both files differ in their radiation lines alone, so a difference between their results
    // comes from the wavelength.
    auto uxd = [&](const std::string& radiation) {
        std::string text = "_FILEVERSION=1\n" + radiation +
                           "_DRIVE=COUPLED\n_STEPTIME=1.000000\n_STEPSIZE=0.020000\n_STEPMODE=C\n"
                           "_START=2.000000\n"
                           "_2THETA=2.000000\n_COUNTS\n";
        // Eight counts go on a line. 2901 leaves five for the last one, which the newline added on
        // return closes.
        for (std::size_t i = 0; i < counts.size(); ++i)
            text += " " + counts[i] + (i % 8 == 7 ? "\n" : "");
        return text + "\n";
    };
    WriteBytes("cu.uxd", uxd("_WL1=1.540598\n_WL2=1.544426\n_WLRATIO=0.500000\n"));
    WriteBytes("one.uxd", uxd("_WL1=1.540600\n_WL2=1.540600\n"));
    const std::string sample = std::string(LEMVO_DATA_DIR) + "/illite_smectite.xy";

    const CliRun copper = RunCli({"batch", sample, "cu.uxd", "--d1", "17", "--d2", "10", "--csv"});
    ASSERT_EQ(copper.status, 0) << copper.err << copper.out;
    const std::vector<std::string> same = Lines(copper.out);
    ASSERT_EQ(same.size(), 3u);
    EXPECT_EQ(same[0].find("wavelength"), std::string::npos) << same[0];
    // The rows are compared from ",ok," on because their file names differ.
    EXPECT_EQ(same[1].substr(same[1].find(",ok,")), same[2].substr(same[2].find(",ok,")));

    const CliRun own = RunCli({"batch", sample, "one.uxd", "--d1", "17", "--d2", "10", "--csv"});
    ASSERT_EQ(own.status, 0) << own.err << own.out;
    const std::vector<std::string> lines = Lines(own.out);
    ASSERT_EQ(lines.size(), 3u);
    // One file with a wavelength other than the default adds both columns to the whole table. The
    // suffix is 31 characters long, 13 for the first name and 18 for the second, each with its
    // comma.
    EXPECT_EQ(lines[0].substr(lines[0].size() - 31), ",wavelength_A,wavelength_source");
    std::vector<std::string> fields;
    std::istringstream row(lines[2]);
    for (std::string f; std::getline(row, f, ',');)
        fields.push_back(f);
    ASSERT_EQ(fields.size(), 14u) << lines[2];
    EXPECT_EQ(fields[12], "1.5406");
    EXPECT_EQ(fields[13], "file");
    const float slope = std::strtof(fields[6].c_str(), nullptr);
    const float intercept = std::strtof(fields[7].c_str(), nullptr);
    // λ / x0 with x0 = −intercept / slope, at the file's wavelength.
    EXPECT_DOUBLE_EQ(std::strtod(fields[9].c_str(), nullptr),
                     MeanSizeWith(slope, intercept, 1.5406));
    // The same value worked out by hand as λ · slope / −intercept, so the check does not rest on
    // MeanSizeWith alone.
    EXPECT_NEAR(std::strtod(fields[9].c_str(), nullptr),
                1.5406 * static_cast<double>(slope) / -static_cast<double>(intercept), 1e-3);
    // The plain pattern's row is filled too, with the default value and its source, so the columns
    // hold for each row.
    EXPECT_EQ(lines[1].substr(lines[1].size() - 17), ",1.541838,default");

    const CliRun text = RunCli({"batch", "one.uxd", "--d1", "17", "--d2", "10"});
    EXPECT_NE(text.out.find("Wavelength of one.uxd: 1.5406 Å (the file's)\n"), std::string::npos)
        << text.out;
    const CliRun json =
        RunCli({"batch", "one.uxd", "standard.pks", "--d1", "17", "--d2", "10", "--json"});
    const std::optional<JsonValue> doc = ParseJson(json.out);
    ASSERT_TRUE(doc.has_value()) << json.out;
    EXPECT_EQ((*doc)["files"][0]["wavelength"].text, "1.5406");
    EXPECT_EQ((*doc)["files"][0]["wavelength_source"].text, "file");
    // A peak set names no radiation, so its entry has no such key at all.
    EXPECT_FALSE((*doc)["files"][1].Has("wavelength"));

    // An option stands above the file's, and names itself as the command does:
    // in the columns of every row where it is not the default.
    const CliRun option =
        RunCli({"batch", "one.uxd", "--d1", "17", "--d2", "10", "--csv", "--wavelength", "Co"});
    ASSERT_EQ(option.status, 0) << option.err;
    EXPECT_EQ(Lines(option.out)[0].substr(Lines(option.out)[0].size() - 31),
              ",wavelength_A,wavelength_source");
    EXPECT_EQ(Lines(option.out)[1].substr(Lines(option.out)[1].size() - 15), ",1.79026,option");
    // Copper by option also overrules the file's 1.5406 Å. As it equals the default, the columns
    // vanish again.
    const CliRun optionCu =
        RunCli({"batch", "one.uxd", "--d1", "17", "--d2", "10", "--csv", "--wavelength", "Cu"});
    ASSERT_EQ(optionCu.status, 0) << optionCu.err;
    EXPECT_EQ(Lines(optionCu.out)[0].find("wavelength"), std::string::npos);
}

TEST_F(BatchTest, JsonAndTheExitStatusOfAWholeSuccess) {
    const CliRun run = RunCli({"batch", "standard.pks", "--json", "--wavelength", "Co"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::optional<JsonValue> json = ParseJson(run.out);
    ASSERT_TRUE(json.has_value()) << run.out;
    EXPECT_EQ((*json)["failed"].text, "0");
    EXPECT_EQ((*json)["wavelength"].text, "1.79026");
    const JsonValue& first = (*json)["files"][0];
    EXPECT_EQ(first["status"].text, "ok");
    // The interval is an array of its low and high ends.
    EXPECT_EQ(first["mean_size_ci"].items.size(), 2u);
    EXPECT_FALSE(first.Has("best"));

    // A wrong command line gives 2: two output formats at once, a d-spacing that is no number, or
    // no file. A file that fails gives 1.
    EXPECT_EQ(RunCli({"batch", "standard.pks", "--csv", "--json"}).status, 2);
    EXPECT_EQ(RunCli({"batch", "standard.pks", "--d1", "abc"}).status, 2);
    EXPECT_EQ(RunCli({"batch"}).status, 2);
}

// A fit a mineralogist would not take as it stands keeps its row, and says
// why on standard error (named by the file) and in the JSON's "warnings".
TEST_F(BatchTest, AFitWithWarningsSaysWhyBesideItsRow) {
    std::filesystem::copy_file(std::string(LEMVO_DATA_DIR) + "/illite_smectite.xy", "a.xy");
    const std::string twoOrders = "Fewer than 3 orders used (2): R of two points is always ±1.";
    const std::string negative =
        "The mean size is negative: the line reaches Q = 0 at a β cos θ of 0 or below.";
    const struct {
        std::vector<std::string> words;
        std::string first;  // the file's first warning, "" for none
    } cases[] = {
        {{"standard.pks"}, ""},  // a sound fit of its own pair
        {{"a.xy", "--d1", "17", "--d2", "10"}, ""},
        {{"standard.pks", "--orders", "2,5"}, twoOrders},
        {{"standard.pks", "--orders", "2,5", "--refine"}, twoOrders},
        {{"a.xy", "--d1", "14.2", "--d2", "10"}, negative},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = {"batch"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        // The label reads words[1] and words[2] together, so a case needs either one word or at
        // least three.
        SCOPED_TRACE(c.words[0] + " " + (c.words.size() > 1 ? c.words[1] + c.words[2] : ""));
        std::vector<std::string> json = words;
        json.insert(json.end(), {"--json", "--jobs", "1"});
        const CliRun run = RunCli(json);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::optional<JsonValue> doc = ParseJson(run.out);
        ASSERT_TRUE(doc.has_value()) << run.out;
        const JsonValue& file = (*doc)["files"][0];
        EXPECT_EQ(file["status"].text, "ok");
        const std::vector<JsonValue>& warnings = file["warnings"].items;
        // Standard error is rebuilt from the JSON's warnings, one prefixed line for each, and
        // compared whole: a note missing from either side, or in another order, fails.
        std::string notes;
        for (const JsonValue& w : warnings)
            notes += "lemvo-cli: " + c.words[0] + ": " + w.text + "\n";
        EXPECT_EQ(run.err, notes);
        if (c.first.empty()) {
            EXPECT_TRUE(warnings.empty()) << run.err;
        } else {
            ASSERT_FALSE(warnings.empty());
            EXPECT_EQ(warnings[0].text, c.first);
        }
        // The Fine-tune of two orders is warned of too.
        const bool refined = std::find(words.begin(), words.end(), "--refine") != words.end();
        EXPECT_EQ(run.err.find("Fine-tune ran on fewer than 3 orders") != std::string::npos,
                  refined);
        // The CSV keeps its columns and writes the same notes.
        std::vector<std::string> csv = words;
        csv.push_back("--csv");
        const CliRun rows = RunCli(csv);
        EXPECT_EQ(rows.err, run.err);
        EXPECT_EQ(Lines(rows.out)[0].find("warning"), std::string::npos);
    }
    // All of them at once: the same bytes for any number of jobs, each file's
    // notes in the order of the command line.
    const std::vector<std::string> all = {"batch", "standard.pks", "a.xy", "standard.pks",
                                          "a.xy",  "--d1",         "14.2", "--d2",
                                          "10",    "--json"};
    std::vector<std::string> one = all;
    one.insert(one.end(), {"--jobs", "1"});
    std::vector<std::string> four = all;
    four.insert(four.end(), {"--jobs", "4"});
    const CliRun serial = RunCli(one);
    const CliRun parallel = RunCli(four);
    EXPECT_EQ(parallel.out, serial.out);
    EXPECT_EQ(parallel.err, serial.err);
    const std::vector<std::string> lines = Lines(serial.err);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("lemvo-cli: a.xy: ", 0), 0u) << serial.err;
    EXPECT_EQ(serial.err.find("lemvo-cli: standard.pks: "), std::string::npos) << serial.err;
}

// The grid has 48 · 34 = 1632 points, one to a row, below the header.
TEST_F(BatchTest, RefineSurfaceWritesTheSearchedGrid) {
    const CliRun run = RunCli({"refine", "standard.pks", "--surface", "surface.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(ReadBytes("surface.csv"));
    ASSERT_EQ(lines.size(), 1u + 48u * 34u);
    EXPECT_EQ(lines[0], "d1_A,d2_A,R");
    // Twenty characters reach just the first digit of R, which also rules out a minus sign there.
    EXPECT_EQ(lines[1].substr(0, 20), "13.726666,9.666667,0");
    // The search's result stays what it was without the surface.
    EXPECT_EQ(run.out, RunCli({"refine", "standard.pks"}).out);
    // A refused search must fail without leaving an output file behind.
    const CliRun refused = RunCli({"refine", "standard.pks", "--d1", "150", "--surface", "s.csv"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_FALSE(std::filesystem::exists("s.csv"));
}

}  // namespace
}  // namespace lemvo::test
