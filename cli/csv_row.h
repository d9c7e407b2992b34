#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lemvo {

// One CSV field: quoted, with quotes doubled, when it holds a delimiter, a
// quote or a line break, so that any text comes back as it was.
std::string CsvField(std::string_view text);

// The fields joined by commas, each as CsvField writes it, without a line end.
std::string ComposeCsvRow(const std::vector<std::string>& fields);

}  // namespace lemvo
