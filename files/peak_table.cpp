/*
 * Reads a text table of diffraction peaks and assigns its rows to orders 1 to 8. ReadPeakTable
 * collects the lines and hands them to ParsePeakTable, which takes delimiter, header and column
 * count from the first line with content and holds every later row to them. AssignPeakOrders then
 * works on the parsed table, by its order column or, without one, by the angles expected from two
 * d-spacings. LookAtText and LooksLikePeakTable judge a text by its first lines with the same
 * splitting rules, so a change to those rules affects both. Failures come back as results with a
 * message.
 */
#include "files/peak_table.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

#include "model/breadth_q_fit.h"
#include "model/diffraction.h"
#include "model/number_text.h"
#include "model/trim_blanks.h"

namespace lemvo {

namespace {

// Lines that fail this test are skipped by the callers but still counted, so reported line numbers
// match the file.
bool IsContent(const std::string& line) {
    const std::string_view text = TrimBlanks(line);
    return !text.empty() && text.front() != '#';
}

// Tested from the least ambiguous separator down: a tab or ';' wins over any comma, because the
// commas may then be decimal marks. Only the first line with content is looked at, and its answer
// holds for the whole table.
char DetectDelimiter(std::string_view line) {
    if (line.find('\t') != std::string_view::npos)
        return '\t';
    if (line.find(';') != std::string_view::npos)
        return ';';
    if (line.find(',') == std::string_view::npos) {
        return ' ';
    }
    // "6.22 0,40" is a white-space table with a decimal comma, not two CSV
    // fields: numbers in a CSV field hold no blank. Header names may, also
    // names of Greek letters only ("2θ,β [°]"), whose bytes are no ASCII.
    const bool letters = std::any_of(line.begin(), line.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return std::isalpha(byte) != 0 || byte >= 0x80;
    });
    if (!letters) {
        std::size_t start = 0;
        // The bound is inclusive so that the empty field after a final comma is visited too;
        // `start` then passes the size and the loop ends. In "6.22 0,40" the first field is "6.22
        // 0", whose inner blank settles for white space, while "6.22, 0.40" has blanks only at
        // field ends and stays comma-separated.
        while (start <= line.size()) {
            const std::size_t end = std::min(line.find(',', start), line.size());
            const std::string_view field = TrimBlanks(line.substr(start, end - start));
            if (field.find(' ') != std::string_view::npos) {
                return ' ';
            }
            start = end + 1;
        }
    }
    return ',';
}

// The two kinds of table treat empty fields differently. With white space a run of blanks is one
// separator and no field is empty; with any other delimiter each one ends a field, so "a,,b" gives
// three and a trailing comma adds an empty last one.
std::vector<std::string> SplitFields(std::string_view line, char delimiter) {
    std::vector<std::string> fields;
    if (delimiter == ' ') {
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && IsSpaceOrTab(line[i]))
                ++i;
            if (i == line.size())
                break;
            const std::size_t start = i;
            while (i < line.size() && !IsSpaceOrTab(line[i]))
                ++i;
            fields.emplace_back(line.substr(start, i - start));
        }
        return fields;
    }
    std::string field;
    bool quoted = false;
    for (char c : line) {
        // Quotes are dropped and only switch the delimiter off and on, so a quoted "a,b" is one
        // field without its quotes.
        if (c == '"') {
            quoted = !quoted;
        } else if (c == delimiter && !quoted) {
            fields.emplace_back(TrimBlanks(field));
            field.clear();
        } else {
            field.push_back(c);
        }
    }
    // The last field has no delimiter after it and is added here; an empty line therefore gives
    // one empty field.
    fields.emplace_back(TrimBlanks(field));
    return fields;
}

