#pragma once

#include <string>

#include "platform/platform_types.h"

namespace lemvo {

class AnalysisLink;

// Whether a file dropped onto the analysis dialog is a peak table of another
// program rather than a measured pattern, as every command tells it
// (DetectFileKind).
bool IsDroppedPeakTable(const std::string& path);

// Fills the analysis dialog from the table: each peak is assigned to its
// order (by the order column, or by the expected places for the D1 and D2 of
// the fields, Cu Kα), the positions and breadths go into the fields and are
// applied as a loaded peak set file is. A table that cannot be read or
// assigned is reported (with its line) and changes nothing; peaks left out
// are named. Returns whether the fields were filled.
bool FillFromPeakTable(AnalysisLink& link, HWND owner, const std::string& path);

}  // namespace lemvo
