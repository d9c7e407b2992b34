#pragma once

#include <string>
#include <string_view>

#include "pattern/format_reader.h"

namespace lemvo {

// Siemens/Bruker RAW, versions 1 to 3: binary ranges of counts at even steps.
bool RecognisesBrukerRaw(std::string_view bytes, const std::string& name);
bool ReadBrukerRaw(const std::string& bytes, int block, ScanRead& scan, std::string& reason);

}  // namespace lemvo
