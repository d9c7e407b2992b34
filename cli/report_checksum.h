#pragma once

#include <string>

namespace lemvo {

// The SHA-256 of an input file as a report names it, the form `sha256sum`
// prints (of standard input's bytes for "-"); empty when it cannot be had,
// with the reason in `why` when given.
std::string ReportChecksum(const std::string& path, std::string* why = nullptr);

}  // namespace lemvo
