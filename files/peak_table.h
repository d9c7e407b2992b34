#pragma once

#include <array>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/text_reader.h"
#include "model/order_tables.h"
#include "model/peak_set.h"

namespace lemvo {

// Peak lists written by other programs: CSV, TSV or white-space tables with a
// position column and a breadth column (°2θ), optionally an order column (1 ... 8)
// and a column of the breadths' standard errors (°2θ).
//
// - Lines may end in LF or CR LF; empty lines and lines starting with '#' are
//   skipped; a UTF-8 byte order mark is ignored.
// - The delimiter is taken from the first line: a tab, else ';', else ',',
//   else runs of blanks. A decimal comma ("6,22") is read where the delimiter is
//   ';' or a tab; fields may stand in double quotes.
// - A first line with a field that is not a number is the header. Its names,
//   in any case, with units in brackets and blanks, '_', '-', '.', '°' ignored:
//   position "2theta", "2θ", "2th", "pos", "position", "angle", "center";
//   breadth "fwhm…", "breadth", "beta", "β", "integral breadth", "width"
//   (an integral breadth column wins over a FWHM column);
//   order "order", "l", "00l"; breadth error "se", "esd", "sigma", "σ", "error",
//   "u" or a breadth name with one of these before or after it ("fwhm_esd",
//   "u(FWHM)", "σβ"). Other columns are ignored.
// - Without a header: two columns are position and breadth; three or more are
//   order, position, breadth when the first column holds whole numbers 1 ... 8
//   only, otherwise position, breadth, error.
struct PeakTableRow {
    int line = 0;   // line number in the file, from 1
    int order = 0;  // from the order column; 0 without one
    double position = 0.0;
    double breadth = 0.0;
    double breadthError = std::numeric_limits<double>::quiet_NaN();  // none given
};

struct PeakTable {
    char delimiter = ' ';  // ',', ';', '\t' or ' ' for runs of white space
    bool hasHeader = false;
    bool hasOrderColumn = false;
    bool hasErrorColumn = false;
    std::vector<PeakTableRow> rows;
};

struct PeakTableResult {
    bool ok = false;
    PeakTable table;
    int line = 0;       // the line the error is about; 0 for the table as a whole
    std::string error;  // "line 7: breadth 'abc' is not a number"
};

inline constexpr int kPeakTableLineLimit = 4096;   // characters per line
inline constexpr int kPeakTableRowLimit = 100000;  // data rows

// Reads a table from its lines (line 1 first, CR and BOM already removed).
PeakTableResult ParsePeakTable(std::span<const std::string> lines);
// Reads a table from a text reader, refusing lines and tables beyond the limits.
PeakTableResult ReadPeakTable(TextReader& reader);

// Whether a file that starts with `firstLines` is a table rather than a peak set
// file: its first line that is not empty or a comment has two fields or more. A
// peak set file holds one value per line.
bool LooksLikePeakTable(std::span<const std::string> firstLines);

// What the first lines of a text file hold, told by their content alone.
enum class TextLayout {
    kEmpty,     // no line that is not empty or a comment
    kOneField,  // one value a line: a peak set file
    kTable,     // two fields or more a line
    kScan,      // a measured pattern: 2θ with counts
};

// The layout of a file that starts with `firstLines`. A scan is at least
// kScanRowsAtLeast rows whose first field, a 2θ between 0 and 180, rises in
// even steps and whose second field is a count of 0 or more (a header line
// may stand above them), or a header that names a 2θ and a counts column but
// no breadth. Anything else of two fields or more is a table.
TextLayout LookAtText(std::span<const std::string> firstLines);
inline constexpr int kScanRowsAtLeast = 10;

// The table's peaks as a peak set, ready for the fit.
struct PeakAssignment {
    bool ok = false;
    std::string error;
    PeakSet peaks;  // positions and breadths of the orders found, selection derived
    PerOrder<double> breadthError{};  // NaN where none
    bool hasBreadthErrors = false;    // every assigned order has one
    PerOrder<int> line{};             // table line of each order, 0: none
    std::vector<std::string> notes;   // peaks left out, and why
};

// Assigns the rows to orders: by the order column where there is one (an order
// given twice is an error); otherwise each peak goes to the order whose expected
// place lies nearest: between the order's place for D1 (d = D1 / l) and the
// nearest place of the second component (d = D2 / m, m the whole number nearest
// l·D2/D1), in °2θ for `wavelength` (Å), plus a tenth of its distance from the
// D1 place, so that of two peaks in one order's range the one nearer the main
// component's place wins. A peak farther than half the first
// order's angle from every expected place, or one that a nearer peak beats to its
// order, is left out with a note.
PeakAssignment AssignPeakOrders(const PeakTable& table, float d1, float d2, double wavelength);

}  // namespace lemvo
