/*
 * Checks the texts that numbers are turned into: fixed decimals, general forms with precision and
 * width, order labels, CSV numbers and zeros without a minus. Small tables give the expected text
 * by hand, while the general formatter is compared with snprintf over special and random values.
 * That comparison needs the process's locale to be "C", since snprintf follows the locale. A
 * separate test switches to a comma locale and expects the point to stay.
 */
#include "model/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/files/comma_locale.h"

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

// The fixed formatters keep the minus of a value rounded away, as -0.3f gives "-0" at no decimals.
// NaN and both infinities become "n/a" here, unlike in FormatDecimal, which must match snprintf's
// own text for them.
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

// The largest double is about 1.797e308, so its whole part has 309 digits. A shorter result would
// mean that the text was cut.
TEST(FormatFixedTest, WritesTheLargestDoubleWhole) {
    const std::string text = FormatFixed0(std::numeric_limits<double>::max());
    EXPECT_EQ(text.size(), 309u);
    EXPECT_EQ(text.substr(0, 6), "179769");
}

// The same format written twice: as a printf string and as the arguments for FormatDecimal. Both
// must agree, so "%9.3f" goes with 'f', 3, 9; a width of 0 stands for no padding.
struct FormRow {
    const char* printf;  // what the C library writes in the "C" locale
    char form;
    int precision;
    int width;
};

// Every form the program writes, compared with the C library's own text in the
// "C" locale: the same digits, the same rounding of halfway cases, the same
// padding, for values of every size and sign.
// Outside the windows' specified texts no value shows as "-0": a negative
// zero or a small negative value rounded away reads as a plain zero.
TEST(WithoutNegativeZeroTest, DropsTheMinusOfAZeroText) {
    // The minus goes only when the digits before any exponent are all zero, so "-0.000100" and
    // "-1e-05" keep theirs. Padded text keeps its width: "   -0" becomes "    0", five characters
    // each. Texts without a digit, such as "-" and "-inf", stay as they are.
    const struct {
        std::string text;
        std::string shown;
    } rows[] = {
        {"-0", "0"},
        {"-0.000", "0.000"},
        {"   -0", "    0"},
        {"-0e+00", "0e+00"},
        {"-0.001", "-0.001"},
        {"-10", "-10"},
        {"-0.5", "-0.5"},
        {"-1e-05", "-1e-05"},
        {"0", "0"},
        {"-inf", "-inf"},
        {"-nan", "-nan"},
        {"n/a", "n/a"},
        {"", ""},
        {"-", "-"},
        {"-0.000100", "-0.000100"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(WithoutNegativeZero(row.text), row.shown) << row.text;
    }
    for (double zero : {0.0, -0.0}) {
        EXPECT_EQ(FormatCsvNumber(zero), "0");
        EXPECT_EQ(FormatCsvNumber(zero, 6), "0");
        EXPECT_EQ(FormatCsvFloat(zero), "0");
    }
    // Here the minus comes from rounding, not from a negative zero: -0.3f is first written as
    // "-0", then loses its sign.
    EXPECT_EQ(WithoutNegativeZero(FormatFixed0(-0.3f)), "0");
    EXPECT_EQ(WithoutNegativeZero(FormatFixed3(-0.0004)), "0.000");
}

TEST(FormatDecimalTest, WritesWhatTheCLocalesPrintfWrites) {
    const FormRow forms[] = {
        {"%.3f", 'f', 3, 0},  {"%.0f", 'f', 0, 0},   {"%.6f", 'f', 6, 0},  {"%.6g", 'g', 6, 0},
        {"%.9g", 'g', 9, 0},  {"%.17g", 'g', 17, 0}, {"%1.3f", 'f', 3, 1}, {"%2.3f", 'f', 3, 2},
        {"%3.3g", 'g', 3, 3}, {"%9.3f", 'f', 3, 9},
    };
    // 0.5, 1.5 and 2.5 are exact ties at no decimals, so they show the rule for halves. 0.0005,
    // 0.0015 and 0.9995 have no exact binary form, so at three decimals the stored value decides
    // which way they go.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.0005,
                                  0.0015,
                                  2.5,
                                  0.5,
                                  1.5,
                                  -2.5,
                                  0.9995,
                                  14.2f,
                                  0.1f,
                                  1e-7,
                                  123456789.0,
                                  1e21,
                                  3.0e38f,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::quiet_NaN()};
    // The fixed seed repeats the same values on each run with the same library, so a failure can
    // be reproduced.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    for (int i = 0; i < 3000; ++i) {
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
        values.push_back(static_cast<float>(values.back()));  // the model's 32-bit values
    }
    for (const FormRow& form : forms) {
        for (const double value : values) {
            // The longest text here is the largest double under "%.6f": 309 digits, the point and
            // 6 decimals, 316 characters plus the terminator.
            char expected[400];
            std::snprintf(expected, sizeof expected, form.printf, value);
            ASSERT_EQ(FormatDecimal(value, form.form, form.precision, form.width), expected)
                << form.printf << " of " << std::hexfloat << value;
        }
    }
}

TEST(FormatDecimalTest, CutsTheTextToTheBufferAsSnprintfDoes) {
    char buffer[6];
    // The full text "   14.200" has 9 characters, and that length is returned although only 5 fit
    // beside the terminator. A result of at least the buffer's size thus tells the caller that the
    // text was cut.
    EXPECT_EQ(FormatDecimalTo(buffer, sizeof buffer, 14.2, 'f', 3, 9), 9u);
    EXPECT_STREQ(buffer, "   14");
    EXPECT_EQ(FormatDecimalTo(buffer, sizeof buffer, 0.25, 'f', 2), 4u);
    EXPECT_STREQ(buffer, "0.25");
    // A size of 1 leaves room for the terminator alone, yet the full length is still returned.
    EXPECT_EQ(FormatDecimalTo(buffer, 1, 0.25, 'f', 2), 4u);
    EXPECT_STREQ(buffer, "");
}

// A German desktop: the process's locale writes "0,5", the program's texts
// keep the point.
TEST(FormatDecimalTest, KeepsThePointUnderACommaLocale) {
    const testing::CommaLocale comma;
    if (!comma.active()) {
        GTEST_SKIP() << testing::CommaLocale::MissingMessage();
    }
    EXPECT_EQ(FormatFixed3(6.22f), "6.220");
    EXPECT_EQ(FormatFixed3(0.9962751), "0.996");
    EXPECT_EQ(FormatFixed0(677.8), "678");
    // Nine digits show that 14.2f lies just below 14.2; the next line passes the double, and three
    // digits.
    EXPECT_EQ(FormatDecimal(14.2f, 'g', 9), "14.1999998");
    EXPECT_EQ(FormatDecimal(14.2, 'g', 3, 3), "14.2");
}

}  // namespace
}  // namespace lemvo