// A field's number, read without regard to the locale; a decimal comma only
// where the caller allows it.
std::optional<double> ReadField(std::string_view text, bool decimalComma) {
    text = TrimBlanks(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::string copy(text);
    // Only a lone comma in a field without a point is taken as the decimal mark: "0,40" becomes
    // 0.40, while "1,234.5" and "1,2,3" stay as they are and fail below because from_chars stops
    // at the comma.
    if (decimalComma && copy.find('.') == std::string::npos) {
        const std::size_t comma = copy.find(',');
        if (comma != std::string::npos && copy.find(',', comma + 1) == std::string::npos) {
            copy[comma] = '.';
        }
    }
    if (copy.empty())
        return std::nullopt;
    double value = 0.0;
    const char* end = copy.data() + copy.size();
    const auto result = std::from_chars(copy.data(), end, value);
    // The whole field must be used up, so "0.40x" is no number, and the "inf" and "nan" that
    // from_chars accepts are refused as well.
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The header name folded for matching: ASCII letters in lower case, units in
// brackets and the characters that only decorate a name dropped.
std::string FoldName(std::string_view name) {
    // "2Theta (°)" folds to "2theta" and "Integral Breadth [°]" to "integralbreadth". The name
    // lists below are compared with this result, so their entries must be in folded form
    // themselves. Bytes outside ASCII, such as those of θ, pass through unchanged.
    std::string folded;
    int depth = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            // A closing bracket without an opening one is ignored; a negative depth would drop the
            // rest of the name.
            if (depth > 0)
                --depth;
        } else if (depth == 0) {
            if (c == ' ' || c == '\t' || c == '_' || c == '-' || c == '.' || c == '/' || c == ':' ||
                c == '"') {
                continue;
            }
            // The step here and the loop's own one together pass both bytes of the sign.
            if (name.substr(i, 2) == "°") {  // the degree sign, two bytes in UTF-8
                ++i;
                continue;
            }
            folded.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
        }
    }
    return folded;
}

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names) {
        if (name == n)
            return true;
    }
    return false;
}

// Each tag counts as an error column's name alone or joined to a breadth name on either side, as
// in "fwhmerr" or "esdfwhm".
constexpr std::array<std::string_view, 11> kErrorTags = {
    "se", "esd", "sigma", "σ", "error", "err", "stderr", "sd", "u", "uncertainty", "±"};

// The prefix test also accepts "fwhmerr", so callers that tell breadths from their errors must ask
// IsErrorName first.
bool IsBreadthName(std::string_view name) {
    return name.starts_with("fwhm") ||
           OneOf(name, {"breadth", "beta", "β", "width", "integralbreadth", "intbreadth", "ib"});
}

bool IsIntegralBreadthName(std::string_view name) {
    return OneOf(name, {"integralbreadth", "intbreadth", "ib"});
}

// A tag at the start or end counts only when what remains is a breadth name, so an error given for
// another quantity is not taken for the breadth's. A single leading 's' works in the same way:
// "sbeta" is an error, "s" alone is not.
bool IsErrorName(std::string_view name) {
    if (std::find(kErrorTags.begin(), kErrorTags.end(), name) != kErrorTags.end()) {
        return true;
    }
    for (std::string_view tag : kErrorTags) {
        if (name.size() > tag.size() && name.ends_with(tag) &&
            IsBreadthName(name.substr(0, name.size() - tag.size()))) {
            return true;
        }
        if (name.size() > tag.size() && name.starts_with(tag) &&
            IsBreadthName(name.substr(tag.size()))) {
            return true;
        }
    }
    return name.size() > 1 && name.front() == 's' && IsBreadthName(name.substr(1));
}

// The prefixes let names with a suffix through, such as "2thetaobs", and "pos" also covers
// "position".
bool IsPositionName(std::string_view name) {
    return name.starts_with("2theta") || name.starts_with("2θ") || name.starts_with("pos") ||
           OneOf(name, {"2th", "angle", "center", "centre", "twotheta", "peakposition"});
}

bool IsOrderName(std::string_view name) {
    return OneOf(name, {"order", "l", "00l"});
}

