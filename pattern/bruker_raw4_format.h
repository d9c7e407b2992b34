#pragma once

#include <string>
#include <string_view>

#include "pattern/format_reader.h"

namespace lemvo {

// Bruker RAW version 4 ("RAW4.00"): a short file header, then records that each
// begin with their kind and length (texts such as the sample's name, the tube's
// wavelengths), and ranges: a header with the start, step and count, the
// records of the drives, then one record per point. Only what the published
// description of these records gives is read; any record, range or axis
// outside it refuses the file with the reason rather than read it as a guess.
bool RecognisesBrukerRaw4(std::string_view bytes, const std::string& name);
bool ReadBrukerRaw4(const std::string& bytes, int block, ScanRead& scan, std::string& reason);

}  // namespace lemvo
