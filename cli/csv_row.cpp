/*
 * Turns texts into one CSV line, quoting only the fields that need it.
 */
#include "cli/csv_row.h"

namespace lemvo {

std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        // The extra quote goes before the quote itself: a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string ComposeCsvRow(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t c = 0; c < fields.size(); ++c) {
        if (c > 0)
            line += ',';
        line += CsvField(fields[c]);
    }
    // No fields give an empty line.
    return line;
}

}  // namespace lemvo
