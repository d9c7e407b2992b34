#pragma once

#include <cstddef>
#include <string>

namespace lemvo {

// The texts the windows and the command-line tool show for model values.
// A value that is not finite shows "n/a" in place of its number.
inline constexpr const char* kNotAvailableText = "n/a";

std::string FormatFixed3(double value);   // "%.3f"
std::string FormatFixed0(double value);   // "%.0f"
std::string FormatOrderLabel(int order);  // "00%d": 001 ... 008

// `text`, a number as one of the forms here writes it, without the minus of a
// value that shows as zero: "-0" and "-0.000" (a negative zero, or a small
// negative value rounded away) become "0" and "0.000", blanks in front kept.
// The windows' "%.3f" and "%.0f" texts keep the C library's sign where they are
// specified; every other output shows no "-0", which reads as a result that
// means something.
std::string WithoutNegativeZero(std::string text);

// The C library's "%<width>.<precision>f" (form 'f') or "%<width>.<precision>g"
// (form 'g') exactly as the "C" locale writes them, whatever locale the process
// runs in: every number the program shows, reads or writes keeps its decimal
// point, so a German desktop neither shows "6,220" nor saves a file that no
// reader takes. Infinities and NaNs read "inf", "-inf", "nan", "-nan".
//
// Writes at most size - 1 characters and a terminator into `out` (when size is
// above 0), as snprintf does, makes no allocation, and returns the length of
// the whole text.
std::size_t FormatDecimalTo(char* out, std::size_t size, double value, char form, int precision,
                            int width = 0);
std::string FormatDecimal(double value, char form, int precision, int width = 0);

// The shortest text that reads back as the same double, with a decimal point
// under any locale ("inf", "-inf", "nan" for a value that is not finite).
std::string ShortestNumberText(double value);

// A number in the shortest form that reads back as the same double with at
// most `digits` significant digits, with a decimal point under any locale;
// "" for a value that is not finite and "0" for either zero.
std::string FormatCsvNumber(double value, int digits = 17);
// FormatCsvNumber's text of a value with `digits` significant digits, "n/a"
// when it is not finite, as the tables show numbers.
std::string SignificantText(double value, int digits);
// The shortest text that reads back as the same 32-bit float (of a value that
// is one); "" for a value that is not finite and "0" for either zero.
std::string FormatCsvFloat(double value);

}  // namespace lemvo
