#pragma once

#include <string>
#include <string_view>

#include "pattern/format_reader.h"

namespace lemvo {

// Philips PC-APD RD and SD: a binary header and 16-bit roots of the counts.
bool RecognisesPhilipsRd(std::string_view bytes, const std::string& name);
bool ReadPhilipsRd(const std::string& bytes, int block, ScanRead& scan, std::string& reason);

}  // namespace lemvo
