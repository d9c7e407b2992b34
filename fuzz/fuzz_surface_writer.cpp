// refine's surface CSV writer on any grid and any R values (not-a-number,
// infinities and -0 among them): the header first, one line per grid point in
// the search's order, and every value reads back as the same 32-bit float,
// "0" for either zero and an empty field for a value that is not finite.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "cli/surface_csv.h"
#include "fuzz/fuzz_check.h"

namespace {

float TakeFloat(const std::uint8_t* data, std::size_t size, std::size_t& pos) {
    float value = 0.0f;
    const std::size_t n = pos < size ? std::min(sizeof value, size - pos) : 0;
    if (n > 0)
        std::memcpy(&value, data + pos, n);
    pos += n;
    return value;
}

// One field of a written line holds exactly `value`.
void CheckField(std::string_view field, float value) {
    if (!std::isfinite(value)) {
        LEMVO_FUZZ_CHECK(field.empty());
        return;
    }
    if (value == 0.0f) {
        LEMVO_FUZZ_CHECK(field == "0");
        return;
    }
    float back = 0.0f;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), back);
    LEMVO_FUZZ_CHECK(ec == std::errc());
    LEMVO_FUZZ_CHECK(end == field.data() + field.size());
    LEMVO_FUZZ_CHECK(back == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // Grids of at most 16 × 16 points: the search's own are about 100 × 100,
    // and the writer does the same per line whatever the size.
    lemvo::RefinementSurface surface;
    const std::size_t n1 = data[0] % 17;
    const std::size_t n2 = data[1] % 17;
    std::size_t pos = 2;
    for (std::size_t i = 0; i < n1; ++i)
        surface.d1.push_back(TakeFloat(data, size, pos));
    for (std::size_t j = 0; j < n2; ++j)
        surface.d2.push_back(TakeFloat(data, size, pos));
    for (std::size_t k = 0; k < n1 * n2; ++k)
        surface.R.push_back(TakeFloat(data, size, pos));

    const std::string csv = lemvo::ComposeSurfaceCsv(surface);
    LEMVO_FUZZ_CHECK(!csv.empty() && csv.back() == '\n');
    std::string_view rest(csv);
    std::size_t line = 0;
    while (!rest.empty()) {
        const std::size_t eol = rest.find('\n');
        LEMVO_FUZZ_CHECK(eol != std::string_view::npos);
        const std::string_view text = rest.substr(0, eol);
        rest.remove_prefix(eol + 1);
        if (line == 0) {
            LEMVO_FUZZ_CHECK(text == "d1_A,d2_A,R");
        } else {
            const std::size_t point = line - 1;
            LEMVO_FUZZ_CHECK(point < n1 * n2);
            const std::size_t first = text.find(',');
            LEMVO_FUZZ_CHECK(first != std::string_view::npos);
            const std::size_t second = text.find(',', first + 1);
            LEMVO_FUZZ_CHECK(second != std::string_view::npos);
            LEMVO_FUZZ_CHECK(text.find(',', second + 1) == std::string_view::npos);
            const std::size_t i = point / n2;
            const std::size_t j = point % n2;
            CheckField(text.substr(0, first), surface.d1[i]);
            CheckField(text.substr(first + 1, second - first - 1), surface.d2[j]);
            CheckField(text.substr(second + 1), surface.At(i, j));
        }
        ++line;
    }
    LEMVO_FUZZ_CHECK(line == 1 + n1 * n2);
    return 0;
}