// Field indexes from 0, with -1 for a column the table does not have. ColumnsWithoutHeader fills
// this by position, so the order of the members matters.
struct Columns {
    int position = -1;
    int breadth = -1;
    int order = -1;
    int error = -1;
};

// Quotes a field in a message, cut to 40 bytes so that a very long field does not swamp it.
std::string Shown(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string shown(text.substr(0, kShown));
    if (text.size() > kShown)
        shown += "…";
    return "'" + shown + "'";
}

PeakTableResult Fail(int line, const std::string& message) {
    PeakTableResult result;
    result.line = line;
    result.error = line > 0 ? "line " + std::to_string(line) + ": " + message : message;
    return result;
}

bool IsWholeOrder(const std::optional<double>& value) {
    return value && *value >= 1.0 && *value <= kOrderCount && std::floor(*value) == *value;
}

}  // namespace

namespace {

// A header field: a letter other than an exponent's (or a character such as
// θ) in a field that does not read as a number.
bool IsNameField(const std::string& field, bool decimalComma) {
    // The letters e and E do not count because "1e-3" is a number; any byte from 0x80 up does, so
    // a header made of Greek letters is recognised.
    const bool named = std::any_of(field.begin(), field.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x80 || ((std::isalpha(u) != 0) && c != 'e' && c != 'E');
    });
    return named && !ReadField(field, decimalComma);
}

// The one-letter names must match whole; as prefixes they would catch unrelated columns.
bool IsCountsName(std::string_view name) {
    return name.starts_with("count") || name.starts_with("intens") || name.starts_with("cps") ||
           OneOf(name, {"i", "y", "int", "yobs", "iobs", "height"});
}

// Whether a header names a 2θ and counts but no breadth: a pattern's columns.
bool NamesScanColumns(const std::vector<std::string>& head) {
    // One breadth or error column settles the answer at once, so "2theta, FWHM, Intensity" is not
    // a pattern although it names both a position and counts.
    bool position = false, counts = false;
    for (const std::string& field : head) {
        const std::string name = FoldName(field);
        if (IsBreadthName(name) || IsErrorName(name))
            return false;
        position = position || IsPositionName(name);
        counts = counts || IsCountsName(name);
    }
    return position && counts;
}

// Whether the rows from `first` on are 2θ in even steps with counts, for at
// least kScanRowsAtLeast rows (as far as `lines` go).
bool HoldsEvenScan(std::span<const std::string> lines, std::size_t first, char delimiter) {
    // The rule shared by all the readers of rows here: a comma may be a decimal mark only where
    // ';' or a tab separates the columns. With white space it stays a fault.
    const bool decimalComma = delimiter == ';' || delimiter == '\t';
    int rows = 0;
    double previous = 0.0, step = 0.0;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (!IsContent(lines[i]))
            continue;
        const std::vector<std::string> fields = SplitFields(TrimBlanks(lines[i]), delimiter);
        if (fields.size() < 2)
            return false;
        const std::optional<double> x = ReadField(fields[0], decimalComma);
        const std::optional<double> y = ReadField(fields[1], decimalComma);
        // Each comparison is negated or bounded so that a single row outside the expected values
        // ends the test; a pattern has no such rows.
        if (!x || !y || !(*x > 0.0 && *x < 180.0) || !(*y >= 0.0))
            return false;
        // The first two rows set the step, which must be positive, and later rows may differ from
        // it by 1 %. After 10.00 and 10.02 the step is 0.02, so the next angle must lie within
        // 0.0002 of 10.04.
        if (rows == 1) {
            step = *x - previous;
            if (!(step > 0.0))
                return false;
        } else if (rows > 1 && !(std::fabs(*x - previous - step) <= 0.01 * step)) {
            // Steps written with few digits differ in their last one.
            return false;
        }
        // Each row is measured from the one before it, not from the first, so small rounding
        // differences do not add up over a long pattern.
        previous = *x;
        ++rows;
    }
    return rows >= kScanRowsAtLeast;
}

