#include "files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lemvo {

namespace {

constexpr const char* kNotRegular = "it is not a regular file";

}  // namespace

RegularFile::RegularFile(const std::string& path) {
    // A look before opening spares a device the side effects of an open; the
    // check that counts is the one on the opened descriptor, since the name
    // can change in between. The open does not wait for a FIFO's writer.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        Refuse(errno);
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        Refuse(0);
        return;
    }
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        Refuse(errno);
        return;
    }
    if (::fstat(fd_, &info) != 0) {
        Refuse(errno);
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        Refuse(0);
        return;
    }
    // Reads of a regular file never wait anyway; cleared, the descriptor
    // reads as one opened plainly would.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        Refuse(errno);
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
        const ssize_t n = ::read(fd_, buffer, capacity);
        if (n >= 0) {
            return static_cast<long>(n);
        }
        if (errno != EINTR) {
            error_ = std::strerror(errno);
            return -1;
        }
    }
}

// Closes what was opened; 0 stands for a descriptor that is no regular file.
void RegularFile::Refuse(int errorNumber) {
    error_ = errorNumber == 0 ? kNotRegular : std::strerror(errorNumber);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace lemvo
