#pragma once

#include <string>
#include <string_view>

#include "pattern/format_reader.h"

namespace lemvo {

// Columns of 2θ and counts in text: delimited (CSV, TSV, told by the extension
// .csv, .tsv or .tab, also under a compression suffix) or separated by blanks.
bool RecognisesDelimitedText(std::string_view bytes, const std::string& name);
bool ReadDelimitedText(const std::string& bytes, int block, ScanRead& scan, std::string& reason);
bool RecognisesPlainText(std::string_view bytes, const std::string& name);
bool ReadPlainText(const std::string& bytes, int block, ScanRead& scan, std::string& reason);

// The same as the bytes stream by: only the points are held, never the text.
bool ReadDelimitedTextFrom(const ByteSource& source, int block, ScanRead& scan,
                           std::string& reason);
bool ReadPlainTextFrom(const ByteSource& source, int block, ScanRead& scan, std::string& reason);

}  // namespace lemvo
