#include "files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lemvo {

namespace {

constexpr const char* kNotRegular = "it is not a regular file";

RegularFile::ReadFunction gRead = ::read;

// The failure a name of the given kind is refused with; kNone for a regular
// file.
RegularFile::Failure KindFailure(const struct stat& info) {
    if (S_ISREG(info.st_mode)) {
        return RegularFile::Failure::kNone;
    }
    return S_ISDIR(info.st_mode) ? RegularFile::Failure::kDirectory
                                 : RegularFile::Failure::kNotRegular;
}

RegularFile::Failure SystemFailure(int errorNumber) {
    switch (errorNumber) {
        case ENOENT:
        case ENOTDIR:
            return RegularFile::Failure::kMissing;
        case EACCES:
        case EPERM:
            return RegularFile::Failure::kPermission;
        default:
            return RegularFile::Failure::kSystem;
    }
}

}  // namespace

RegularFile::RegularFile(const std::string& path) {
    // A look before opening spares a device the side effects of an open; the
    // check that counts is the one on the opened descriptor, since the name
    // can change in between. The open does not wait for a FIFO's writer.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        Refuse(SystemFailure(errno), errno);
        return;
    }
    if (const Failure kind = KindFailure(info); kind != Failure::kNone) {
        Refuse(kind, 0);
        return;
    }
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        Refuse(SystemFailure(errno), errno);
        return;
    }
    if (::fstat(fd_, &info) != 0) {
        Refuse(Failure::kSystem, errno);
        return;
    }
    if (const Failure kind = KindFailure(info); kind != Failure::kNone) {
        Refuse(kind, 0);
        return;
    }
    // Reads of a regular file never wait anyway; cleared, the descriptor
    // reads as one opened plainly would.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        Refuse(Failure::kSystem, errno);
        return;
    }
    size_ = static_cast<std::uintmax_t>(info.st_size);
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

long RegularFile::Read(char* buffer, std::size_t capacity) {
    if (fd_ < 0) {
        return -1;
    }
    while (true) {
        const ssize_t n = gRead(fd_, buffer, capacity);
        if (n >= 0) {
            return static_cast<long>(n);
        }
        if (errno != EINTR) {
            errorNumber_ = errno != 0 ? errno : EIO;  // a failed read always says why
            error_ = std::strerror(errorNumber_);
            return -1;
        }
    }
}

std::size_t RegularFile::Fill(char* buffer, std::size_t capacity) {
    std::size_t have = 0;
    for (long got; have < capacity && (got = Read(buffer + have, capacity - have)) > 0;) {
        have += static_cast<std::size_t>(got);
    }
    return have;
}

RegularFile::ReadFunction RegularFile::SetReadFunctionForTesting(ReadFunction read) {
    const ReadFunction previous = gRead;
    gRead = read;
    return previous;
}

// Closes what was opened; `errorNumber` is 0 for a name of the wrong kind.
void RegularFile::Refuse(Failure failure, int errorNumber) {
    failure_ = failure;
    errorNumber_ = errorNumber;
    error_ = errorNumber == 0 ? kNotRegular : std::strerror(errorNumber);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace lemvo
