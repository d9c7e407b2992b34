#include "files/atomic_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <optional>
#include <string>

namespace lemvo {

namespace {

constexpr int kTemporaryNameAttempts = 100;
constexpr std::size_t kMaxBaseInTemporaryName = 100;
constexpr int kMaxLinkHops = 40;  // the kernel's own limit for one name
constexpr std::string_view kTemporarySuffix = ".tmp";

WriteResult Failure(std::string why) {
    return WriteResult{false, std::move(why)};
}

WriteResult SystemFailure(int error) {
    return Failure(std::strerror(error));
}

WriteResult SystemFailure(const std::string& what, int error) {
    return Failure(what + ": " + std::strerror(error));
}

// Splits "dir/name" into "dir" and "name"; a bare name lives in ".".
void SplitPath(const std::string& path, std::string& dir, std::string& base) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        dir = ".";
        base = path;
    } else {
        dir = slash == 0 ? "/" : path.substr(0, slash);
        base = path.substr(slash + 1);
    }
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    return (dir == "/" ? "" : dir) + "/" + name;
}

std::string DirectoryForMessage(const std::string& dir) {
    return dir == "." ? std::string("the current directory") : "'" + dir + "'";
}

// Closes `fd` when the scope ends unless released.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Closes now and reports the result (a failed close can mean lost data).
    int Close() {
        int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

  private:
    int fd_;
};

