// Command-line conventions a Unix user expects, as a table of command lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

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
};

class ConventionsTest : public CliTest, public ::testing::WithParamInterface<CommandLine> {};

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

}  // namespace
}  // namespace lemvo::test
