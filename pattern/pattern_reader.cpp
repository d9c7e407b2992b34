#include "pattern/pattern_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <numeric>
#include <sstream>

#include "files/regular_file.h"
#include "pattern/decompress.h"
#include "pattern/pattern_formats.h"

namespace lemvo {

namespace {

// Editors on other systems start a text with a byte order mark.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A reason may quote the file's own text; its control characters (a line end
// inside a quoted value) are written as \xNN, so the message stays one line.
std::string Fail(std::string& error, const std::string& name, const std::string& reason) {
    error = name + ": ";
    for (const char c : reason) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            error += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
        } else {
            error += c;
        }
    }
    return error;
}

bool Cancelled(const PatternOptions& options) {
    return options.cancelled && options.cancelled();
}

std::string PointText(double value) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(9);
    text << value;
    return text.str();
}

// The file's bytes as its format is read from: unpacked when compressed, without
// a byte order mark. Refuses an empty or oversized file and a bad block number.
// `owned`, where given, holds `data` and is moved from when nothing is unpacked,
// so an uncompressed file is held once, not twice.
bool Unpack(std::string_view data, std::string* owned, const std::string& name,
            const PatternOptions& options, std::string& compression, std::string& bytes,
            std::string& error) {
    if (data.empty()) {
        Fail(error, name, "the file is empty");
        return false;
    }
    if (data.size() > kMaxPatternBytes) {
        Fail(error, name,
             "the file is larger than " + std::to_string(kMaxPatternBytes >> 20) + " MiB");
        return false;
    }
    if (options.block < 1) {
        Fail(error, name, "scans are counted from 1");
        return false;
    }
    compression = DetectCompression(data);
    std::string reason;
    if (compression.empty() && owned != nullptr) {
        bytes = std::move(*owned);
    } else if (compression.empty()) {
        bytes.assign(data);
    } else {
        // Cancel reaches between the unpacked pieces.
        bool stopped = false;
        bytes.clear();
        const bool unpacked = DecompressChunks(
            data, compression, kMaxPatternBytes,
            [&](std::string_view piece) {
                stopped = Cancelled(options);
                if (!stopped) {
                    bytes.append(piece);
                }
                return !stopped;
            },
            reason);
        if (stopped || !unpacked) {
            bytes = {};
            Fail(error, name, stopped ? std::string(kReadCancelled) : reason);
            return false;
        }
    }
    // Editors on other systems start a text with a byte order mark; left in, it
    // would make the first line unreadable (and drop its point) or hide the format.
    if (bytes.starts_with(kByteOrderMark)) {
        bytes.erase(0, kByteOrderMark.size());
    }
    if (bytes.empty()) {
        Fail(error, name, "the file is empty");
        return false;
    }
    return true;
}

// The first format of the table that recognises the bytes (plain text takes
// whatever is left).
const PatternFormat& RecogniseFormat(std::string_view bytes, const std::string& name) {
    const std::span<const PatternFormat> formats = PatternFormats();
    for (const PatternFormat& format : formats) {
        if (format.recognises(bytes, name)) {
            return format;
        }
    }
    return formats.back();
}

// Every point finite, in increasing 2θ (a scan measured downwards, or written out
// of order, is sorted), no 2θ twice: two counts at one angle cannot be told apart.
bool CheckPoints(Pattern& read, const std::string& name, std::string& error) {
    for (std::size_t i = 0; i < read.x.size(); ++i) {
        if (!std::isfinite(read.x[i]) || !std::isfinite(read.y[i])) {
            Fail(error, name,
                 "point " + std::to_string(i + 1) + " is not a finite pair of 2θ and counts");
            return false;
        }
    }
    // Every command takes the same range: an angle at or beyond 0 or 180° is no
    // diffraction angle, whatever a header claims.
    for (std::size_t i = 0; i < read.x.size(); ++i) {
        if (!(read.x[i] > 0 && read.x[i] < 180)) {
            Fail(error, name,
                 "2θ " + PointText(read.x[i]) + " (point " + std::to_string(i + 1) +
                     ") is not between 0 and 180°");
            return false;
        }
    }
    if (!std::is_sorted(read.x.begin(), read.x.end())) {
        std::vector<std::size_t> order(read.x.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return read.x[a] < read.x[b]; });
        std::vector<double> x(order.size());
        std::vector<double> y(order.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            x[i] = read.x[order[i]];
            y[i] = read.y[order[i]];
        }
        read.x = std::move(x);
        read.y = std::move(y);
    }
    for (std::size_t i = 1; i < read.x.size(); ++i) {
        if (!(read.x[i] > read.x[i - 1])) {
            Fail(
                error, name,
                "2θ " + PointText(read.x[i]) + " occurs more than once; 2θ must increase strictly");
            return false;
        }
    }
    return true;
}