bool WriteAll(int fd, std::string_view bytes, int& error) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            return false;
        }
        if (written == 0) {
            error = EIO;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Makes the rename itself durable; a directory that cannot be synced (some
// file systems refuse) does not make the write a failure.
void SyncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

// The save renames onto the name found here, which the kernel never sees as a
// link to follow, so its protection of sticky, world-writable directories is
// applied here: a link there is followed only when this process or the
// directory's owner owns it. Links in the directories on the way are left to
// the kernel, which resolves them at the rename with its own rules.
std::optional<WriteResult> ResolveSaveTarget(const std::string& path, SaveTarget& target) {
    target.path = path;
    for (int hops = 0;; ++hops) {
        if (::lstat(target.path.c_str(), &target.info) != 0) {
            if (errno == ENOENT) {
                target.exists = false;
                return std::nullopt;
            }
            return SystemFailure(errno);
        }
        if (!S_ISLNK(target.info.st_mode)) {
            target.exists = true;
            return std::nullopt;
        }
        if (hops == kMaxLinkHops) {
            return SystemFailure(ELOOP);
        }
        std::string dir;
        std::string base;
        SplitPath(target.path, dir, base);
        struct stat dirInfo {};
        if (::stat(dir.c_str(), &dirInfo) != 0) {
            return SystemFailure(errno);
        }
        const bool guarded = (dirInfo.st_mode & S_ISVTX) != 0 && (dirInfo.st_mode & S_IWOTH) != 0;
        if (guarded && target.info.st_uid != ::geteuid() && target.info.st_uid != dirInfo.st_uid) {
            return Failure(
                "it is a link of another user in a sticky, world-writable directory, which is "
                "not followed");
        }
        std::string text(PATH_MAX, '\0');
        const ssize_t length = ::readlink(target.path.c_str(), text.data(), text.size());
        if (length < 0) {
            return SystemFailure(errno);
        }
        if (static_cast<std::size_t>(length) >= text.size()) {
            return SystemFailure(ENAMETOOLONG);
        }
        text.resize(static_cast<std::size_t>(length));
        target.path = !text.empty() && text[0] == '/' ? text : JoinPath(dir, text);
    }
}

namespace {

// The process id in a temporary name of this writer (".<name>.<pid>-<n>.tmp").
std::optional<pid_t> TemporaryNamePid(std::string_view name) {
    if (name.size() <= kTemporarySuffix.size() || name[0] != '.' ||
        name.substr(name.size() - kTemporarySuffix.size()) != kTemporarySuffix) {
        return std::nullopt;
    }
    name.remove_suffix(kTemporarySuffix.size());
    const std::size_t dash = name.rfind('-');
    if (dash == std::string_view::npos || dash + 1 == name.size()) {
        return std::nullopt;
    }
    const std::size_t dot = name.rfind('.', dash);
    // At least one character of the target's name between the two points.
    if (dot == std::string_view::npos || dot < 2 || dot + 1 == dash) {
        return std::nullopt;
    }
    auto allDigits = [](std::string_view digits) {
        return std::all_of(digits.begin(), digits.end(),
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    const std::string_view pidText = name.substr(dot + 1, dash - dot - 1);
    if (!allDigits(pidText) || !allDigits(name.substr(dash + 1))) {
        return std::nullopt;
    }
    pid_t pid = 0;
    const auto parsed = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
    if (parsed.ec != std::errc() || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

// Removes what saves of this user left in `dir` when their process was killed
// before it could clean up: only regular files with this writer's temporary
// names, owned by this user, whose process no longer exists.
void RemoveStaleTemporaries(const std::string& dir) {
    DIR* stream = ::opendir(dir.c_str());
    if (stream == nullptr) {
        return;
    }
    const int dirFd = ::dirfd(stream);
    while (const struct dirent* entry = ::readdir(stream)) {
        const std::optional<pid_t> pid = TemporaryNamePid(entry->d_name);
        if (!pid || ::kill(*pid, 0) == 0 || errno != ESRCH) {
            continue;
        }
        struct stat info {};
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
            ::unlinkat(dirFd, entry->d_name, 0);
        }
    }
    ::closedir(stream);
}

// Gives the new file the old one's owner where this process may (only a
// privileged writer can change it) and always its permission bits.
std::optional<WriteResult> CopyOwnerAndMode(int fd, const SaveTarget& target) {
    if (!target.exists) {
        return std::nullopt;
    }
    if (target.info.st_uid != ::geteuid() || target.info.st_gid != ::getegid()) {
        [[maybe_unused]] int ignored = ::fchown(fd, target.info.st_uid, target.info.st_gid);
    }
    if (::fchmod(fd, target.info.st_mode & 07777) != 0) {
        return SystemFailure("cannot set its permissions", errno);
    }
    return std::nullopt;
}

std::optional<WriteResult> WriteAndFlush(int fd, std::string_view bytes) {
    int error = 0;
    if (!WriteAll(fd, bytes, error)) {
        return SystemFailure(error);
    }
    if (::fsync(fd) != 0) {
        return SystemFailure(errno);
    }
    return std::nullopt;
}

class TemporaryNames {
  public:
    TemporaryNames(const std::string& dir, const std::string& base)
        : dir_(dir),
          stem_("." + base.substr(0, kMaxBaseInTemporaryName) + "." +
                std::to_string(static_cast<long>(::getpid())) + "-") {}
    std::string Next() {
        static unsigned counter = 0;
        return JoinPath(dir_, stem_ + std::to_string(counter++) + std::string(kTemporarySuffix));
    }

  private:
    std::string dir_;
    std::string stem_;
};

// The content as a file without a name, linked into the directory under a
// temporary name only once it is complete. Gives that name, or nothing when
// the file system (or a missing /proc) does not allow it; `failure` is set
// when the content itself could not be written.
std::optional<std::string> WriteUnnamed(const std::string& dir, TemporaryNames& names,
                                        const SaveTarget& target, std::string_view bytes,
                                        std::optional<WriteResult>& failure) {
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        return std::nullopt;
    }
    FileDescriptor file(fd);
    if ((failure = CopyOwnerAndMode(file.get(), target)) ||
        (failure = WriteAndFlush(file.get(), bytes))) {
        return std::nullopt;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(file.get());
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        std::string temporary = names.Next();
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            if (file.Close() != 0) {
                failure = SystemFailure(errno);
                ::unlink(temporary.c_str());
                return std::nullopt;
            }
            return temporary;
        }
        if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Today's way where no unnamed file can be had: a new name beside the target,
// created exclusively so that no other file is ever overwritten.
std::optional<std::string> WriteNamed(const std::string& dir, TemporaryNames& names,
                                      const SaveTarget& target, std::string_view bytes,
                                      std::optional<WriteResult>& failure) {
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && fd < 0; ++attempt) {
        temporary = names.Next();
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            failure = SystemFailure("cannot create a file in " + DirectoryForMessage(dir), errno);
            return std::nullopt;
        }
    }
    if (fd < 0) {
        failure = SystemFailure("cannot create a file in " + DirectoryForMessage(dir), EEXIST);
        return std::nullopt;
    }
    FileDescriptor file(fd);
    if ((failure = CopyOwnerAndMode(file.get(), target)) ||
        (failure = WriteAndFlush(file.get(), bytes))) {
        file.Close();
        ::unlink(temporary.c_str());
        return std::nullopt;
    }
    if (file.Close() != 0) {
        failure = SystemFailure(errno);
        ::unlink(temporary.c_str());
        return std::nullopt;
    }
    return temporary;
}

}  // namespace

namespace {

// What a save of `path` refuses before it writes anything: a missing name, a
// link it would not follow, a target that is no regular file or that opening
// it for writing refuses. Fills `target`, `dir` and `base` otherwise.
std::optional<WriteResult> RefuseSave(const std::string& path, SaveTarget& target, std::string& dir,
                                      std::string& base) {
    if (path.empty()) {
        return Failure("no file name given");
    }
    if (std::optional<WriteResult> refused = ResolveSaveTarget(path, target)) {
        return refused;
    }
    if (target.exists && !S_ISREG(target.info.st_mode)) {
        return Failure("it is not a regular file");
    }
    SplitPath(target.path, dir, base);
    if (base.empty()) {
        return Failure("it names a directory, not a file");
    }

    // Replacing the file is the directory's business, but the save must not
    // get round what writing into the file would meet: its mode, its owner, a
    // read-only mount. So the target is opened for writing, exactly as a shell
    // redirection would open it, and left untouched.
    if (target.exists) {
        const int probe =
            ::open(target.path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (probe < 0) {
            return SystemFailure(errno);
        }
        FileDescriptor opened(probe);
        if (::fstat(opened.get(), &target.info) != 0) {
            return SystemFailure(errno);
        }
        if (!S_ISREG(target.info.st_mode)) {
            return Failure("it is not a regular file");
        }
    }
    return std::nullopt;
}

}  // namespace

WriteResult CheckFileMayBeSaved(const std::string& path) {
    SaveTarget target;
    std::string dir;
    std::string base;
    if (std::optional<WriteResult> refused = RefuseSave(path, target, dir, base)) {
        return *refused;
    }
    // The new file is made in the target's directory, which must let this
    // process search it and create a file there.
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return SystemFailure("cannot create a file in " + DirectoryForMessage(dir), errno);
    }
    return WriteResult{true, {}};
}

WriteResult WriteFileAtomically(const std::string& path, std::string_view bytes) {
    SaveTarget target;
    std::string dir;
    std::string base;
    if (std::optional<WriteResult> refused = RefuseSave(path, target, dir, base)) {
        return *refused;
    }

    RemoveStaleTemporaries(dir);

    TemporaryNames names(dir, base);
    std::optional<WriteResult> failure;
    std::optional<std::string> temporary = WriteUnnamed(dir, names, target, bytes, failure);
    if (failure) {
        return *failure;
    }
    if (!temporary) {
        temporary = WriteNamed(dir, names, target, bytes, failure);
        if (failure) {
            return *failure;
        }
    }
    if (::rename(temporary->c_str(), target.path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary->c_str());
        return SystemFailure("cannot replace it", error);
    }
    SyncDirectory(dir);
    return WriteResult{true, {}};
}

}  // namespace lemvo
