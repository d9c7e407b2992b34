#pragma once

#include <string>

namespace lemvo {

// D1 and D2 as the peak set file stores them: six significant places at most,
// fixed or scientific, trailing zeros removed (14.2, 10, 1e-04, 1.234567e+08).
//
// Values that are not finite never come from the program's number reading;
// should one arrive, an infinity is written as the largest finite float of its
// sign ("3.402823e+38", which reads back as a finite value) and a NaN as "0",
// the value its text would read back as anyway.
std::string FormatStreamNumber(float value);

}  // namespace lemvo
