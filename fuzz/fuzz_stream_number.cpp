// FormatStreamNumber on any float: a short text that the token reader takes
// whole, and that reads back within the format's six places.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "files/stream_number.h"
#include "files/text_reader.h"
#include "fuzz/fuzz_check.h"
#include "model/read_number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < sizeof(float)) {
        return 0;
    }
    float value;
    // Any bit pattern can arrive here, NaN, infinities and subnormals included; bytes after the
    // fourth are ignored.
    std::memcpy(&value, data, sizeof value);
    std::string text = lemvo::FormatStreamNumber(value);
    LEMVO_FUZZ_CHECK(!text.empty() && text.size() <= 16);
    if (std::isnan(value)) {
        LEMVO_FUZZ_CHECK(text == "0");
        return 0;
    }

    lemvo::TextReader reader(text);
    std::optional<float> token = reader.ReadToken();
    LEMVO_FUZZ_CHECK(token.has_value() && reader.AtEnd());
    float back = lemvo::ReadNumber(text);
    LEMVO_FUZZ_CHECK(*token == back);
    // Comparing values cannot tell -0 from 0, so the sign is tested separately.
    LEMVO_FUZZ_CHECK(std::signbit(back) == std::signbit(value));

    // An infinity is expected to read back near the largest finite float of the same sign.
    double v = std::isinf(value) ? std::copysign(double{std::numeric_limits<float>::max()}, value)
                                 : double{value};
    double error = std::fabs(double{back} - v);
    bool scientific = text.find('e') != std::string::npos;
    std::size_t point = text.find('.');
    if (scientific) {
        // The small constant covers the tiniest subnormals, whose spacing of about 1.4e-45 exceeds
        // the relative bound.
        LEMVO_FUZZ_CHECK(error <= 1e-6 * std::fabs(v) + 2e-45);
    } else {
        LEMVO_FUZZ_CHECK(point == std::string::npos || text.size() - point - 1 <= 6);
        // Half a unit of the sixth decimal is 5e-7; the relative part allows for rounding to the
        // nearest float.
        LEMVO_FUZZ_CHECK(error <= 5.0001e-7 + 1e-7 * std::fabs(v));
    }
    return 0;
}
