#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "analysis/peak_input.h"
#include "cli/arguments.h"
#include "model/order_tables.h"

namespace lemvo {

// Reads the peak table `input.path` into `input`: positions and breadths of the
// orders its rows are assigned to (their texts the shortest that read back
// exactly, so -o writes a peak set file of the same values), the selection
// derived, then `orders` replaces it; D1 and D2 are `d1` and `d2`, which a
// table needs since it holds none. Peaks left out are named on `err`. Returns
// kExitOk, kExitUsage without d-spacings, or kExitFailure for a table that
// cannot be read (the message says which line and why).
int LoadPeakTableInput(const Arguments& args, PeakInput& input,
                       const std::optional<OrderFlags>& orders, std::ostream& err);

}  // namespace lemvo
