#pragma once

#include <string>
#include <vector>

namespace lemvo {

// How the report writes the numbers of one column: all with the same
// decimals, so that they line up at the point and a reader compares them
// digit by digit.

// The decimals that give the largest magnitude among the finite `values`
// `significant` significant digits, kept within minDecimals ... maxDecimals
// (minDecimals for a column without a finite value other than 0).
int ColumnDecimals(const std::vector<double>& values, int significant, int minDecimals,
                   int maxDecimals);

// "%.<decimals>f" with the decimal point under any locale, without the minus
// of a value that shows as zero; "n/a" for a value that is not finite.
std::string ColumnNumber(double value, int decimals);

// The decimals that tick labels a `step` apart need to tell each from the
// next: 0.0005 gives 4, 2 gives 0, 0.25 gives 2.
int StepDecimals(double step);

}  // namespace lemvo
