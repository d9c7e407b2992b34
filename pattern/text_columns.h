#pragma once

#include <string>
#include <string_view>

#include "pattern/chunked_points.h"
#include "pattern/format_reader.h"

namespace lemvo {

// Reads the first two columns of a text pattern, 2θ and counts, a line at a
// time, numbers in the C locale whatever the user's locale. Only the two kept
// values are held (16 bytes per point, see ChunkedPoints), never the lines
// once they are read, and a file whose points would pass kMaxKeptPoints is
// refused.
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
class TextColumnParser {
  public:
    TextColumnParser(bool delimited, std::size_t maxPoints = kMaxKeptPoints);

    // The next line, without its '\n'. The byte after it must end a number
    // (a line break, or the NUL after a std::string's bytes): the numbers are
    // read by the C library. False once the file has failed (too many points);
    // the lines after that are ignored.
    bool Line(std::string_view line);
    // The scan after the last line, or false with the reason.
    bool Finish(int block, ScanRead& scan, std::string& reason);

  private:
    bool delimited_;
    std::size_t maxPoints_;
    std::size_t columns_ = 0;
    // A line with fewer columns, kept until the next shows whether it stands.
    std::size_t pendingCount_ = 0;
    double pendingX_ = 0.0;
    double pendingY_ = 0.0;
    char delimiter_ = '\0';
    ChunkedPoints points_;
    std::string failure_;
};

// The same over text held whole, asking `scan.cancelled` every 16,384 lines.
bool ReadTextColumns(std::string_view text, bool delimited, int block, ScanRead& scan,
                     std::string& reason, std::size_t maxPoints = kMaxKeptPoints);

}  // namespace lemvo
