#pragma once

#include <cstddef>
#include <functional>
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

// Takes the unpacked bytes a piece at a time; returns false to stop the unpacking.
using UnpackedSink = std::function<bool(std::string_view piece)>;

// Decompress without keeping the bytes: each unpacked piece goes to `sink` as it
// comes, under the same checks (the limit, damage, bytes after the data). Returns
// true, unchecked beyond that point, when `sink` stops it; uncompressed data
// goes to `sink` whole.
bool DecompressChunks(std::string_view data, std::string_view compression, std::size_t limit,
                      const UnpackedSink& sink, std::string& error);

}  // namespace lemvo
