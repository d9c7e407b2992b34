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

bool IsSeparator(char c) {
    return IsBlank(c) || c == ',' || c == ';' || c == ':';
}

// One line's numbers: how many it holds, and the first two of them.
struct Row {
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
    if (field.empty()) {
        return false;
    }
    const char* p = field.data();
    return ReadNumber(p, value) && p == field.data() + field.size();
}

Row DelimitedRow(std::string_view line, char delimiter) {
    Row row;
    std::size_t i = 0;
    while (i <= line.size()) {
        const std::size_t stop = std::min(line.find(delimiter, i), line.size());
        const std::string_view field = line.substr(i, stop - i);
        double value = std::numeric_limits<double>::quiet_NaN();
        const bool number = FieldNumber(field, value);
        if (row.count == 0 && !number) {
            return {};  // a header or comment line
        }
        Keep(row, number ? value : std::numeric_limits<double>::quiet_NaN());
        i = stop + 1;
    }
    return row;
}

// The lines that may hold a point: those opening with what may start a
// number. Reserving for them keeps the lists from growing by copies, so the
// kept points cost 16 bytes each with no slack but for lines dropped.
std::size_t CandidateLines(std::string_view text) {
    std::size_t count = 0;
    bool lineStart = true;
    bool counted = false;
    for (const char c : text) {
        if (c == '\n') {
            lineStart = true;
            counted = false;
        } else if (lineStart && !IsBlank(c)) {
            lineStart = false;
            if (!counted && ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' ||
                             c == 'i' || c == 'I' || c == 'n' || c == 'N')) {
                ++count;
                counted = true;
            }
        }
    }
    return count;
}

char Delimiter(std::string_view line) {
    for (char d : {'\t', ';', ','}) {
        if (line.find(d) != std::string_view::npos) {
            return d;
        }
    }
    return ' ';
}

}  // namespace

bool ReadTextColumns(std::string_view text, bool delimited, int block, ScanRead& scan,
                     std::string& reason, std::size_t maxPoints) {
    const NumericCLocale numbers;
    std::size_t columns = 0;
    Row pending;  // a line with fewer columns, kept until the next shows whether it stands
    char delimiter = '\0';
    try {
        std::vector<double>& xs = scan.x;
        std::vector<double>& ys = scan.y;
        xs.clear();
        ys.clear();
        const std::size_t candidates = std::min(CandidateLines(text), maxPoints);
        xs.reserve(candidates);
        ys.reserve(candidates);
        std::size_t start = 0;
        std::size_t lines = 0;
        while (start < text.size()) {
            // Cancel is asked every 16,384 lines: a few milliseconds apart.
            if (++lines % 16384 == 0 && scan.cancelled && scan.cancelled()) {
                reason = kReadCancelled;
                xs = {};
                ys = {};
                return false;
            }
            const std::size_t end = std::min(text.find('\n', start), text.size());
            const std::string_view line = text.substr(start, end - start);
            start = end + 1;
            Row row;
            if (delimited) {
                if (delimiter == '\0') {
                    const char* p = line.data();
                    while (p < line.data() + line.size() && IsBlank(*p))
                        ++p;
                    double value = 0.0;
                    if (p == line.data() + line.size() || !ReadNumber(p, value)) {
                        continue;
                    }
                    delimiter = Delimiter(line);
                }
                row = delimiter == ' ' ? PlainRow(line.data(), line.data() + line.size())
                                       : DelimitedRow(line, delimiter);
            } else {
                row = PlainRow(line.data(), line.data() + line.size());
            }
            if (row.count == 0) {
                pending = {};  // a line without data ends a run of short lines
                continue;
            }
            if (xs.empty() || (row.count > columns && xs.size() == 1)) {
                // The first data line, or a second with more columns, which makes
                // the first a header.
                xs.clear();
                ys.clear();
                xs.push_back(row.x);
                ys.push_back(row.y);
                columns = row.count;
                pending = {};
                continue;
            }
            if (row.count < columns) {
                if (row.count == 1 || pending.count == 0) {
                    // A lone number breaks a run of short lines.
                    pending = row.count == 1 ? Row{} : row;
                    continue;
                }
                columns = std::min(row.count, pending.count);
                xs.push_back(pending.x);
                ys.push_back(pending.y);
                pending = {};
            } else {
                pending = {};
            }
            if (xs.size() >= maxPoints) {
                reason = "more than " + std::to_string(maxPoints) + " points";
                xs = {};
                ys = {};
                return false;
            }
            xs.push_back(row.x);
            ys.push_back(row.y);
        }
        if (xs.size() < 2 || columns < 2) {
            xs = {};
            ys = {};
            reason = "no pattern reader takes this file (no columns of 2θ and counts)";
            return false;
        }
        scan.blockCount = 1;
        if (block > 1) {
            xs = {};
            ys = {};
            return true;
        }
        if (xs.size() < kMinPatternPoints) {
            reason = std::to_string(xs.size()) + " points; a pattern needs at least " +
                     std::to_string(kMinPatternPoints);
            xs = {};
            ys = {};
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        scan.x = {};
        scan.y = {};
        reason = "not enough memory to read it";
        return false;
    }
}

}  // namespace lemvo
