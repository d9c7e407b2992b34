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
//
// A `path` that is a symbolic link is resolved first: the file it points to is
// replaced and the link stays. A target that exists but is not a regular file
// (a directory, a device) is refused. The temporary file is removed whenever
// the write fails; it is named ".<name>.<unique>.tmp" and so never matches
// the listing of "*.pks".
WriteResult WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace lemvo
