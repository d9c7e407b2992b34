/*
 * Checks how text becomes a 32-bit float. ReadNumber takes the longest decimal number at the start
 * of the text, gives 0 when there is none, and clamps to the largest float instead of returning
 * infinity. ReadFieldNumber does the same with only the first 19 characters. Two tables of texts
 * drive the two tests.
 */
#include "model/read_number.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

namespace lemvo {
namespace {

struct NumberRow {
    std::string text;
    float expected;
};

class ReadNumberTest : public ::testing::TestWithParam<NumberRow> {};

TEST_P(ReadNumberTest, ConvertsTheLongestDecimalPrefix) {
    const NumberRow& row = GetParam();
    const float value = ReadNumber(row.text);
    EXPECT_EQ(value, row.expected) << "text \"" << row.text << "\"";
    // -0.0f == 0.0f holds, so the comparison above would miss a lost sign; "-0" and "-1e-50" must
    // both keep it.
    EXPECT_EQ(std::signbit(value), std::signbit(row.expected)) << "text \"" << row.text << "\"";
}

// Enough zeros to push the digits alone far outside a double's range, so the exponent must be
// counted in before the range is judged: 1 followed by these zeros and "e-399" is 10.
const std::string k400Zeros(400, '0');

// An exponent without digits is left unread, so "1e+" gives 1. Hex stops at the x, giving 0, and
// the words for infinity and NaN are not numbers here.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ReadNumberTest,
    ::testing::Values(
        NumberRow{"", 0.0f}, NumberRow{"abc", 0.0f}, NumberRow{"   ", 0.0f},
        NumberRow{"14.2", 14.2f}, NumberRow{"  12.5", 12.5f}, NumberRow{" \t\r\n-3", -3.0f},
        NumberRow{"+7", 7.0f}, NumberRow{"-0", -0.0f}, NumberRow{".5", 0.5f}, NumberRow{"5.", 5.0f},
        NumberRow{"-.25", -0.25f}, NumberRow{".", 0.0f}, NumberRow{"+", 0.0f}, NumberRow{"-", 0.0f},
        NumberRow{"- 5", 0.0f}, NumberRow{"e5", 0.0f}, NumberRow{"1e", 1.0f},
        NumberRow{"1e+", 1.0f}, NumberRow{"1e-", 1.0f}, NumberRow{"1e5x", 100000.0f},
        NumberRow{"2.5E-1", 0.25f}, NumberRow{"5.e3", 5000.0f}, NumberRow{"12abc", 12.0f},
        NumberRow{"1,5", 1.0f}, NumberRow{"14.2 Å", 14.2f}, NumberRow{"0.1", 0.1f},
        NumberRow{"0x10", 0.0f}, NumberRow{"0X1p3", 0.0f}, NumberRow{"inf", 0.0f},
        NumberRow{"-inf", 0.0f}, NumberRow{"infinity", 0.0f}, NumberRow{"nan", 0.0f},
        NumberRow{"NAN(1)", 0.0f},
        // Beyond the 32-bit range: the largest float of the sign.
        NumberRow{"1e39", FLT_MAX}, NumberRow{"-1e39", -FLT_MAX},
        NumberRow{"3.4028236e38", FLT_MAX}, NumberRow{"1e999", FLT_MAX},
        NumberRow{"-1e999", -FLT_MAX}, NumberRow{"1e99999999999999999999", FLT_MAX},
        NumberRow{"1" + k400Zeros, FLT_MAX}, NumberRow{"1" + k400Zeros + "e-90", FLT_MAX},
        // Too small for a float (or even a double): zero of the sign.
        NumberRow{"1e-50", 0.0f}, NumberRow{"-1e-50", -0.0f}, NumberRow{"1e-999", 0.0f},
        NumberRow{"0." + k400Zeros + "1e-10", 0.0f}, NumberRow{"0e99999", 0.0f},
        // Long mantissas whose exponent brings them back into range.
        NumberRow{"0." + k400Zeros + "1e400", 0.1f}, NumberRow{"1" + k400Zeros + "e-399", 10.0f}));

struct FieldRow {
    std::string text;
    float expected;
};

class ReadFieldNumberTest : public ::testing::TestWithParam<FieldRow> {};

TEST_P(ReadFieldNumberTest, ReadsOnlyTheFirst19Characters) {
    const FieldRow& row = GetParam();
    EXPECT_EQ(ReadFieldNumber(row.text), row.expected) << "text \"" << row.text << "\"";
}

// Leading blanks count towards the 19 characters: after 18 blanks the 7 is still read, after 19 it
// is not. In the fourth row the cut falls just before "e3", so the value stays 14.2 instead of
// 14200.
INSTANTIATE_TEST_SUITE_P(
    FieldText, ReadFieldNumberTest,
    ::testing::Values(FieldRow{"14.200", 14.2f}, FieldRow{std::string(18, ' ') + "7", 7.0f},
                      FieldRow{std::string(19, ' ') + "7", 0.0f},
                      FieldRow{"14.2000000000000000e3", 14.2f},
                      FieldRow{"1234567890123456789012", static_cast<float>(1234567890123456789.0)},
                      FieldRow{"abc", 0.0f}));

}  // namespace
}  // namespace lemvo
