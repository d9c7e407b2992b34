// lemvo-cli on a German desktop: under a comma locale every number of the
// tables, the JSON and the written peak sets keeps its decimal point, the same
// text for text as in the C locale.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/files/comma_locale.h"

namespace lemvo::test {
namespace {

// One run's texts and the peak set it wrote, if any.
std::string Outcome(const std::vector<std::string>& words) {
    std::filesystem::remove("out.pks");
    const CliRun run = RunCli(words);
    const std::string written =
        std::filesystem::exists("out.pks") ? ReadBytes("out.pks") : std::string("(none)");
    return std::to_string(run.status) + "\n" + run.out + "\n" + run.err + "\n" + written;
}

class CommaLocaleTest : public CliTest,
                        public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(CommaLocaleTest, NumbersKeepThePoint) {
    const std::string plain = Outcome(GetParam());
    std::string comma;
    {
        const testing::CommaLocale locale;
        if (!locale.active()) {
            GTEST_SKIP() << testing::CommaLocale::MissingMessage();
        }
        comma = Outcome(GetParam());
    }
    EXPECT_EQ(comma, plain);
    EXPECT_FALSE(testing::HasDecimalComma(plain)) << plain;
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, CommaLocaleTest,
    ::testing::Values(std::vector<std::string>{"q", "14.2", "10"},
                      std::vector<std::string>{"q", "14,2", "10"},
                      std::vector<std::string>{"q", "14.2", "10", "--json"},
                      std::vector<std::string>{"fit", "standard.pks", "-o", "out.pks"},
                      std::vector<std::string>{"fit", "standard.pks", "--json"},
                      std::vector<std::string>{"refine", "standard.pks", "-o", "out.pks"},
                      std::vector<std::string>{"refine", "standard.pks", "--json"},
                      std::vector<std::string>{"minerals", "--json"}));

TEST_F(CliTest, CommaLocaleShowsTheWorkedExamplesResult) {
    const testing::CommaLocale locale;
    if (!locale.active()) {
        GTEST_SKIP() << testing::CommaLocale::MissingMessage();
    }
    const CliRun fit = RunCli({"fit", "standard.pks", "--d1", "14.2", "-o", "out.pks"});
    EXPECT_NE(fit.out.find("8  58.282  -0.132578  0.996            678\n"), std::string::npos)
        << fit.out;
    const std::string written = ReadBytes("out.pks");
    EXPECT_EQ(written.substr(written.size() - 10), "14.2\r\n10\r\n");
}

}  // namespace
}  // namespace lemvo::test
