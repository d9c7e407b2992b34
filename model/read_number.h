#pragma once

#include <string_view>

namespace lemvo {

// An edit field is read through a 20-byte buffer: at most 19 characters count.
inline constexpr int kFieldTextLimit = 19;
inline constexpr int kFieldBufferSize = kFieldTextLimit + 1;  // the terminator included

// Converts the longest leading decimal number of `text` (after white space:
// optional sign, digits, optional "." and fraction digits, optional exponent
// "e"/"E" with optional sign and digits) and ignores the rest. Text without such
// a prefix gives 0. No hexadecimal, "inf" or "nan". A value beyond the 32-bit
// range gives the largest finite float of its sign.
float ReadNumber(std::string_view text);

// ReadNumber of the first kFieldTextLimit characters of an edit field's text.
float ReadFieldNumber(std::string_view text);

// The white space ReadNumber skips before a number (space, tab, line feed,
// vertical tab, form feed, carriage return) and its digits 0 ... 9, the same
// under every locale.
bool IsNumberBlank(char c);
bool IsNumberDigit(char c);

}  // namespace lemvo
