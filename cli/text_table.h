#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace lemvo {

// A small aligned table for plain output: a header row, then data rows, columns
// separated by two blanks, numbers right-aligned. Cells are UTF-8 texts; widths
// count characters, so "°2θ" and "Å" in a header line up like any letter.
class TextTable {
  public:
    enum class Align { kLeft, kRight };

    void AddColumn(std::string header, Align align);
    void AddRow(std::vector<std::string> cells);  // one cell per column
    void Write(std::ostream& out) const;          // no trailing blanks on any line

  private:
    std::vector<std::string> headers_;
    std::vector<Align> aligns_;
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace lemvo