// Why a row has more fields than the table's first line, "" where it has
// not (empty fields at its end aside). In a comma-separated table, numbers
// with decimal commas split into such rows.
std::string ExtraFields(const std::vector<std::string>& fields, std::size_t columns, int headLine,
                        const PeakTable& table) {
    // Empty fields beyond the known columns are let through, as a trailing delimiter produces
    // them.
    if (fields.size() <= columns ||
        std::all_of(fields.begin() + static_cast<std::ptrdiff_t>(columns), fields.end(),
                    [](const std::string& f) { return TrimBlanks(f).empty(); })) {
        return "";
    }
    std::string why = std::to_string(fields.size()) + " fields where " +
                      (table.hasHeader ? "the header" : "the first row") + " (line " +
                      std::to_string(headLine) + ") has " + std::to_string(columns);
    // Under the header "2theta,FWHM" the row "6,22,0,40" splits into 6, 22, 0 and 40: four fields
    // of bare digits where two belong. That picture is what brings the hint about decimal commas.
    const bool digitsOnly = std::all_of(fields.begin(), fields.end(), [](const std::string& f) {
        const std::string_view t = TrimBlanks(f);
        return !t.empty() && t.find_first_not_of("+-0123456789") == std::string_view::npos;
    });
    if (table.delimiter == ',' && digitsOnly) {
        why += ": decimal commas need a tab or ';' between columns";
    }
    return why;
}

}  // namespace

// Classifies by the first line with content, then by the rows. A line of one field ends the
// matter, a header naming 2θ and counts is enough for a pattern, and otherwise the rows must prove
// an even scan; whatever remains counts as a table.
TextLayout LookAtText(std::span<const std::string> firstLines) {
    std::size_t first = 0;
    while (first < firstLines.size() && !IsContent(firstLines[first]))
        ++first;
    if (first == firstLines.size())
        return TextLayout::kEmpty;
    const std::string_view line = TrimBlanks(firstLines[first]);
    const char delimiter = DetectDelimiter(line);
    const std::vector<std::string> head = SplitFields(line, delimiter);
    if (head.size() < 2)
        return TextLayout::kOneField;
    const bool decimalComma = delimiter == ';' || delimiter == '\t';
    const bool header = std::any_of(head.begin(), head.end(), [&](const std::string& field) {
        return IsNameField(field, decimalComma);
    });
    if (header && NamesScanColumns(head))
        return TextLayout::kScan;
    // A header line holds no numbers and would fail the scan test, so the rows are taken from the
    // line after it.
    return HoldsEvenScan(firstLines, header ? first + 1 : first, delimiter) ? TextLayout::kScan
                                                                            : TextLayout::kTable;
}

bool LooksLikePeakTable(std::span<const std::string> firstLines) {
    for (const std::string& line : firstLines) {
        if (!IsContent(line))
            continue;
        // Returns within the first pass that reaches content, so later lines have no say.
        return SplitFields(TrimBlanks(line), DetectDelimiter(TrimBlanks(line))).size() >= 2;
    }
    return false;
}

