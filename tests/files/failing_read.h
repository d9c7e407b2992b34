#pragma once

// A disk that fails part way through a file, which no real file does on
// demand: while a FailingRead lives, every read through RegularFile fails
// with EIO once the first 64 KiB of its file are read.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>

#include "files/regular_file.h"

namespace lemvo::testing {

class FailingRead {
  public:
    static constexpr off_t kGoodBytes = 64 * 1024;

    FailingRead() : previous_(RegularFile::SetReadFunctionForTesting(&Read)) {}
    FailingRead(const FailingRead&) = delete;
    FailingRead& operator=(const FailingRead&) = delete;
    ~FailingRead() { RegularFile::SetReadFunctionForTesting(previous_); }

    // `head`, then CR bytes past the good part, then `tail`: a text that reads
    // as head + tail, of which a failing read gives only the head.
    static std::string Padded(const std::string& head, const std::string& tail) {
        return head + std::string(static_cast<std::size_t>(kGoodBytes), '\r') + tail;
    }

  private:
    static ssize_t Read(int fd, void* buffer, std::size_t capacity) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at < 0 || at >= kGoodBytes) {
            errno = EIO;
            return -1;
        }
        return ::read(fd, buffer, std::min(capacity, static_cast<std::size_t>(kGoodBytes - at)));
    }

    RegularFile::ReadFunction previous_;
};

}  // namespace lemvo::testing
