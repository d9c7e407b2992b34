// lemvo-cli batch, and the refinement surface of refine --surface.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/breadth_q_fit.h"
#include "model/refinement.h"
#include "statistics/refinement_surface.h"
#include "tests/cli/cli_fixture.h"
#include "tests/cli/json_value.h"

namespace lemvo::test {
namespace {

class BatchTest : public CliTest {};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(BatchTest, OneRowPerFileAndFailuresGoOn) {
    WriteBytes("table.csv", "2theta,FWHM\n12.46,0.55\n31.50,0.62\n");
    WriteBytes("bad,name.csv", "2theta,FWHM\n12.46,x\n");
    const CliRun run = RunCli({"batch", "standard.pks", "missing.pks", "bad,name.csv", "table.csv",
                               "--d1", "14.2", "--d2", "10", "--refine", "--csv"});
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out;
    EXPECT_EQ(lines[0],
              "file,status,n,orders,d1_A,d2_A,slope,intercept,R,mean_size_A,mean_size_low_A,"
              "mean_size_high_A,best_d1_A,best_d2_A,best_R");
    // The sample's fit and the search's best pair, in texts that read back exactly.
    BreadthQFit fit;
    OrderQTable table;
    PeakSet peaks;
    const float positions[] = {6.22f, 12.46f, 18.75f, 25.08f, 31.50f, 38.00f, 44.62f, 51.38f};
    const float breadths[] = {0.40f, 0.55f, 0.25f, 0.33f, 0.62f, 0.36f, 0.22f, 0.55f};
    for (int l = 1; l <= 8; ++l) {
        peaks.position[static_cast<std::size_t>(l)] = positions[l - 1];
        peaks.breadth[static_cast<std::size_t>(l)] = breadths[l - 1];
        peaks.selected[static_cast<std::size_t>(l)] = 1;
    }
    RecomputeFit(DSpacingPair{14.2f, 10.0f}, peaks, table, fit);
    std::vector<std::string> fields;
    std::istringstream row(lines[1]);
    for (std::string f; std::getline(row, f, ',');)
        fields.push_back(f);
    ASSERT_EQ(fields.size(), 15u);
    EXPECT_EQ(fields[0], "standard.pks");
    EXPECT_EQ(fields[1], "ok");
    EXPECT_EQ(fields[2], "8");
    EXPECT_EQ(fields[3], "1 2 3 4 5 6 7 8");
    EXPECT_EQ(std::strtof(fields[6].c_str(), nullptr), fit.slope);
    EXPECT_EQ(std::strtof(fields[8].c_str(), nullptr), fit.R);
    EXPECT_EQ(std::strtod(fields[9].c_str(), nullptr), MeanSize(fit.slope, fit.intercept));
    EXPECT_LT(std::strtod(fields[10].c_str(), nullptr), std::strtod(fields[9].c_str(), nullptr));
    EXPECT_EQ(fields[12], "14.6466875");
    EXPECT_EQ(fields[13], "10.306682");

    EXPECT_EQ(lines[2].rfind("missing.pks,cannot open peak set file 'missing.pks': ", 0), 0u);
    EXPECT_EQ(
        lines[3],
        "\"bad,name.csv\",\"cannot read peak table 'bad,name.csv': line 2: breadth 'x' is not "
        "a number (the decimal separator is '.' unless columns are separated by ';' or "
        "tabs)\",,,,,,,,,,,,,");
    // Two orders: no interval, and the row is still ok.
    EXPECT_EQ(lines[4].substr(0, 31), "table.csv,ok,2,2 5,14.2,10,80.7");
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
        ASSERT_EQ(fields.size(), 12u) << lines[1];
        EXPECT_EQ(fields[1], "ok");
        EXPECT_EQ(fields[2], "8");
        const double low = std::strtod(fields[10].c_str(), nullptr);
        const double high = std::strtod(fields[11].c_str(), nullptr);
        EXPECT_LT(low, 250.0);
        EXPECT_GT(high, 250.0);
    }
    const CliRun without = RunCli({"batch", pattern, "--csv"});
    EXPECT_EQ(without.status, 1);
    EXPECT_NE(without.out.find("a pattern holds no d-spacings: give --d1 and --d2"),
              std::string::npos);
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
    EXPECT_EQ(first["mean_size_ci"].items.size(), 2u);
    EXPECT_FALSE(first.Has("best"));

    EXPECT_EQ(RunCli({"batch", "standard.pks", "--csv", "--json"}).status, 2);
    EXPECT_EQ(RunCli({"batch", "standard.pks", "--d1", "abc"}).status, 2);
    EXPECT_EQ(RunCli({"batch"}).status, 2);
}

TEST_F(BatchTest, RefineSurfaceWritesTheSearchedGrid) {
    const CliRun run = RunCli({"refine", "standard.pks", "--surface", "surface.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(ReadBytes("surface.csv"));
    ASSERT_EQ(lines.size(), 1u + 48u * 34u);
    EXPECT_EQ(lines[0], "d1_A,d2_A,R");
    EXPECT_EQ(lines[1].substr(0, 20), "13.726666,9.666667,0");
    // The search's result stays what it was without the surface.
    EXPECT_EQ(run.out, RunCli({"refine", "standard.pks"}).out);
    const CliRun refused = RunCli({"refine", "standard.pks", "--d1", "150", "--surface", "s.csv"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_FALSE(std::filesystem::exists("s.csv"));
}

}  // namespace
}  // namespace lemvo::test
