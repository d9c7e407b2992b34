#pragma once

#include <string>
#include <string_view>

#include "pattern/format_reader.h"

namespace lemvo {

// PANalytical XRDML: an XML document of scans, counts against positions.
bool RecognisesXrdml(std::string_view bytes, const std::string& name);
bool ReadXrdml(const std::string& bytes, int block, ScanRead& scan, std::string& reason);
// ReadXrdml on bytes that stream by: nothing of them is kept but the chosen scan.
bool ReadXrdmlFrom(const ByteSource& source, int block, ScanRead& scan, std::string& reason);

}  // namespace lemvo