namespace {

// The columns a header names, or the failure on its line where it names no
// position or no breadth.
std::optional<PeakTableResult> ColumnsOfHeader(const std::vector<std::string>& head, int headLine,
                                               Columns& columns) {
    // Names that match nothing are passed over, so extra columns do no harm. For position, order
    // and error the first match is kept.
    bool integral = false;
    for (std::size_t i = 0; i < head.size(); ++i) {
        const std::string name = FoldName(head[i]);
        const int column = static_cast<int>(i);
        // Asked before the breadth test, which would otherwise claim a column such as "fwhmerr"
        // for the breadth itself.
        if (IsErrorName(name)) {
            if (columns.error < 0)
                columns.error = column;
        } else if (IsBreadthName(name)) {
            // Integral breadths are what the size analysis wants, where a
            // program gives both.
            if (columns.breadth < 0 || (IsIntegralBreadthName(name) && !integral)) {
                columns.breadth = column;
                integral = IsIntegralBreadthName(name);
            }
        } else if (IsPositionName(name)) {
            if (columns.position < 0)
                columns.position = column;
        } else if (IsOrderName(name)) {
            if (columns.order < 0)
                columns.order = column;
        }
    }
    if (columns.position < 0) {
        return Fail(headLine,
                    "the header names no position column (such as 2theta, 2θ, pos, position)");
    }
    if (columns.breadth < 0) {
        return Fail(headLine,
                    "the header names no breadth column (such as FWHM, breadth, beta, "
                    "integral breadth)");
    }
    return std::nullopt;
}

// The columns of a table without a header, told by the number of fields of
// its first row and, for three or more, whether its first column holds
// orders; or the failure of a row of one field.
std::optional<PeakTableResult> ColumnsWithoutHeader(std::span<const std::string> lines,
                                                    std::size_t first, std::size_t fieldCount,
                                                    char delimiter, int headLine,
                                                    Columns& columns) {
    // Two columns can only be position and breadth, so their contents are not examined.
    if (fieldCount < 2)
        return Fail(headLine, "a table needs a position and a breadth column");
    if (fieldCount == 2) {
        columns.position = 0;
        columns.breadth = 1;
        return std::nullopt;
    }
    // Three columns or more: an order column first only if it holds orders.
    const bool decimalComma = delimiter == ';' || delimiter == '\t';
    bool orders = true;
    // Every row has to begin with a whole order for the first column to count as one; the first
    // row that does not ends the search.
    for (std::size_t i = first; i < lines.size() && orders; ++i) {
        if (!IsContent(lines[i]))
            continue;
        const std::vector<std::string> fields = SplitFields(TrimBlanks(lines[i]), delimiter);
        orders = !fields.empty() && IsWholeOrder(ReadField(fields[0], decimalComma));
    }
    // "1 6.22 0.40 0.01" is read as order, position, breadth and error; "6.22 0.40 0.01" as
    // position, breadth and error. With exactly three columns starting with orders there is no
    // error column.
    columns = orders ? Columns{1, 2, 0, fieldCount > 3 ? 3 : -1} : Columns{0, 1, -1, 2};
    return std::nullopt;
}

// One data row by its columns into `row`, or the failure on its line.
std::optional<PeakTableResult> ReadRow(const std::vector<std::string>& fields,
                                       const Columns& columns, bool decimalComma, int lineNumber,
                                       PeakTableRow& row) {
    // The highest required index plus one. The error column is left out of it, so a row may end
    // before its error, but a missing order is a failure.
    const int needed = std::max({columns.position, columns.breadth, columns.order}) + 1;
    if (static_cast<int>(fields.size()) < needed) {
        return Fail(lineNumber, std::to_string(fields.size()) + " field" +
                                    (fields.size() == 1 ? "" : "s") + " where " +
                                    std::to_string(needed) + " are needed");
    }
    const char* hint = decimalComma
                           ? ""
                           : " (the decimal separator is '.' unless columns are separated by ';' "
                             "or tabs)";
    row.line = lineNumber;
    // Reads one required field into `target`. The size check above makes the index valid, and an
    // empty field is told apart from one that is no number.
    auto number = [&](int column, const char* what,
                      double& target) -> std::optional<PeakTableResult> {
        const std::string& text = fields[static_cast<std::size_t>(column)];
        if (TrimBlanks(text).empty())
            return Fail(lineNumber, std::string("no ") + what);
        const std::optional<double> value = ReadField(text, decimalComma);
        if (!value) {
            return Fail(lineNumber,
                        std::string(what) + " " + Shown(text) + " is not a number" + hint);
        }
        target = *value;
        return std::nullopt;
    };
    if (auto failed = number(columns.position, "position", row.position))
        return failed;
    if (auto failed = number(columns.breadth, "breadth", row.breadth))
        return failed;
    // Both ends are excluded here and for the breadth below, so 0 and 180 fail.
    if (!(row.position > 0.0 && row.position < 180.0)) {
        return Fail(lineNumber, "position " + ShortestNumberText(row.position) +
                                    " °2θ is not between 0 and 180");
    }
    if (!(row.breadth > 0.0 && row.breadth < 180.0)) {
        return Fail(lineNumber, "breadth " + ShortestNumberText(row.breadth) +
                                    " °2θ is not above 0 and below 180");
    }
    if (columns.order >= 0) {
        const std::string& text = fields[static_cast<std::size_t>(columns.order)];
        const std::optional<double> order = ReadField(text, decimalComma);
        if (!IsWholeOrder(order)) {
            return Fail(lineNumber, "order " + Shown(text) + " is not a whole number from 1 to 8");
        }
        row.order = static_cast<int>(*order);
    }
    // A row that is too short for its error, or leaves it blank, is accepted and keeps the default
    // in row.breadthError. A text that is present must read as 0 or more.
    if (columns.error >= 0 && static_cast<std::size_t>(columns.error) < fields.size() &&
        !TrimBlanks(fields[static_cast<std::size_t>(columns.error)]).empty()) {
        const std::string& text = fields[static_cast<std::size_t>(columns.error)];
        const std::optional<double> error = ReadField(text, decimalComma);
        if (!error || *error < 0.0) {
            return Fail(lineNumber, "breadth standard error " + Shown(text) +
                                        " is not a number of 0 or more" + hint);
        }
        row.breadthError = *error;
    }
    return std::nullopt;
}

}  // namespace