// The wavelength given as an option, else the one the file's metadata name.
bool ChooseRadiation(const PatternOptions& options, const MetaEntries& meta, Pattern& read,
                     const std::string& name, std::string& error) {
    if (options.wavelength) {
        if (!IsPlausibleWavelength(*options.wavelength)) {
            Fail(error, name,
                 "the wavelength " + PointText(*options.wavelength) +
                     " Å is not between 0.1 and 10 Å");
            return false;
        }
        read.radiation = OptionRadiation(*options.wavelength);
    } else {
        const std::string problem = FileRadiationProblem(meta);
        if (!problem.empty()) {
            Fail(error, name, problem);
            return false;
        }
        read.radiation = RadiationFromMetadata(meta);
    }
    return true;
}

// The most of a file's first bytes looked at to tell whether it can be read as
// it streams by.
constexpr std::size_t kHeadBytes = std::size_t{1} << 16;

// The format that reads the file starting with `head` (unpacked) as its bytes
// stream by, never holding them whole, or nullptr when it must be held.
const PatternFormat* StreamedFormat(std::string_view head, const std::string& name) {
    if (head.starts_with(kByteOrderMark)) {
        head.remove_prefix(kByteOrderMark.size());
    }
    const PatternFormat& format = RecogniseFormat(head, name);
    return format.readFrom != nullptr ? &format : nullptr;
}

// Hands the pieces on to `take` without a leading byte order mark, as Unpack
// strips it, however the first pieces are cut.
class WithoutByteOrderMark {
  public:
    explicit WithoutByteOrderMark(const std::function<void(std::string_view)>& take)
        : take_(take) {}

    void operator()(std::string_view piece) {
        if (started_) {
            take_(piece);
            return;
        }
        const std::size_t need = kByteOrderMark.size() - first_.size();
        first_.append(piece.substr(0, need));
        piece.remove_prefix(std::min(need, piece.size()));
        if (first_.size() < kByteOrderMark.size()) {
            return;
        }
        started_ = true;
        if (first_ != kByteOrderMark) {
            take_(first_);
        }
        if (!piece.empty()) {
            take_(piece);
        }
    }

    void End() {
        if (!started_ && !first_.empty()) {
            started_ = true;
            take_(first_);
        }
    }

  private:
    const std::function<void(std::string_view)>& take_;
    std::string first_;
    bool started_ = false;
};

}  // namespace

std::string_view PatternFileGlobs() {
    static const std::string globs = [] {
        // Formats that share an extension (the RAW versions) offer it once.
        std::string text;
        for (const PatternFormat& format : PatternFormats()) {
            std::string_view globs = format.globs;
            while (!globs.empty()) {
                const std::size_t end = std::min(globs.find(' '), globs.size());
                const std::string glob(globs.substr(0, end));
                if (!glob.empty() && (" " + text).find(" " + glob + " ") == std::string::npos) {
                    text += glob + " ";
                }
                globs.remove_prefix(std::min(end + 1, globs.size()));
            }
        }
        return text + "*.gz *.bz2";
    }();
    return globs;
}

// What every format's reading is followed by: the scan asked for, its points
// checked, its radiation chosen.
static bool FinishRead(const PatternFormat& format, std::string_view compression, ScanRead& scan,
                       const std::string& name, const PatternOptions& options, Pattern& pattern,
                       std::string& error) {
    if (options.block > scan.blockCount) {
        const int blocks = scan.blockCount;
        Fail(error, name,
             "scan " + std::to_string(options.block) + " asked for, the file holds " +
                 std::to_string(blocks) + (blocks == 1 ? " scan" : " scans"));
        return false;
    }

    Pattern read;
    read.file = name;
    read.format = format.name;
    read.description = format.description;
    read.compression = compression;
    read.block = options.block;
    read.blockCount = scan.blockCount;
    read.x = std::move(scan.x);
    read.y = std::move(scan.y);
    read.yUnit = scan.yUnit;
    read.countingTime = scan.countingTime;
    read.scanAxis = scan.scanAxis;
    read.instrument = scan.instrument;
    read.sample = scan.sample;
    read.note = CountsNote(read);
    read.blocksNote = scan.blocksNote;
    if (read.x.size() != read.y.size() || read.x.size() < kMinPatternPoints) {
        const std::size_t count = std::min(read.x.size(), read.y.size());
        Fail(error, name,
             std::to_string(count) + (count == 1 ? " point" : " points") +
                 "; a pattern needs at least " + std::to_string(kMinPatternPoints));
        return false;
    }
    if (Cancelled(options)) {
        Fail(error, name, std::string(kReadCancelled));
        return false;
    }
    if (!CheckPoints(read, name, error) ||
        !ChooseRadiation(options, scan.meta, read, name, error)) {
        return false;
    }
    pattern = std::move(read);
    return true;
}

