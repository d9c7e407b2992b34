#pragma once

#include <string>

namespace lemvo {

// What a file holds for the analysis, told the same way for every window and
// command: by its name where the name is a pattern format's or ".pks", by its
// first lines otherwise (files/peak_table.h, LookAtText).
enum class FileKind {
    kPeakSet,    // a peak set file: ".pks", or one value a line
    kPeakTable,  // a peak table of another program: two fields or more a line
    kPattern,    // a measured pattern
    kRefused,    // none of these; `reason` says why
};

struct FileKindResult {
    FileKind kind = FileKind::kPeakSet;
    // A pattern told by its rows (2θ in even steps with counts), not only by
    // its name.
    bool scanRows = false;
    // For a pattern told by its name whose lines read as a table: why they
    // fail as a peak table ("" where they read).
    std::string tableError;
    std::string reason;  // why a file is refused
};

// The kind of the file `path`. A file that cannot be opened is taken for what
// its name says (a peak set file unless a pattern format's), so that its
// reader reports why.
FileKindResult DetectFileKind(const std::string& path);

// Whether a file name is one of the measured-pattern formats that no peak
// table shares (.raw .uxd .xrdml .rd .sd .udf .cpi .xy, or compressed .gz
// .bz2, in any case), so that a .csv or .txt stays a peak table or a peak set
// file.
bool IsPatternFileName(const std::string& path);

// The message for a measured pattern given where peaks are read: what to use
// instead.
std::string PatternGivenForPeaksText();

}  // namespace lemvo
