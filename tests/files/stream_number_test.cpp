#include "files/stream_number.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace lemvo {
namespace {

struct StreamRow {
    float value;
    const char* text;
};

class StreamNumberTest : public ::testing::TestWithParam<StreamRow> {};

TEST_P(StreamNumberTest, FormatsValue) {
    EXPECT_EQ(FormatStreamNumber(GetParam().value), GetParam().text) << GetParam().value;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMax = std::numeric_limits<float>::max();

INSTANTIATE_TEST_SUITE_P(Rows, StreamNumberTest,
                         ::testing::Values(
                             // The format's own examples.
                             StreamRow{14.2f, "14.2"}, StreamRow{10.0f, "10"},
                             StreamRow{0.001234567f, "0.001235"}, StreamRow{1234567.0f, "1234567"},
                             StreamRow{0.0001f, "1e-04"}, StreamRow{123456789.0f, "1.234567e+08"},
                             // Signs and zero.
                             StreamRow{0.0f, "0"}, StreamRow{-0.0f, "-0"},
                             StreamRow{-14.2f, "-14.2"}, StreamRow{1.0f, "1"},
                             StreamRow{0.5f, "0.5"}, StreamRow{0.1f, "0.1"},
                             StreamRow{100.0f, "100"},
                             // Six decimal places in the fixed form, fewer significant digits for
                             // small values.
                             StreamRow{0.00012f, "0.00012"}, StreamRow{1234567.875f, "1234567.875"},
                             StreamRow{0.9999997f, "1"}, StreamRow{9.9999995f, "9.999999"},
                             // The exponent estimate one too low: below 1e-4 scientific, at 1e7
                             // still fixed.
                             StreamRow{0.00009f, "9e-05"}, StreamRow{1e-5f, "1e-05"},
                             StreamRow{10000000.0f, "10000000"}, StreamRow{12345678.0f, "12345678"},
                             StreamRow{16777216.0f, "1.677722e+07"},
                             // Range ends: subnormals, the largest float, and values that are not
                             // finite (written as the nearest finite float, NaN as 0).
                             StreamRow{1e-40f, "9.999946e-41"},
                             StreamRow{std::numeric_limits<float>::denorm_min(), "1.401298e-45"},
                             StreamRow{std::numeric_limits<float>::min(), "1.175494e-38"},
                             StreamRow{kMax, "3.402823e+38"}, StreamRow{-kMax, "-3.402823e+38"},
                             StreamRow{kInf, "3.402823e+38"}, StreamRow{-kInf, "-3.402823e+38"},
                             StreamRow{std::numeric_limits<float>::quiet_NaN(), "0"}));

}  // namespace
}  // namespace lemvo
