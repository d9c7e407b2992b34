#pragma once

#include <string>

#include "model/peak_set.h"

namespace lemvo {

// The SHA-256 of a peak set file as a report names it (the form `sha256sum`
// prints), for a report of the peaks `shown`: given only when the file's
// bytes, read now, still hold those positions and breadths, so that the
// digest names the bytes that were analysed and never those of a file changed
// or edited since. The orders chosen and D1/D2 are the analysis' own and may
// differ from the file's. Empty when the file cannot be read (only a regular
// file is), is larger than a peak set file can be, or holds other peaks.
std::string PeakFileSha256(const std::string& path, const PeakSet& shown);

}  // namespace lemvo
