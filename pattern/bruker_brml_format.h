#pragma once

#include <string>
#include <string_view>

#include "pattern/format_reader.h"

namespace lemvo {

// Bruker BRML: a zip archive of XML documents; each Experiment0/RawDataN.xml
// holds one scan as <Datum> rows of comma-separated values, whose columns its
// DataViews name, beside the scan's axes (ScanAxisInfo) and the tube's
// wavelengths.
bool RecognisesBrukerBrml(std::string_view bytes, const std::string& name);
bool ReadBrukerBrml(const std::string& bytes, int block, ScanRead& scan, std::string& reason);

}  // namespace lemvo
