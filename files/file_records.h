#pragma once

namespace lemvo {

// Returns the program-wide records of the file formats (gMineralTable,
// CurrentPeakFileName) to their state at program start.
void ResetFileRecords();

}  // namespace lemvo
