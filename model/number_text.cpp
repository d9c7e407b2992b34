#include "model/number_text.h"

#include <cmath>
#include <cstdio>

namespace lemvo {
namespace {

std::string FormatFinite(const char* format, double value) {
    char small[64];
    const int length = std::snprintf(small, sizeof small, format, value);
    if (length < 0) {
        return kNotAvailableText;
    }
    if (static_cast<std::size_t>(length) < sizeof small) {
        return std::string(small, static_cast<std::size_t>(length));
    }
    // Fixed point of a large value: up to 309 integer digits.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

}  // namespace

std::string FormatFixed3(double value) {
    return std::isfinite(value) ? FormatFinite("%.3f", value) : kNotAvailableText;
}

std::string FormatFixed0(double value) {
    return std::isfinite(value) ? FormatFinite("%.0f", value) : kNotAvailableText;
}

std::string FormatOrderLabel(int order) {
    char text[16];
    std::snprintf(text, sizeof text, "00%d", order);
    return text;
}

}  // namespace lemvo
