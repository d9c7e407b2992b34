#include "model/number_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace lemvo {
namespace {

struct TextRow {
    double value;
    std::string fixed3;
    std::string fixed0;
};

class NumberTextTest : public ::testing::TestWithParam<TextRow> {};

TEST_P(NumberTextTest, FormatsFiniteValuesAndShowsNotAvailableOtherwise) {
    const TextRow& row = GetParam();
    EXPECT_EQ(FormatFixed3(row.value), row.fixed3);
    EXPECT_EQ(FormatFixed0(row.value), row.fixed0);
}

INSTANTIATE_TEST_SUITE_P(
    Values, NumberTextTest,
    ::testing::Values(TextRow{0.0005f, "0.001", "0"}, TextRow{0.9962751, "0.996", "1"},
                      TextRow{677.8012, "677.801", "678"}, TextRow{-0.0, "-0.000", "-0"},
                      TextRow{-0.3f, "-0.300", "-0"}, TextRow{14.2f, "14.200", "14"},
                      TextRow{1.0e20, "100000000000000000000.000", "100000000000000000000"},
                      TextRow{std::numeric_limits<double>::quiet_NaN(), "n/a", "n/a"},
                      TextRow{std::numeric_limits<double>::infinity(), "n/a", "n/a"},
                      TextRow{-std::numeric_limits<double>::infinity(), "n/a", "n/a"}));

TEST(FormatOrderLabelTest, PrefixesTwoZeros) {
    EXPECT_EQ(FormatOrderLabel(1), "001");
    EXPECT_EQ(FormatOrderLabel(8), "008");
}

TEST(FormatFixedTest, WritesTheLargestDoubleWhole) {
    const std::string text = FormatFixed0(std::numeric_limits<double>::max());
    EXPECT_EQ(text.size(), 309u);
    EXPECT_EQ(text.substr(0, 6), "179769");
}

}  // namespace
}  // namespace lemvo
