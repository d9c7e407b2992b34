#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>

namespace lemvo {

// A regular file opened for reading, or why it could not be. Nothing else is
// opened: a FIFO without a writer would block the caller for good, a device
// may never end (/dev/zero) or act on being opened, so neither is waited for
// nor read. Every reader of a file named by the user opens it here; each
// tells the kinds of failure apart in its own words.
class RegularFile {
  public:
    // Why the file was not opened.
    enum class Failure {
        kNone,
        kMissing,     // nothing by that name, or a folder of it is a file
        kPermission,  // the user may not read it, or not look into its folder
        kDirectory,   // the name is a directory
        kNotRegular,  // a FIFO, a device or a socket, possibly through a link
        kSystem,      // any other reason the system gave (errorNumber())
    };

    explicit RegularFile(const std::string& path);
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    bool opened() const { return fd_ >= 0; }
    Failure failure() const { return failure_; }
    // The system's reason (errno) for kMissing, kPermission and kSystem, and
    // for a failed Read; 0 otherwise.
    int errorNumber() const { return errorNumber_; }
    // Why it was not opened or a read failed: the system's words ("No such
    // file or directory"), or "it is not a regular file" (a directory too).
    const std::string& error() const { return error_; }
    // Its size when it was opened.
    std::uintmax_t size() const { return size_; }

    // Up to `capacity` of the next bytes into `buffer`: how many, 0 at the
    // end, or -1 with error() and errorNumber() saying why.
    long Read(char* buffer, std::size_t capacity);

    // The next bytes into `buffer` until it is full: how many, fewer only at
    // the end of the file or at a read error, which leaves errorNumber() and
    // error() saying why (the bytes before it are still counted).
    std::size_t Fill(char* buffer, std::size_t capacity);

    // The system read every Read goes through. A test puts in one that fails
    // part way through a file, which no real file does on demand; the one
    // replaced is returned, to be put back.
    using ReadFunction = ssize_t (*)(int fd, void* buffer, std::size_t capacity);
    static ReadFunction SetReadFunctionForTesting(ReadFunction read);

  private:
    void Refuse(Failure failure, int errorNumber);

    int fd_ = -1;
    Failure failure_ = Failure::kNone;
    int errorNumber_ = 0;
    std::uintmax_t size_ = 0;
    std::string error_;
};

}  // namespace lemvo
