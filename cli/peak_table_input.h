#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "cli/arguments.h"
#include "cli/peak_input.h"

namespace lemvo {

// Whether `path` names a peak table rather than a peak set file: a name that
// does not end in ".pks" (any case) whose first line that is not empty or a
// comment has two fields or more. A file that cannot be opened is not a table
// (the peak set reader then reports why).
bool IsPeakTableFile(const std::string& path);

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
