/*
 * Recognises packed data by its leading bytes and unpacks it through a fixed buffer, handing each
 * piece to a sink as it is made. Decompress collects the pieces in a string by way of
 * DecompressChunks, which picks the gzip or bzip2 loop by the name DetectCompression returns. Both
 * loops feed input, unpack, test the running total against the limit and only then call the sink,
 * repeating for streams that follow one another.
 */
#include "pattern/decompress.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>

namespace lemvo {

namespace {

// The size of the output buffer, and so the largest piece a sink gets from packed data. The buffer
// is reused, so a sink must copy what it wants to keep.
constexpr std::size_t kChunk = 1 << 16;

std::string LimitText(std::size_t limit) {
    // Whole MiB, rounded down: a limit of 1.5 MiB reads as 1.
    return "it unpacks to more than " + std::to_string(limit / (1024 * 1024)) + " MiB";
}

// Bytes after the last compressed stream are no part of the pattern: damage,
// or a file appended to another. Reading on as if they were not there would
// hide it.
bool NothingAfter(std::string_view data, std::size_t offset, std::string_view kind,
                  std::string& error) {
    if (offset >= data.size()) {
        return true;
    }
    const std::size_t left = data.size() - offset;
    error = std::to_string(left) + (left == 1 ? " byte" : " bytes") + " after the end of the " +
            std::string(kind) + " data";
    return false;
}

// Returns false only with `error` set. A sink that declines a piece ends the work with true, and
// the rest of the data is then neither unpacked nor checked.
bool InflateGzip(std::string_view data, std::size_t limit, const UnpackedSink& sink,
                 std::string& error) {
    std::array<char, kChunk> buffer{};
    std::size_t offset = 0;
    // Kept across members, so the limit holds for their sum.
    std::size_t total = 0;
    // A gzip file may be several members one after the other; each is unpacked in turn.
    do {
        z_stream stream{};
        // Adding 16 makes zlib accept a gzip header and trailer only, not its own zlib wrapper.
        if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
            error = "cannot start the gzip decompression";
            return false;
        }
        int status = Z_OK;
        while (status != Z_STREAM_END) {
            if (stream.avail_in == 0) {
                const std::size_t left = data.size() - offset;
                // zlib counts its input in an unsigned int, so data larger than that has to be fed
                // in portions.
                const std::size_t take = std::min<std::size_t>(left, UINT_MAX / 2);
                stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + offset));
                stream.avail_in = static_cast<uInt>(take);
                offset += take;
            }
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = static_cast<uInt>(buffer.size());
            status = inflate(&stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END) {
                inflateEnd(&stream);
                // Z_BUF_ERROR means inflate could make no progress, which happens here once the
                // input has run out before the member's end.
                error = status == Z_BUF_ERROR ? "the gzip data ends too early"
                                              : "the gzip data is damaged";
                return false;
            }
            const std::size_t produced = buffer.size() - stream.avail_out;
            // Tested before the sink is called, so no byte past the limit is handed on.
            if (total + produced > limit) {
                inflateEnd(&stream);
                error = LimitText(limit);
                return false;
            }
            total += produced;
            if (produced > 0 && !sink(std::string_view(buffer.data(), produced))) {
                inflateEnd(&stream);
                return true;
            }
            if (status == Z_OK && produced == 0 && stream.avail_in == 0 && offset == data.size()) {
                inflateEnd(&stream);
                error = "the gzip data ends too early";
                return false;
            }
        }
        // Bytes the member did not use belong to the next one.
        offset -= stream.avail_in;
        inflateEnd(&stream);
        // Trailing zero padding after the last member is common and carries nothing.
        while (offset < data.size() && data[offset] == '\0') {
            ++offset;
        }
    } while (offset < data.size() && DetectCompression(data.substr(offset)) == "gzip");
    return NothingAfter(data, offset, "gzip", error);
}

// Follows the gzip loop, except that zero padding is not skipped and so counts as bytes after the
// end.
bool InflateBzip2(std::string_view data, std::size_t limit, const UnpackedSink& sink,
                  std::string& error) {
    std::array<char, kChunk> buffer{};
    std::size_t offset = 0;
    std::size_t total = 0;
    do {
        bz_stream stream{};
        if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) {
            error = "cannot start the bzip2 decompression";
            return false;
        }
        int status = BZ_OK;
        while (status != BZ_STREAM_END) {
            if (stream.avail_in == 0) {
                const std::size_t left = data.size() - offset;
                const std::size_t take = std::min<std::size_t>(left, UINT_MAX / 2);
                stream.next_in = const_cast<char*>(data.data() + offset);
                stream.avail_in = static_cast<unsigned>(take);
                offset += take;
            }
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<unsigned>(buffer.size());
            status = BZ2_bzDecompress(&stream);
            if (status != BZ_OK && status != BZ_STREAM_END) {
                BZ2_bzDecompressEnd(&stream);
                error = "the bzip2 data is damaged";
                return false;
            }
            const std::size_t produced = buffer.size() - stream.avail_out;
            if (total + produced > limit) {
                BZ2_bzDecompressEnd(&stream);
                error = LimitText(limit);
                return false;
            }
            total += produced;
            if (produced > 0 && !sink(std::string_view(buffer.data(), produced))) {
                BZ2_bzDecompressEnd(&stream);
                return true;
            }
            // bzip2 still reports BZ_OK when it is starved of input, so a cut-off file shows only
            // as a call that yields nothing with all input used. Without this test the loop would
            // not end.
            if (status == BZ_OK && produced == 0 && stream.avail_in == 0 && offset == data.size()) {
                BZ2_bzDecompressEnd(&stream);
                error = "the bzip2 data ends too early";
                return false;
            }
        }
        offset -= stream.avail_in;
        BZ2_bzDecompressEnd(&stream);
    } while (offset < data.size() && DetectCompression(data.substr(offset)) == "bzip2");
    return NothingAfter(data, offset, "bzip2", error);
}

}  // namespace

std::string_view DetectCompression(std::string_view data) {
    // The casts matter where char is signed: 0x8b would be negative there and never match.
    if (data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0x1f &&
        static_cast<unsigned char>(data[1]) == 0x8b) {
        return "gzip";
    }
    // The fourth byte of a bzip2 stream is its block size digit, 1 to 9.
    if (data.size() >= 4 && data.substr(0, 3) == "BZh" && data[3] >= '1' && data[3] <= '9') {
        return "bzip2";
    }
    return "";
}

bool DecompressChunks(std::string_view data, std::string_view compression, std::size_t limit,
                      const UnpackedSink& sink, std::string& error) {
    if (compression == "gzip") {
        return InflateGzip(data, limit, sink, error);
    }
    if (compression == "bzip2") {
        return InflateBzip2(data, limit, sink, error);
    }
    // Plain data goes on as a single piece, so the sink's answer has nothing left to stop. Empty
    // data makes no call.
    if (!data.empty()) {
        sink(data);
    }
    return true;
}

// `data` must not be a view into `out`, which is cleared first. After a failure `out` keeps the
// pieces unpacked before it.
bool Decompress(std::string_view data, std::string_view compression, std::size_t limit,
                std::string& out, std::string& error) {
    out.clear();
    if (compression.empty()) {
        out.assign(data);
        return true;
    }
    return DecompressChunks(
        data, compression, limit,
        [&out](std::string_view piece) {
            out.append(piece);
            return true;
        },
        error);
}

}  // namespace lemvo
