#pragma once

#include <string>

namespace lemvo {

// D1 and D2 as the peak set file stores them: six significant places at most,
// fixed or scientific, trailing zeros removed (14.2, 10, 1e-04, 1.234567e+08).
std::string FormatStreamNumber(float value);

}  // namespace lemvo