// Settles the layout first, then reads the rows; the first faulty row fails the whole table, so a
// success never leaves rows out.
PeakTableResult ParsePeakTable(std::span<const std::string> lines) {
    PeakTable table;
    std::size_t first = 0;
    while (first < lines.size() && !IsContent(lines[first]))
        ++first;
    if (first == lines.size())
        return Fail(0, "the table holds no peaks");

    table.delimiter = DetectDelimiter(TrimBlanks(lines[first]));
    const bool decimalComma = table.delimiter == ';' || table.delimiter == '\t';
    const std::vector<std::string> head = SplitFields(TrimBlanks(lines[first]), table.delimiter);
    // A name has a letter (or a character such as θ); a field of digits, points
    // and commas that does not read is a faulty number, reported on its line.
    table.hasHeader = std::any_of(head.begin(), head.end(), [&](const std::string& field) {
        return IsNameField(field, decimalComma);
    });

    Columns columns;
    // Line numbers start at 1 and count comments and blank lines.
    const int headLine = static_cast<int>(first) + 1;
    const std::optional<PeakTableResult> unread =
        table.hasHeader
            ? ColumnsOfHeader(head, headLine, columns)
            : ColumnsWithoutHeader(lines, first, head.size(), table.delimiter, headLine, columns);
    if (unread)
        return *unread;
    table.hasOrderColumn = columns.order >= 0;
    table.hasErrorColumn = columns.error >= 0;

    // Without a header the first line is data as well and is read again here as a row.
    for (std::size_t i = table.hasHeader ? first + 1 : first; i < lines.size(); ++i) {
        if (!IsContent(lines[i]))
            continue;
        const int lineNumber = static_cast<int>(i) + 1;
        // Tested before a row is added, so a table of exactly the limit passes and the next peak
        // fails it.
        if (static_cast<int>(table.rows.size()) >= kPeakTableRowLimit) {
            return Fail(lineNumber,
                        "the table has more than " + std::to_string(kPeakTableRowLimit) + " peaks");
        }
        const std::vector<std::string> fields = SplitFields(TrimBlanks(lines[i]), table.delimiter);
        // Surplus fields are checked before the values, because a row split at decimal commas
        // could otherwise read as plausible but wrong numbers.
        if (const std::string extra = ExtraFields(fields, head.size(), headLine, table);
            !extra.empty()) {
            return Fail(lineNumber, extra);
        }
        PeakTableRow row;
        if (auto failed = ReadRow(fields, columns, decimalComma, lineNumber, row))
            return *failed;
        table.rows.push_back(row);
    }
    if (table.rows.empty())
        return Fail(0, "the table holds no peaks");
    PeakTableResult result;
    result.ok = true;
    result.table = std::move(table);
    return result;
}

