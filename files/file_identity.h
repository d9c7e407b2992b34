#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace lemvo {

// Which file a path stands for, so that two spellings of one file ("m.xy",
// "./m.xy", a link to it, a hard link) compare equal. An existing file is its
// device and inode; a file a save would create is its directory's device and
// inode and its own name there.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;  // empty for an existing file

    bool operator==(const FileIdentity&) const = default;
};

// The regular file that reading `path` opens, links followed; nothing when
// there is none (a missing name, a directory, a device or a pipe), as then no
// save can replace what is read.
std::optional<FileIdentity> IdentifyInput(const std::string& path);

// The file that a save of `path` through WriteFileAtomically replaces or
// creates, with links followed as the save follows them (a dangling link
// names the file it would create); nothing when the save would refuse the
// path or write no regular file (a directory, a device such as /dev/null or a
// terminal).
std::optional<FileIdentity> IdentifyOutput(const std::string& path);

}  // namespace lemvo
