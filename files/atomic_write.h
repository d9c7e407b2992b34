#pragma once

#include <string>
#include <string_view>

namespace lemvo {

struct WriteResult {
    bool ok = false;
    std::string error;  // what went wrong, for a message; empty on success
};

// Writes `bytes` to a temporary file in the target's directory and renames it
// over `path` only when every byte was written and flushed. The old file, if
// any, keeps its content on failure and its permissions on success.
WriteResult WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace lemvo
