#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lemvo {

// The compression a file's first bytes announce: "gzip", "bzip2" or "" for none.
std::string_view DetectCompression(std::string_view data);

// Unpacks gzip (every member of a concatenated file) or bzip2 data into `out`.
// Stops with false and a reason in `error` when the data is damaged or would
// unpack to more than `limit` bytes, so a small file cannot fill the memory.
bool Decompress(std::string_view data, std::string_view compression, std::size_t limit,
                std::string& out, std::string& error);

}  // namespace lemvo
