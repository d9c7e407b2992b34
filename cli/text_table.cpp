/*
 * Lays out cells in aligned columns of plain text. Columns come first, then rows, and Write
 * measures the whole table before it prints the first line.
 */
#include "cli/text_table.h"

#include <algorithm>
#include <ostream>

#include "files/display_text.h"

namespace lemvo {

void TextTable::AddColumn(std::string header, Align align) {
    headers_.push_back(std::move(header));
    aligns_.push_back(align);
}

void TextTable::AddRow(std::vector<std::string> cells) {
    // A short row gains empty cells and a long one loses its surplus, since Write reads one cell
    // per column; the columns must therefore be complete before the first row.
    cells.resize(headers_.size());
    rows_.push_back(std::move(cells));
}

void TextTable::Write(std::ostream& out) const {
    std::vector<std::size_t> widths(headers_.size());
    for (std::size_t c = 0; c < headers_.size(); ++c) {
        widths[c] = DisplayWidth(headers_[c]);
        for (const auto& row : rows_) {
            widths[c] = std::max(widths[c], DisplayWidth(row[c]));
        }
    }
    const auto writeLine = [&](const std::vector<std::string>& cells) {
        std::string line;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const std::size_t pad = widths[c] - DisplayWidth(cells[c]);
            if (c > 0) {
                line += "  ";
            }
            if (aligns_[c] == Align::kRight) {
                line.append(pad, ' ');
                line += cells[c];
            } else {
                line += cells[c];
                line.append(pad, ' ');
            }
        }
        // For a line of blanks the search gives npos, which plus 1 wraps to 0, so everything is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << '\n';
    };
    writeLine(headers_);
    for (const auto& row : rows_) {
        writeLine(row);
    }
}

}  // namespace lemvo
