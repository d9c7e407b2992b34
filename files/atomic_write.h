#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

namespace lemvo {

struct WriteResult {
    bool ok = false;
    // Why the write failed, for a message that names the file itself ("Permission
    // denied", "No space left on device", "it is not a regular file"); empty on
    // success.
    std::string error;
};

// Writes `bytes` to a new file in the target's directory and renames it over
// `path` only when every byte was written and flushed. The old file, if any,
// keeps its content byte for byte on failure and its permissions on success.
//
// A save refuses what opening the file for writing would refuse: an existing
// target that this process may not write (its mode, its owner, a read-only
// file system), and a directory that does not let it create a file. A target
// that exists but is not a regular file (a directory, a device) is refused.
//
// A `path` that is a symbolic link is followed: the file it points to is
// replaced and the link stays. As the kernel protects links in sticky,
// world-writable directories (such as /tmp), a link there is followed only
// when this process or the directory's owner owns it; another user's link is
// refused, so that no one can steer the save onto a file of their choosing.
//
// The new file has no name while it is written where the file system allows
// it, so a save that is killed part-way leaves nothing behind; elsewhere it is
// named ".<name>.<pid>-<n>.tmp" (never matching "*.pks") and removed whenever
// the write fails. Such files of this user whose process has gone, in the
// directory saved into, are removed by the next save there.
WriteResult WriteFileAtomically(const std::string& path, std::string_view bytes);

// Whether WriteFileAtomically(path, ...) would be refused before it writes
// anything, for the same reasons and in the same words, or because the
// target's directory does not let this process create a file in it. Writes
// nothing: a command checks its outputs with it before its work, so that a
// refused output costs no work and leaves no half of the results behind.
WriteResult CheckFileMayBeSaved(const std::string& path);

// The file a save of `path` replaces, with the symbolic links `path` ends in
// followed as the save follows them (see above): its path and, when it
// exists, what lstat gives for it. Gives the refusal instead when the save
// would refuse to follow a link or cannot look at one.
struct SaveTarget {
    std::string path;
    bool exists = false;
    struct stat info {};
};
std::optional<WriteResult> ResolveSaveTarget(const std::string& path, SaveTarget& target);

}  // namespace lemvo
