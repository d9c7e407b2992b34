#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "profile/phase_reflections.h"

namespace lemvo {

inline constexpr const char* kReferenceLineFileName = "reference_lines.dat";

// The reference lines as read: the lines of the table, every line that could
// not be read with its number and why ("line 12: ..."), and where they came
// from (the file's path, or "" for the program's own table).
struct ReferenceLineTable {
    std::vector<PhaseReflection> lines;
    std::vector<std::string> problems;
    std::string source;
};

// Reads the text of a reference line file: one reflection a line,
// "mineral ; d-spacing in Å ; relative strength" with the strength optional,
// "#" starting a comment, blank lines skipped, CR bytes dropped. A d-spacing
// must be a number above 0 with a decimal point, a strength one of 0 to 100;
// a line that breaks a rule is left out and named in `problems`, the others
// are kept.
ReferenceLineTable ParseReferenceLines(std::string_view text);

// Reads the file at `path` (a regular file of at most 1 MiB). Returns "" or
// why it could not be read ("cannot open '...': No such file or directory").
std::string ReadReferenceLineFile(const std::filesystem::path& path, ReferenceLineTable& table);

// The table the program works with: the working folder's own
// reference_lines.dat where it has one, else the first of `installed` that
// holds one, else the program's own table (OtherPhaseReflections). A file
// that exists but cannot be read is named in `problems` and the next one is
// tried.
ReferenceLineTable LoadReferenceLines(const std::filesystem::path& workingDirectory,
                                      const std::vector<std::filesystem::path>& installed);

}  // namespace lemvo
