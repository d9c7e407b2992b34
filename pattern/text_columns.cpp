/*
 * Turns lines of text into the points of one scan. Each line is cut into a Row by PlainRow or
 * DelimitedRow, and the parser then compares its column count with that of earlier lines to tell
 * points from headers and strays. Lines must come in file order, followed by Finish, which judges
 * what was gathered and hands it over. ReadTextColumns drives both steps for text held whole.
 * Numbers go through strtod, which follows the current locale, so the C numeric locale must be in
 * force while lines are parsed.
 */
#include "pattern/text_columns.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

#include "pattern/numeric_c_locale.h"
#include "pattern/pattern.h"

namespace lemvo {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// PlainRow skips a whole run of these at once, so "1,,2" is two numbers there, while DelimitedRow
// sees three fields, the middle one not a number.
bool IsSeparator(char c) {
    return IsBlank(c) || c == ',' || c == ';' || c == ':';
}

// One line's numbers: how many it holds, and the first two of them.
struct Row {
    // A count of 0 marks a line without data. A row with a single number leaves y as NaN.
    std::size_t count = 0;
    double x = 0.0;
    double y = std::numeric_limits<double>::quiet_NaN();
};

void Keep(Row& row, double value) {
    if (row.count == 0) {
        row.x = value;
    } else if (row.count == 1) {
        row.y = value;
    }
    // Numbers past the second are counted though not kept, because Line compares the column counts
    // of rows.
    ++row.count;
}

// Reads the number at `p` (never at a blank, so the C library's reader cannot
// pass the line's end: no number holds a line break). `text` ends in a NUL,
// as std::string's bytes do.
bool ReadNumber(const char*& p, double& value) {
    char* end = nullptr;
    value = std::strtod(p, &end);
    if (end == p) {
        return false;
    }
    p = end;
    return true;
}

Row PlainRow(const char* p, const char* end) {
    Row row;
    while (p < end && IsBlank(*p)) {
        ++p;
    }
    double value = 0.0;
    // The row ends at the first thing strtod refuses: "10.5 200 abc 3" gives a count of 2.
    while (p < end && ReadNumber(p, value)) {
        Keep(row, value);
        while (p < end && IsSeparator(*p)) {
            ++p;
        }
    }
    return row;
}

std::string_view Trim(std::string_view field) {
    while (!field.empty() && IsBlank(field.front())) {
        field.remove_prefix(1);
    }
    while (!field.empty() && IsBlank(field.back())) {
        field.remove_suffix(1);
    }
    return field;
}

// A field's number, or NaN when the field is not one whole number.
bool FieldNumber(std::string_view field, double& value) {
    field = Trim(field);
    // strtod skips leading white space, so from an empty field it could run over a tab or line
    // break into what follows.
    if (field.empty()) {
        return false;
    }
    const char* p = field.data();
    return ReadNumber(p, value) && p == field.data() + field.size();
}

Row DelimitedRow(std::string_view line, char delimiter) {
    Row row;
    std::size_t i = 0;
    // The test is <=, not <, so that a delimiter at the end of the line still yields a last, empty
    // field: "10;20;" has a count of 3.
    while (i <= line.size()) {
        const std::size_t stop = std::min(line.find(delimiter, i), line.size());
        const std::string_view field = line.substr(i, stop - i);
        double value = std::numeric_limits<double>::quiet_NaN();
        const bool number = FieldNumber(field, value);
        if (row.count == 0 && !number) {
            return {};  // a header or comment line
        }
        // NaN is put in afresh, since a field such as "12abc" fails but has already left 12 in the
        // value.
        Keep(row, number ? value : std::numeric_limits<double>::quiet_NaN());
        i = stop + 1;
    }
    return row;
}

char Delimiter(std::string_view line) {
    // The order here decides, not the place in the line: "12,5;30" is split at ';' although its
    // comma comes first. A blank as the result sends the line to PlainRow.
    for (char d : {'\t', ';', ','}) {
        if (line.find(d) != std::string_view::npos) {
            return d;
        }
    }
    return ' ';
}

}  // namespace

TextColumnParser::TextColumnParser(bool delimited, std::size_t maxPoints)
    : delimited_(delimited), maxPoints_(maxPoints) {}

