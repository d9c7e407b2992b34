#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lemvo {

// A regular file opened for reading, or why it could not be. Nothing else is
// opened: a FIFO without a writer would block the caller for good, a device
// may never end (/dev/zero) or act on being opened, so neither is waited for
// nor read.
class RegularFile {
  public:
    explicit RegularFile(const std::string& path);
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    bool opened() const { return fd_ >= 0; }
    // Why it was not opened or a read failed: the system's words ("No such
    // file or directory"), or "it is not a regular file".
    const std::string& error() const { return error_; }
    // Its size when it was opened.
    std::uintmax_t size() const { return size_; }

    // Up to `capacity` of the next bytes into `buffer`: how many, 0 at the
    // end, or -1 with error() saying why.
    long Read(char* buffer, std::size_t capacity);

  private:
    void Refuse(int errorNumber);

    int fd_ = -1;
    std::uintmax_t size_ = 0;
    std::string error_;
};

}  // namespace lemvo
