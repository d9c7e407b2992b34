/*
 * Reduces a path to a value that can be compared, through stat for reading and through
 * ResolveSaveTarget for saving. Both give device and inode for an existing file, so an input and
 * an output that meet in one file compare equal.
 */
#include "files/file_identity.h"

#include <sys/stat.h>

#include "files/atomic_write.h"

namespace lemvo {

namespace {

FileIdentity ExistingFile(const struct stat& info) {
    // The empty name keeps hard links to one inode equal.
    return FileIdentity{info.st_dev, info.st_ino, {}};
}

}  // namespace

std::optional<FileIdentity> IdentifyInput(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return ExistingFile(info);
}

std::optional<FileIdentity> IdentifyOutput(const std::string& path) {
    SaveTarget target;
    // A value returned here is a refusal; nullopt means the target was resolved.
    if (path.empty() || ResolveSaveTarget(path, target)) {
        return std::nullopt;
    }
    if (target.exists) {
        if (!S_ISREG(target.info.st_mode)) {
            return std::nullopt;
        }
        return ExistingFile(target.info);
    }
    // A new file: one directory, reached by any spelling, and one name in it.
    const std::size_t slash = target.path.find_last_of('/');
    // "m.xy" gives ".", "/m.xy" gives "/" and "a/m.xy" gives "a".
    const std::string dir = slash == std::string::npos ? std::string(".")
                            : slash == 0               ? std::string("/")
                                                       : target.path.substr(0, slash);
    std::string name = slash == std::string::npos ? target.path : target.path.substr(slash + 1);
    struct stat dirInfo {};
    // A trailing slash leaves the name empty.
    if (name.empty() || name == "." || name == ".." || ::stat(dir.c_str(), &dirInfo) != 0 ||
        !S_ISDIR(dirInfo.st_mode)) {
        return std::nullopt;
    }
    return FileIdentity{dirInfo.st_dev, dirInfo.st_ino, std::move(name)};
}

}  // namespace lemvo
