#include "files/stream_number.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace lemvo {

// The format is defined on 80-bit extended arithmetic; its rounding of the
// last places depends on it.
static_assert(std::numeric_limits<long double>::digits == 64,
              "FormatStreamNumber needs long double to be the 80-bit extended format");

namespace {

using Extended = long double;

// Powers of ten up to what a float's exponent range needs, each the extended
// value nearest to the exact power.
constexpr int kMaxPower = 50;

const std::array<Extended, kMaxPower + 1>& PowersOfTen() {
    static const std::array<Extended, kMaxPower + 1> powers = [] {
        std::array<Extended, kMaxPower + 1> table{};
        for (int e = 0; e <= kMaxPower; ++e) {
            std::string text = "1e" + std::to_string(e);
            table[e] = std::strtold(text.c_str(), nullptr);
        }
        return table;
    }();
    return powers;
}

Extended PowerOfTen(int e) {
    return PowersOfTen()[e];
}

}  // namespace

std::string FormatStreamNumber(float value) {
    if (std::isnan(value)) {
        return "0";
    }
    if (std::isinf(value)) {
        value = std::signbit(value) ? -std::numeric_limits<float>::max()
                                    : std::numeric_limits<float>::max();
    }

    std::string text;
    if (std::signbit(value)) {
        text.push_back('-');
    }
    Extended m = std::fabs(static_cast<Extended>(value));
    if (m == 0) {
        text.push_back('0');
        return text;
    }

    // Exponent estimate: c is the binary exponent (1 <= m / 2^c < 2); 2466/8192
    // stands for log10(2). The quotient truncates toward zero.
    int c = std::ilogb(m);
    int E = (2466 * c) / 8192;
    // m = v / 10^E; for E < 0 the multiplication by the (exact) power 10^-E
    // rounds once, as the division by an exact 10^E would.
    m = E >= 0 ? m / PowerOfTen(E) : m * PowerOfTen(-E);
    if (m < 1) {
        m = 10 * m;
        E = E - 1;
    }
    // The estimate can be one too low: m lies in [1, 20).

    const bool fixed = E >= -4 && E <= 6;

    // Round once, half up, at the sixth decimal place (fixed) or the sixth
    // place after the leading digit (scientific); normalise afterwards.
    m += fixed ? 5 / PowerOfTen(E + 7) : 5 / PowerOfTen(7);
    if (m >= 10) {
        m = m / 10;
        E = E + 1;
    }

    auto nextDigit = [&m] {
        int digit = static_cast<int>(m);  // 0 <= m < 10 here
        m = (m - digit) * 10;
        return static_cast<char>('0' + digit);
    };

    std::string places;  // the six places after the point
    if (fixed) {
        if (E >= 0) {
            for (int i = 0; i < E + 1; ++i) {
                text.push_back(nextDigit());
            }
            for (int i = 0; i < 6; ++i) {
                places.push_back(nextDigit());
            }
        } else {
            text.push_back('0');
            places.assign(static_cast<std::size_t>(-E - 1), '0');
            while (places.size() < 6) {
                places.push_back(nextDigit());
            }
        }
    } else {
        text.push_back(nextDigit());
        for (int i = 0; i < 6; ++i) {
            places.push_back(nextDigit());
        }
    }

    while (!places.empty() && places.back() == '0') {
        places.pop_back();
    }
    if (!places.empty()) {
        text.push_back('.');
        text += places;
    }

    if (!fixed) {
        text.push_back('e');
        text.push_back(E >= 0 ? '+' : '-');
        int magnitude = E >= 0 ? E : -E;
        if (magnitude < 10) {
            text.push_back('0');
        }
        text += std::to_string(magnitude);
    }
    return text;
}

}  // namespace lemvo
