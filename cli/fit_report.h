#pragma once

#include <iosfwd>

#include "cli/json_writer.h"
#include "cli/peak_input.h"
#include "model/breadth_q_fit.h"
#include "model/order_q.h"

namespace lemvo {

// The texts both fit and refine print for one computed fit, plain and JSON, in
// the formats the windows show: Q "%.3f", ranks "00%d", R "%.3f", mean size
// "%.0f", "n/a" where a value is not a number.

// Q of each order and the broadening ranking, as the main dialog shows them.
void WriteQTable(std::ostream& out, const DSpacingPair& pair, const OrderFloats& q);
// Members d1, d2, q, q_text, rank, rank_text of the current JSON object.
void WriteQMembers(JsonWriter& json, const DSpacingPair& pair, const OrderFloats& q);

// The peak table, the ranking and the fitted line.
// The mean size is taken with `wavelength` (Å); the default gives exactly the
// size the windows show.
void WriteFitTable(std::ostream& out, const PeakInput& input, const DSpacingPair& pair,
                   const OrderQTable& table, const BreadthQFit& fit,
                   double wavelength = kWavelength);
// The Q members, then n, x, y, slope, intercept, R, R_text, mean_size,
// size_text of the current JSON object.
void WriteFitMembers(JsonWriter& json, const PeakInput& input, const DSpacingPair& pair,
                     const OrderQTable& table, const BreadthQFit& fit,
                     double wavelength = kWavelength);

}  // namespace lemvo
