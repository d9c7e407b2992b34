#pragma once

#include <string>

namespace lemvo {

// Whether a file name is one of the measured-pattern formats that no peak
// table shares (.raw .uxd .xrdml .rd .sd .udf .cpi .xy, or compressed .gz
// .bz2, in any case), so that a .csv or .txt stays a peak table or a peak set
// file.
bool IsPatternFileName(const std::string& path);

// Whether `path` names a peak table rather than a peak set file: a name that
// does not end in ".pks" (any case) whose first line that is not empty or a
// comment has two fields or more. A file that cannot be opened is not a table
// (the peak set reader then reports why).
bool IsPeakTableFile(const std::string& path);

}  // namespace lemvo
