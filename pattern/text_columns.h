#pragma once

#include <string_view>

#include "pattern/format_reader.h"

namespace lemvo {

// Reads the first two columns of a text pattern, 2θ and counts, in one pass
// over the bytes, numbers in the C locale whatever the user's locale. Only
// the two kept values are held: 16 bytes per point beyond the file's own
// bytes (plus the slack of a growing list, at most as much again), and a file
// whose points would pass kMaxKeptPoints is refused.
//
// Plain text: a line's numbers are those it opens with, one after another,
// separated by blanks, commas, semicolons or colons; the first thing that is
// not a number ends them, so a line with none is a comment or a header. The
// first data line sets the number of columns; a second with more makes the
// first a header; a line with fewer is dropped unless the next has fewer too
// (a lone number or a line without numbers breaks such a run), which then
// lowers the columns to the fewer of the two; extra columns are ignored.
// Delimited text (`delimited`): the same, but the fields lie between tabs,
// ';' or ',' (the first found on the first data line), and a field that is
// not a number reads as "not a number".
//
// A file holding fewer scans than `block` sets blockCount and returns true
// without points, as every reader does. `maxPoints` is lowered by tests only.
bool ReadTextColumns(std::string_view text, bool delimited, int block, ScanRead& scan,
                     std::string& reason, std::size_t maxPoints = kMaxKeptPoints);

}  // namespace lemvo