// Reads `format` from the bytes as they stream by, with the same outcome as
// from the bytes held.
static bool ReadStreamed(const PatternFormat& format, const ByteSource& source,
                         std::string_view compression, const std::string& name,
                         const PatternOptions& options, Pattern& pattern, std::string& error) {
    bool empty = true;
    const ByteSource unmarked = [&source, &empty](const std::function<void(std::string_view)>& take,
                                                  std::string& reason) {
        const std::function<void(std::string_view)> counted = [&](std::string_view piece) {
            empty = empty && piece.empty();
            take(piece);
        };
        WithoutByteOrderMark skip(counted);
        if (!source([&skip](std::string_view piece) { skip(piece); }, reason)) {
            return false;
        }
        skip.End();
        return true;
    };
    ScanRead scan;
    std::string reason;
    const bool read = format.readFrom(unmarked, options.block, scan, reason);
    // Nothing but a byte order mark, or packed nothing: as a held file is told.
    if (empty && (read || reason != kReadCancelled)) {
        Fail(error, name, "the file is empty");
        return false;
    }
    if (!read) {
        Fail(error, name, reason);
        return false;
    }
    return FinishRead(format, compression, scan, name, options, pattern, error);
}

// ReadPatternData, taking the bytes over from `owned` where they are its.
static bool ReadDataUnguarded(std::string_view data, std::string* owned, const std::string& name,
                              const PatternOptions& options, Pattern& pattern, std::string& error) {
    // A document read as it streams by is never unpacked whole: a small packed
    // file may hold hundreds of MiB of scans.
    if (!data.empty() && data.size() <= kMaxPatternBytes && options.block >= 1) {
        const std::string_view compression = DetectCompression(data);
        std::string unpackedHead;
        std::string reason;
        const bool haveHead =
            compression.empty() ||
            DecompressChunks(
                data, compression, kMaxPatternBytes,
                [&unpackedHead](std::string_view piece) {
                    unpackedHead.append(piece.substr(0, kHeadBytes - unpackedHead.size()));
                    return unpackedHead.size() < kHeadBytes;
                },
                reason);
        const PatternFormat* format =
            haveHead ? StreamedFormat(compression.empty() ? data.substr(0, kHeadBytes)
                                                          : std::string_view(unpackedHead),
                                      name)
                     : nullptr;
        if (format != nullptr) {
            const ByteSource source = [data, compression, &options](
                                          const std::function<void(std::string_view)>& take,
                                          std::string& why) {
                bool stopped = false;
                const UnpackedSink pass = [&](std::string_view piece) {
                    stopped = Cancelled(options);
                    if (!stopped) {
                        take(piece);
                    }
                    return !stopped;
                };
                bool unpacked = true;
                if (compression.empty()) {
                    // Held bytes go in pieces too, so Cancel reaches between them.
                    for (std::size_t at = 0; at < data.size() && !stopped; at += kHeadBytes) {
                        pass(data.substr(at, kHeadBytes));
                    }
                } else {
                    unpacked = DecompressChunks(data, compression, kMaxPatternBytes, pass, why);
                }
                if (stopped) {
                    why = kReadCancelled;
                    return false;
                }
                return unpacked;
            };
            return ReadStreamed(*format, source, compression, name, options, pattern, error);
        }
    }
    std::string compression;
    std::string bytes;
    if (!Unpack(data, owned, name, options, compression, bytes, error)) {
        return false;
    }
    const PatternFormat& format = RecogniseFormat(bytes, name);
    ScanRead scan;
    // Once asked for, Cancel is what the read failed of, whatever reason the
    // reader gave on its way out (a member that could not be unpacked).
    bool stopped = false;
    if (options.cancelled) {
        scan.cancelled = [&] { return stopped = stopped || Cancelled(options); };
    }
    std::string reason;
    if (!format.read(bytes, options.block, scan, reason)) {
        Fail(error, name, stopped ? std::string(kReadCancelled) : reason);
        return false;
    }
    return FinishRead(format, compression, scan, name, options, pattern, error);
}

