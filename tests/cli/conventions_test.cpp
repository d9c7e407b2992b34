// Command-line conventions a Unix user expects, as a table of command lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/cli/json_value.h"

namespace lemvo::test {
namespace {

struct CommandLine {
    std::vector<std::string> words;
    int status;
    std::string outStart;  // what standard output begins with
    std::string err;       // standard error, exactly
};

const std::string kCommaD1 =
    "lemvo-cli: option '--d1': d-spacing '14,5' is not wholly a number (the decimal separator "
    "is '.')\n";

const CommandLine kCommandLines[] = {
    // A decimal comma in a d-spacing is refused as in --wavelength, for every
    // command that takes one; a unit after the number stays allowed.
    {{"fit", "standard.pks", "--d1", "14,5"}, 2, "", kCommaD1},
    {{"refine", "standard.pks", "--d1=14,5"}, 2, "", kCommaD1},
    {{"batch", "standard.pks", "--d1", "14,5", "--csv"}, 2, "", kCommaD1},
    {{"peaks", "standard.pks", "--d1", "14,5", "--d2", "10"}, 2, "", kCommaD1},
    {{"fit", "standard.pks", "--d2", " -0,5"},
     2,
     "",
     "lemvo-cli: option '--d2': d-spacing ' -0,5' is not wholly a number (the decimal separator "
     "is '.')\n"},
    {{"fit", "standard.pks", "--d1", "14.5 Å", "--d2", "10,"},
     0,
     "D1 (Å)  D2 (Å)\n14.500  10.000\n",
     ""},
    // A header of Greek names with units, as the help describes it.
    {{"fit", "greek.csv", "--d1", "14.2", "--d2", "10"}, 0, "D1 (Å)  D2 (Å)\n14.200  10.000\n", ""},
};

class ConventionsTest : public CliTest, public ::testing::WithParamInterface<CommandLine> {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        WriteBytes("greek.csv", "2θ,β [°]\n6.22,0.40\n12.46,0.55\n18.75,0.25\n");
    }
};

TEST_P(ConventionsTest, CommandLine) {
    const CommandLine& expected = GetParam();
    const CliRun run = RunCli(expected.words);
    EXPECT_EQ(run.status, expected.status) << run.err;
    EXPECT_EQ(run.out.substr(0, expected.outStart.size()), expected.outStart) << run.out;
    if (expected.outStart.empty() && expected.status != 0) {
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(run.err, expected.err);
}

INSTANTIATE_TEST_SUITE_P(Table, ConventionsTest, ::testing::ValuesIn(kCommandLines));

std::vector<std::string> Keys(const JsonValue& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.members)
        keys.push_back(key);
    return keys;
}

TEST_F(CliTest, StatisticsHoldEveryKeyForEveryNumberOfPoints) {
    const std::vector<std::string> all = {"R",          "anode",        "intercept", "intercept_se",
                                          "mean_size",  "mean_size_ci", "n",         "r_p_value",
                                          "r_test",     "residual_sd",  "slope",     "slope_se",
                                          "wavelength", "weighted",     "x0"};
    const struct {
        const char* orders;
        const char* n;
        const char* rTest;  // the JSON text of r_test
    } rows[] = {{"1", "1", "null"},
                {"1,2", "2", "no test possible"},
                {"1,2,5", "3", "null"},
                {"all", "8", "null"}};
    for (const auto& row : rows) {
        for (const char* command : {"fit", "refine"}) {
            const CliRun run = RunCli({command, "standard.pks", "--orders", row.orders, "--json"});
            const std::optional<JsonValue> json = ParseJson(run.out);
            ASSERT_TRUE(json.has_value()) << run.out;
            const JsonValue& s = (*json)["statistics"];
            EXPECT_EQ(Keys(s), all) << command << " --orders " << row.orders;
            EXPECT_EQ(s["n"].text, row.n);
            const bool null = std::string(row.rTest) == "null";
            EXPECT_EQ(s["r_test"].kind == JsonValue::Kind::kNull, null);
            EXPECT_EQ(s["r_test"].text, null ? "" : row.rTest);
        }
    }
}

}  // namespace
}  // namespace lemvo::test
