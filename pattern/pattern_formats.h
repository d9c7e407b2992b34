#pragma once

#include <span>

#include "pattern/format_reader.h"

namespace lemvo {

// Every format, in the order they are tried: those that announce themselves in
// their first bytes, then delimited text by its extension, then plain text.
std::span<const PatternFormat> PatternFormats();

}  // namespace lemvo