// A reader that ran out of memory says so; so does what follows it (the
// checks, the copies a pattern is made of), which may run out where the
// reader did not.
template <typename Read>
static bool Guarded(const Read& read, const std::string& name, std::string& error) {
    try {
        return read();
    } catch (const std::bad_alloc&) {
        Fail(error, name, "not enough memory to read it");
        return false;
    }
}

static bool ReadData(std::string_view data, std::string* owned, const std::string& name,
                     const PatternOptions& options, Pattern& pattern, std::string& error) {
    return Guarded([&] { return ReadDataUnguarded(data, owned, name, options, pattern, error); },
                   name, error);
}

bool ReadPatternData(std::string_view data, const std::string& name, const PatternOptions& options,
                     Pattern& pattern, std::string& error) {
    return ReadData(data, nullptr, name, options, pattern, error);
}

bool ReadPatternFile(const std::string& path, const PatternOptions& options, Pattern& pattern,
                     std::string& error) {
    // Only a regular file is read (files/regular_file.h).
    RegularFile file(path);
    switch (file.failure()) {
        case RegularFile::Failure::kNone:
            break;
        case RegularFile::Failure::kDirectory:
            Fail(error, path, "it is a directory");
            return false;
        case RegularFile::Failure::kNotRegular:
            Fail(error, path, "it is not a regular file");
            return false;
        case RegularFile::Failure::kMissing:
        case RegularFile::Failure::kPermission:
        case RegularFile::Failure::kSystem:
            Fail(error, path,
                 file.errorNumber() == ENOENT ? std::string("no such file")
                                              : "cannot open it: " + file.error());
            return false;
    }
    const std::uintmax_t size = file.size();
    if (size > kMaxPatternBytes) {
        Fail(error, path,
             "the file is larger than " + std::to_string(kMaxPatternBytes >> 20) + " MiB");
        return false;
    }
    std::array<char, 1 << 16> buffer{};
    const std::string tooLarge =
        "the file is larger than " + std::to_string(kMaxPatternBytes >> 20) + " MiB";
    // The next piece of the file in `buffer`: its size, 0 at the end, or -1 with
    // the reason in `reason`.
    auto readPiece = [&](std::string& reason) -> long {
        if (Cancelled(options)) {
            reason = kReadCancelled;
            return -1;
        }
        const long got = file.Read(buffer.data(), buffer.size());
        if (got < 0) {
            reason = "cannot read it: " + file.error();
        }
        return got;
    };
    std::string data;
    std::string reason;
    bool ended = false;
    // The first bytes tell whether the file is read as it streams by; an
    // uncompressed document that is, is never held whole.
    while (!ended && data.size() < kHeadBytes) {
        const long got = readPiece(reason);
        if (got < 0) {
            Fail(error, path, reason);
            return false;
        }
        ended = got == 0;
        data.append(buffer.data(), static_cast<std::size_t>(got));
    }
    const PatternFormat* streamed = !ended && options.block >= 1 && DetectCompression(data).empty()
                                        ? StreamedFormat(data, path)
                                        : nullptr;
    if (streamed != nullptr) {
        const ByteSource source = [&](const std::function<void(std::string_view)>& take,
                                      std::string& why) {
            std::size_t total = data.size();
            take(data);
            for (;;) {
                const long got = readPiece(why);
                if (got <= 0) {
                    return got == 0;
                }
                total += static_cast<std::size_t>(got);
                if (total > kMaxPatternBytes) {
                    why = tooLarge;
                    return false;
                }
                take(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
            }
        };
        return Guarded(
            [&] { return ReadStreamed(*streamed, source, "", path, options, pattern, error); },
            path, error);
    }
    data.reserve(static_cast<std::size_t>(size));
    while (!ended) {
        const long got = readPiece(reason);
        if (got < 0) {
            Fail(error, path, reason);
            return false;
        }
        ended = got == 0;
        data.append(buffer.data(), static_cast<std::size_t>(got));
        if (data.size() > kMaxPatternBytes) {
            Fail(error, path, tooLarge);
            return false;
        }
    }
    return ReadData(data, &data, path, options, pattern, error);
}

}  // namespace lemvo
