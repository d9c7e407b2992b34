#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pattern/format_reader.h"
#include "pattern/pattern.h"

namespace lemvo {

struct PatternOptions {
    int block = 1;                     // the scan to read, counted from 1
    std::optional<double> wavelength;  // replaces the file's radiation (one line, Å)
    // Asked between the pieces of the file (64 KiB each, read or unpacked, an
    // archive's member too), every 16,384 lines or points a reader decodes, and
    // before the points are checked: true stops the read, which then fails
    // with kReadCancelled as its reason and leaves the pattern as it was. A
    // window sets it so that Cancel stops a long read; empty, the read runs to
    // its end.
    std::function<bool()> cancelled;
};

// Files and unpacked data larger than this are refused before they are parsed, so
// reading stays bounded in time and memory whatever a file claims.
inline constexpr std::size_t kMaxPatternBytes = std::size_t{256} * 1024 * 1024;

// Reads scan `options.block` of a pattern file in any format of the table in
// pattern_formats (Bruker RAW v1-v4, BRML and UXD, PANalytical XRDML, Rigaku
// RASX, RAS and DAT, Philips RD and UDF, Sietronics CPI, CSV/TSV and plain text
// columns of 2θ and counts), each also gzip- or bzip2-compressed (told
// by the first bytes, not the name). Descending scans are put in increasing 2θ.
// Numbers are read with a decimal point under every locale.
//
// On failure returns false, leaves `pattern` unchanged and puts one line in
// `error` that names the file and the reason ("PATH: fewer than 10 points").
bool ReadPatternFile(const std::string& path, const PatternOptions& options, Pattern& pattern,
                     std::string& error);

// The same for the bytes of a file already in memory; `name` stands for the file
// in messages and its extension helps tell the formats apart.
bool ReadPatternData(std::string_view data, const std::string& name, const PatternOptions& options,
                     Pattern& pattern, std::string& error);

// The file names a file dialog offers for patterns, as glob patterns.
std::string_view PatternFileGlobs();

}  // namespace lemvo
