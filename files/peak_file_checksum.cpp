#include "files/peak_file_checksum.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/file_checksum.h"
#include "files/peak_file.h"
#include "files/text_reader.h"
#include "model/dspacing_pair.h"

namespace lemvo {

namespace {

// Far above the 18 short lines of a peak set file; a larger file is none.
constexpr off_t kMaxPeakFileBytes = 1 << 20;

// The file's bytes, or false when it is no regular file or cannot be read.
bool ReadSmallFile(const std::string& path, std::string& bytes) {
    // Not blocking: a FIFO in the name's place must not hang the caller.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxPeakFileBytes;
    bytes.clear();
    char buffer[1 << 14];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 || bytes.size() + static_cast<std::size_t>(n) > kMaxPeakFileBytes) {
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return ok;
}

// The same float, NaN matching NaN: a field that is no number reads as one.
bool SameValue(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

std::string PeakFileSha256(const std::string& path, const PeakSet& shown) {
    std::string bytes;
    if (path.empty() || !ReadSmallFile(path, bytes)) {
        return "";
    }
    TextReader reader(bytes);
    PeakSet read;
    DSpacingPair pair;
    ApplyPeakFileLines(ReadPeakLines(reader), read, pair);
    for (const Order l : kOrders) {
        if (!SameValue(read.position[l], shown.position[l]) ||
            !SameValue(read.breadth[l], shown.breadth[l])) {
            return "";
        }
    }
    return BytesSha256(bytes);
}

}  // namespace lemvo
