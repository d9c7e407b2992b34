/*
 * Puts the global mineral table and peak file name back to their starting values.
 */
#include "files/file_records.h"

#include "files/mineral_file.h"
#include "files/peak_file.h"

namespace lemvo {

void ResetFileRecords() {
    gMineralTable = MineralTable{};
    CurrentPeakFileName = kStartPeakFileName;
}

}  // namespace lemvo
