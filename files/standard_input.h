#pragma once

#include <cstddef>
#include <string>

namespace lemvo {

// Standard input is read whole, at most this many bytes, like a file of the
// largest size the readers take.
inline constexpr std::size_t kMaxStandardInputBytes = std::size_t{256} * 1024 * 1024;

// Standard input as an input file "-": every byte, read the first time it is
// asked for (a pipe, a redirected file or a terminal until its end), then the
// same bytes on every later call, so that a command that looks at its input
// twice (to tell a table from a pattern, then to read it) sees it whole both
// times. Safe to call from several threads.
struct StandardInput {
    bool ok = false;
    std::string bytes;
    int error = 0;  // errno of a failed read; EFBIG beyond kMaxStandardInputBytes
};
const StandardInput& ReadStandardInput();

// The name that stands for standard input among input files.
inline bool IsStandardInputName(const std::string& path) {
    return path == "-";
}

}  // namespace lemvo