bool TextColumnParser::Line(std::string_view line) {
    if (!failure_.empty()) {
        return false;
    }
    Row row;
    if (delimited_) {
        // The delimiter is settled once, by the first line that opens with a number; lines before
        // it are skipped, so punctuation in a header cannot choose it.
        if (delimiter_ == '\0') {
            const char* p = line.data();
            while (p < line.data() + line.size() && IsBlank(*p))
                ++p;
            double value = 0.0;
            if (p == line.data() + line.size() || !ReadNumber(p, value)) {
                return true;
            }
            delimiter_ = Delimiter(line);
        }
        row = delimiter_ == ' ' ? PlainRow(line.data(), line.data() + line.size())
                                : DelimitedRow(line, delimiter_);
    } else {
        row = PlainRow(line.data(), line.data() + line.size());
    }
    if (row.count == 0) {
        pendingCount_ = 0;  // a line without data ends a run of short lines
        return true;
    }
    // For example, a lone "1001" followed by "10.0 250" is discarded, and the columns go from 1 to
    // 2. Once two points are held, wider rows no longer restart the pattern.
    if (points_.Size() == 0 || (row.count > columns_ && points_.Size() == 1)) {
        // The first data line, or a second with more columns, which makes
        // the first a header.
        points_.Clear();
        points_.Push(row.x, row.y);
        columns_ = row.count;
        pendingCount_ = 0;
        return true;
    }
    if (row.count < columns_) {
        if (row.count == 1 || pendingCount_ == 0) {
            // A lone number breaks a run of short lines.
            pendingCount_ = row.count == 1 ? 0 : row.count;
            pendingX_ = row.x;
            pendingY_ = row.y;
            return true;
        }
        // Two short lines in a row are both kept. With 3 columns so far, a row of 2 is held back;
        // if the next also has 2, the columns drop to 2 and both become points. Had the next row
        // had 3, the held one would be lost.
        columns_ = std::min(row.count, pendingCount_);
        points_.Push(pendingX_, pendingY_);
    }
    pendingCount_ = 0;
    // Checked before the push, so exactly maxPoints points are accepted and the next one fails.
    // The reason set here also makes later calls return at once.
    if (points_.Size() >= maxPoints_) {
        failure_ = "more than " + std::to_string(maxPoints_) + " points";
        points_.Clear();
        return false;
    }
    points_.Push(row.x, row.y);
    return true;
}

bool TextColumnParser::Finish(int block, ScanRead& scan, std::string& reason) {
    scan.x = {};
    scan.y = {};
    if (!failure_.empty()) {
        reason = failure_;
        return false;
    }
    const std::size_t count = points_.Size();
    // Too few rows or columns means the text is no pattern at all; a real pattern that is merely
    // short gets its own reason further down.
    if (count < 2 || columns_ < 2) {
        points_.Clear();
        reason = "no pattern reader takes this file (no columns of 2θ and counts)";
        return false;
    }
    scan.blockCount = 1;
    // Tested ahead of the minimum length, so asking a short pattern for a second scan still
    // returns true without points.
    if (block > 1) {
        points_.Clear();
        return true;
    }
    if (count < kMinPatternPoints) {
        points_.Clear();
        reason = std::to_string(count) + " points; a pattern needs at least " +
                 std::to_string(kMinPatternPoints);
        return false;
    }
    points_.MoveTo(scan.x, scan.y);
    return true;
}

bool ReadTextColumns(std::string_view text, bool delimited, int block, ScanRead& scan,
                     std::string& reason, std::size_t maxPoints) {
    const NumericCLocale numbers;
    try {
        TextColumnParser parser(delimited, maxPoints);
        std::size_t start = 0;
        std::size_t lines = 0;
        while (start < text.size()) {
            // Cancel is asked every 16,384 lines: a few milliseconds apart.
            if (++lines % 16384 == 0 && scan.cancelled && scan.cancelled()) {
                reason = kReadCancelled;
                scan.x = {};
                scan.y = {};
                return false;
            }
            // The last line may lack its '\n'; the end of the text then closes it.
            const std::size_t end = std::min(text.find('\n', start), text.size());
            if (!parser.Line(text.substr(start, end - start))) {
                // The parser keeps the reason for its failure, and Finish below reports it.
                break;
            }
            start = end + 1;
        }
        return parser.Finish(block, scan, reason);
    } catch (const std::bad_alloc&) {
        scan.x = {};
        scan.y = {};
        reason = "not enough memory to read it";
        return false;
    }
}

}  // namespace lemvo
