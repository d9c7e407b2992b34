#include "files/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace lemvo {

namespace {

constexpr int kTemporaryNameAttempts = 100;
constexpr std::size_t kMaxBaseInTemporaryName = 100;

WriteResult Failure(const std::string& what, int error) {
    return WriteResult{false, what + ": " + std::strerror(error)};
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

WriteResult WriteFileAtomically(const std::string& path, std::string_view bytes) {
    if (path.empty()) {
        return WriteResult{false, "no file name given"};
    }

    // A symbolic link is followed, so that the file it names is replaced and
    // the link keeps pointing at it.
    std::string target = path;
    struct stat linkInfo {};
    if (::lstat(path.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr) {
            return Failure("cannot resolve the link " + path, errno);
        }
        target = resolved;
        std::free(resolved);
    }

    struct stat targetInfo {};
    bool targetExists = false;
    if (::stat(target.c_str(), &targetInfo) == 0) {
        if (!S_ISREG(targetInfo.st_mode)) {
            return WriteResult{false, path + " is not a regular file"};
        }
        targetExists = true;
    } else if (errno != ENOENT) {
        return Failure("cannot write " + path, errno);
    }

    std::string dir;
    std::string base;
    SplitPath(target, dir, base);
    if (base.empty()) {
        return WriteResult{false, path + " names a directory, not a file"};
    }

    // A new name beside the target, created exclusively so that no other
    // file is ever overwritten. A new file gets the usual mode 0666 less the
    // umask; an existing target's mode is copied below.
    std::string stem = "." + base.substr(0, kMaxBaseInTemporaryName) + "." +
                       std::to_string(static_cast<long>(::getpid())) + "-";
    std::string temporary;
    int fd = -1;
    static unsigned counter = 0;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && fd < 0; ++attempt) {
        temporary = (dir == "/" ? "" : dir) + "/" + stem + std::to_string(counter++) + ".tmp";
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            return Failure("cannot create a file in " + dir, errno);
        }
    }
    if (fd < 0) {
        return Failure("cannot create a file in " + dir, EEXIST);
    }
    FileDescriptor file(fd);

    auto fail = [&](const std::string& what, int error) {
        if (file.get() >= 0) {
            file.Close();
        }
        ::unlink(temporary.c_str());
        return Failure(what, error);
    };

    if (targetExists) {
        // Keep the owner where we may (only a privileged writer can change
        // it), and always the permission bits.
        if (targetInfo.st_uid != ::geteuid() || targetInfo.st_gid != ::getegid()) {
            [[maybe_unused]] int ignored =
                ::fchown(file.get(), targetInfo.st_uid, targetInfo.st_gid);
        }
        if (::fchmod(file.get(), targetInfo.st_mode & 07777) != 0) {
            return fail("cannot set the permissions of " + path, errno);
        }
    }

    int error = 0;
    if (!WriteAll(file.get(), bytes, error)) {
        return fail("cannot write " + path, error);
    }
    if (::fsync(file.get()) != 0) {
        return fail("cannot write " + path, errno);
    }
    if (file.Close() != 0) {
        return fail("cannot write " + path, errno);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        return fail("cannot replace " + path, errno);
    }
    SyncDirectory(dir);
    return WriteResult{true, {}};
}

}  // namespace lemvo
