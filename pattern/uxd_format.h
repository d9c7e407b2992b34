#pragma once

#include <string>
#include <string_view>

#include "pattern/format_reader.h"

namespace lemvo {

// Bruker Diffrac-AT UXD: text ranges of _KEY=value lines and counts.
bool RecognisesUxd(std::string_view bytes, const std::string& name);
bool ReadUxd(const std::string& bytes, int block, ScanRead& scan, std::string& reason);

}  // namespace lemvo
