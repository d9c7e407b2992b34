#include "files/peak_file_checksum.h"

#include <cstring>

#include "files/file_checksum.h"
#include "files/peak_file.h"
#include "files/regular_file.h"
#include "files/text_reader.h"
#include "model/dspacing_pair.h"

namespace lemvo {

namespace {

// Far above the 18 short lines of a peak set file; a larger file is none.
constexpr std::uintmax_t kMaxPeakFileBytes = 1 << 20;

// The file's bytes, or false when it is no regular file or cannot be read.
bool ReadSmallFile(const std::string& path, std::string& bytes) {
    RegularFile file(path);
    if (!file.opened() || file.size() > kMaxPeakFileBytes) {
        return false;
    }
    bytes.clear();
    char buffer[1 << 14];
    for (long n; (n = file.Read(buffer, sizeof buffer)) != 0;) {
        if (n < 0 || bytes.size() + static_cast<std::size_t>(n) > kMaxPeakFileBytes) {
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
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
