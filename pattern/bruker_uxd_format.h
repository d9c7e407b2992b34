#pragma once

#include <string>
#include <string_view>

#include "pattern/format_reader.h"

namespace lemvo {

// Bruker UXD: the text export of the older diffractometer software. Lines of
// `_KEY=VALUE` (the file's header, then each range's), comments after `;`, and
// each range's data after a marker line: `_COUNTS` or `_CPS`, a list of
// intensities at `_START` (or `_2THETA`) plus whole steps of `_STEPSIZE`; or
// `_2THETACOUNTS` or `_2THETACPS`, rows of 2θ and intensity. A key line after a
// range's data begins the next range; every range is a block.
bool RecognisesBrukerUxd(std::string_view bytes, const std::string& name);
bool ReadBrukerUxd(const std::string& bytes, int block, ScanRead& scan, std::string& reason);

}  // namespace lemvo
