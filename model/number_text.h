#pragma once

#include <string>

namespace lemvo {

// The texts the windows and the command-line tool show for model values.
// A value that is not finite shows "n/a" in place of its number.
inline constexpr const char* kNotAvailableText = "n/a";

std::string FormatFixed3(double value);   // "%.3f"
std::string FormatFixed0(double value);   // "%.0f"
std::string FormatOrderLabel(int order);  // "00%d": 001 ... 008

}  // namespace lemvo
