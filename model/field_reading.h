#pragma once

#include <string>
#include <string_view>

namespace lemvo {

// What an edit field's text reads as (ReadFieldNumber) and, where the text is
// not wholly that number, why: the reading itself stays as it is, but the
// windows can say that "14,2" was taken as 14.
struct FieldReading {
    float value = 0.0f;  // ReadFieldNumber of the text
    bool whole = true;   // the text is that number and nothing else (blanks aside)
    // Empty when whole, else "reads as 14: the decimal separator is '.'" and
    // the like; numbers with a decimal point under any locale.
    std::string note;
};

// A blank text reads as 0 without a note: an empty field is not a mistake.
FieldReading ExplainFieldText(std::string_view text);

// The shortest text that reads back as `value` as a 32-bit float, with a
// decimal point under any locale ("14", "0.25", "3.4028235e+38").
std::string ShortestFloatText(float value);

}  // namespace lemvo