PeakTableResult ReadPeakTable(TextReader& reader) {
    std::vector<std::string> lines;
    // The header, comments and empty lines may come on top of the row limit.
    constexpr std::size_t kLineLimit = 2 * static_cast<std::size_t>(kPeakTableRowLimit);
    while (!reader.AtEnd()) {
        if (lines.size() >= kLineLimit) {
            return Fail(static_cast<int>(lines.size()) + 1, "the table has too many lines");
        }
        // Reads one character past the limit to tell a line that is too long from one that just
        // fits. The line being read is not in `lines` yet, hence the + 1 in its number.
        std::string line = reader.ReadLine(kPeakTableLineLimit + 1);
        if (static_cast<int>(line.size()) > kPeakTableLineLimit) {
            return Fail(static_cast<int>(lines.size()) + 1,
                        "longer than " + std::to_string(kPeakTableLineLimit) + " characters");
        }
        lines.push_back(std::move(line));
    }
    // The lines of a file that failed part way are not the table.
    if (reader.readFailed()) {
        return Fail(0, reader.ReadFailureReason());
    }
    return ParsePeakTable(lines);
}

// An order column is followed to the letter, and a repeated order is an error. Without one each
// row goes to the order whose expected place is nearest, and rows that fit nowhere or lose to a
// nearer one are left out with a note. assignment.ok is set only at the very end.
PeakAssignment AssignPeakOrders(const PeakTable& table, float d1, float d2, double wavelength) {
    PeakAssignment assignment;
    // An order that gets no peak keeps NaN as its error, which is not the same as an error of 0.
    assignment.breadthError.fill(std::numeric_limits<double>::quiet_NaN());
    assignment.hasBreadthErrors = table.hasErrorColumn;
    PerOrder<double> distance{};
    PerOrder<double> position{};  // as in the table, for the notes

    // Overwrites all that is kept for the order, so a nearer peak fully replaces the earlier one.
    // A line of 0 marks an order as free, which works because table lines count from 1.
    auto place = [&](const PeakTableRow& row, int order, double howFar) {
        const Order l(order);
        assignment.peaks.position[l] = static_cast<float>(row.position);
        assignment.peaks.breadth[l] = static_cast<float>(row.breadth);
        assignment.breadthError[l] = row.breadthError;
        assignment.line[l] = row.line;
        distance[l] = howFar;
        position[l] = row.position;
    };

    if (table.hasOrderColumn) {
        for (const PeakTableRow& row : table.rows) {
            const Order l(row.order);
            if (assignment.line[l] != 0) {
                assignment.error = "line " + std::to_string(row.line) + ": order " +
                                   std::to_string(row.order) + " given twice (also line " +
                                   std::to_string(assignment.line[l]) + ")";
                return assignment;
            }
            place(row, row.order, 0.0);
        }
    } else {
        // Written as !(d > 0) so that NaN is refused too; the isfinite tests then refuse infinity.
        if (!(d1 > 0.0f) || !(d2 > 0.0f) || !std::isfinite(d1) || !std::isfinite(d2)) {
            assignment.error =
                "a table without an order column needs D1 and D2 above 0 to assign its peaks "
                "to orders";
            return assignment;
        }
        // Expected places of every order, as 2θ ranges between the two components.
        PerOrder<double> low{}, high{}, main{};
        for (const Order i : kOrders) {
            const int l = i.Number();
            main[i] = BraggAngle(d1 / static_cast<double>(l), wavelength);
            // The second component's reflection nearest to order l of the first. With d1 = 14 and
            // d2 = 10, order 2 gives 20 / 14 = 1.43, so m = 1, and the range runs between the
            // angles of 14 / 2 = 7 and 10 / 1 = 10. With d2 = 5, order 1 gives 0.36 and m = 0, and
            // the range shrinks to the main place.
            const double m = std::round(l * static_cast<double>(d2) / d1);
            const double other = m >= 1.0 ? BraggAngle(d2 / m, wavelength) : main[i];
            low[i] = std::isnan(other) ? main[i] : std::fmin(main[i], other);
            high[i] = std::isnan(other) ? main[i] : std::fmax(main[i], other);
            if (std::isnan(main[i]))
                low[i] = high[i] = other;
        }
        const Order first(1);
        // At low angles the orders lie about main[first] apart, so half of it reaches midway to
        // the neighbour: 3.1° for a first order at 6.2°. Where that angle does not exist, 5° is
        // used.
        const double tolerance = std::isnan(main[first]) ? 5.0 : 0.5 * main[first];
        for (const PeakTableRow& row : table.rows) {
            int best = 0;
            double bestDistance = 0.0;
            for (const Order i : kOrders) {
                const int l = i.Number();
                // NaN here means that neither component has an angle for this order at the given
                // wavelength, so no peak can belong to it.
                if (std::isnan(low[i]))
                    continue;
                // Inside the range every place is possible; a tenth of the
                // distance from the main component's place breaks ties, so a
                // stray peak inside the range (quartz at 26.6° beside order 4
                // of a 14 Å mineral) does not displace the order's own peak.
                const double outside = row.position < low[i]    ? low[i] - row.position
                                       : row.position > high[i] ? row.position - high[i]
                                                                : 0.0;
                // For a range of 18 to 20 with the main place at 18, a peak at 19 scores 0 + 0.1 =
                // 0.1 and one at 21 scores 1 + 0.3 = 1.3. An equal score leaves the lower order
                // chosen.
                const double dist = outside + 0.1 * std::fabs(row.position - main[i]);
                if (best == 0 || dist < bestDistance) {
                    best = l;
                    bestDistance = dist;
                }
            }
            if (best == 0 || bestDistance > tolerance) {
                assignment.notes.push_back("line " + std::to_string(row.line) + ": the peak at " +
                                           ShortestNumberText(row.position) +
                                           " °2θ lies near no order's place; left out");
                continue;
            }
            const Order i(best);
            // The note is composed before place() runs, since it needs the position and line of
            // the earlier peak that a nearer one overwrites. At equal distance the earlier row
            // stays.
            if (assignment.line[i] != 0) {
                const bool nearer = bestDistance < distance[i];
                const int kept = nearer ? row.line : assignment.line[i];
                const int dropped = nearer ? assignment.line[i] : row.line;
                const double droppedPosition = nearer ? position[i] : row.position;
                assignment.notes.push_back("line " + std::to_string(dropped) + ": the peak at " +
                                           ShortestNumberText(droppedPosition) +
                                           " °2θ left out: order " + std::to_string(best) +
                                           " takes line " + std::to_string(kept) +
                                           ", nearer its place");
                if (!nearer)
                    continue;
            }
            place(row, best, bestDistance);
        }
    }
    bool any = false;
    for (const Order i : kOrders) {
        // The same rule as DeriveSelection applies to peak set files: both values must be above 0,
        // so orders without a peak are not selected.
        assignment.peaks.selected[i] =
            (assignment.peaks.position[i] > 0.0f && assignment.peaks.breadth[i] > 0.0f) ? 1 : 0;
        any = any || assignment.line[i] != 0;
    }
    // Notes alone do not make a failure; only a table of which no row found an order is one.
    if (!any) {
        assignment.error = "no peak of the table lies near the places of orders 1 to 8";
        return assignment;
    }
    assignment.ok = true;
    return assignment;
}

}  // namespace lemvo
