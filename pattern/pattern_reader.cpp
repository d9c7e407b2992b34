#include "pattern/pattern_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xylib/xylib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <numeric>
#include <sstream>

#include "model/number_text.h"
#include "pattern/decompress.h"
#include "pattern/numeric_c_locale.h"

namespace lemvo {

namespace {

// The formats that announce themselves in their first bytes, in the order they are
// tried. Other xylib formats (spectroscopy, gamma spectra) are not patterns of 2θ
// and stay out.
constexpr std::array<std::string_view, 7> kSignedFormats{
    "bruker_raw", "philips_rd", "xrdml", "uxd", "philips_udf", "rigaku_dat", "cpi"};

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

// The extension that tells the format: that of the name without a compression suffix.
std::string FormatExtension(const std::string& name) {
    std::filesystem::path path(name);
    std::string extension = Lower(path.extension().string());
    if (extension == ".gz" || extension == ".bz2" || extension == ".gzip" || extension == ".bz") {
        extension = Lower(path.stem().extension().string());
    }
    return extension;
}

bool LooksBinary(std::string_view data) {
    return data.substr(0, 4096).find('\0') != std::string_view::npos;
}

bool Matches(const xylib::FormatInfo* format, std::string_view data) {
    if (format == nullptr) {
        return false;
    }
    try {
        std::istringstream stream{std::string(data.substr(0, 4096))};
        return xylib::check_format(format, stream, nullptr);
    } catch (...) {
        return false;
    }
}

const xylib::FormatInfo* Format(std::string_view name) {
    return static_cast<const xylib::FormatInfo*>(
        xylib_get_format_by_name(std::string(name).c_str()));
}

// xylib appends " [filetype: NAME]" to its messages; the format is named anyway.
std::string CleanMessage(std::string message) {
    const std::size_t tag = message.rfind(" [filetype:");
    if (tag != std::string::npos) {
        message.erase(tag);
    }
    const std::string prefix = "Unexpected format for filetype: ";
    if (message.starts_with(prefix)) {
        const std::size_t separator = message.find("; ");
        message =
            separator == std::string::npos ? "unexpected content" : message.substr(separator + 2);
    }
    while (!message.empty() &&
           (message.back() == '.' || std::isspace(static_cast<unsigned char>(message.back())))) {
        message.pop_back();
    }
    if (message.empty()) {
        message = "unexpected content";
    }
    for (char& c : message) {
        if (c == '\n' || c == '\r' || c == '\t') {
            c = ' ';
        }
    }
    return message;
}

struct Loaded {
    std::unique_ptr<xylib::DataSet> data;
    std::string error;
};

Loaded Load(const std::string& bytes, std::string_view format) {
    Loaded loaded;
    try {
        // The steps of xylib::load_string, but with the data set owned from the start:
        // load_string leaks it when the reading throws, as it does for every damaged file.
        const xylib::FormatInfo* info = Format(format);
        if (info == nullptr || info->ctor == nullptr) {
            loaded.error = "no reader for this format";
            return loaded;
        }
        loaded.data.reset(info->ctor());
        std::istringstream stream(bytes);
        const NumericCLocale numbers;
        loaded.data->load_data(stream, "");
    } catch (const std::bad_alloc&) {
        loaded.error = "not enough memory to read it";
    } catch (const std::exception& e) {
        loaded.error = CleanMessage(e.what());
    } catch (...) {
        loaded.error = "unexpected content";
    }
    if (!loaded.error.empty()) {
        loaded.data.reset();
    }
    return loaded;
}

bool HasColumns(const Loaded& loaded) {
    if (!loaded.data || loaded.data->get_block_count() < 1) {
        return false;
    }
    const xylib::Block* block = loaded.data->get_block(0);
    return block != nullptr && block->get_column_count() >= 2 && block->get_point_count() > 0;
}

// The text between <element ...> and </element> inside `scope`, or "".
std::string ElementText(std::string_view scope, std::string_view element) {
    const std::string open = "<" + std::string(element);
    std::size_t at = 0;
    while ((at = scope.find(open, at)) != std::string_view::npos) {
        const std::size_t after = at + open.size();
        if (after < scope.size() &&
            (scope[after] == '>' || std::isspace(static_cast<unsigned char>(scope[after])))) {
            const std::size_t begin = scope.find('>', after);
            if (begin == std::string_view::npos) {
                return "";
            }
            const std::size_t end = scope.find('<', begin + 1);
            if (end == std::string_view::npos) {
                return "";
            }
            return std::string(scope.substr(begin + 1, end - begin - 1));
        }
        at = after;
    }
    return "";
}

// xylib keeps nothing of an XRDML file's radiation; the wavelengths stand in its
// usedWavelength element (the first one: every scan of a file uses one tube).
void AddXrdmlRadiation(std::string_view data, MetaEntries& entries) {
    const std::size_t begin = data.find("<usedWavelength");
    if (begin == std::string_view::npos) {
        return;
    }
    const std::size_t end = data.find("</usedWavelength>", begin);
    const std::string_view scope =
        data.substr(begin, end == std::string_view::npos ? 4096 : end - begin);
    for (std::string_view element : {"kAlpha1", "kAlpha2", "ratioKAlpha2KAlpha1"}) {
        const std::string text = ElementText(scope, element);
        if (!text.empty()) {
            entries.emplace_back(std::string(element), text);
        }
    }
}

void AddMeta(const xylib::MetaData& meta, MetaEntries& entries) {
    for (std::size_t i = 0; i < meta.size(); ++i) {
        const std::string& key = meta.get_key(i);
        entries.emplace_back(key, meta.get(key));
    }
}

// xylib parses XRDML into a tree by recursion, one level per nested element, so
// a file nested deeply enough overflows the stack and ends the program. Real
// files nest a few levels; anything beyond this is refused before parsing.
constexpr int kMaxXmlDepth = 256;

// The deepest nesting of elements in `xml`, counted up to `limit` + 1: comments,
// CDATA, processing instructions and declarations are skipped, self-closing
// elements add nothing.
int XmlDepth(std::string_view xml, int limit) {
    int depth = 0;
    int deepest = 0;
    std::size_t at = 0;
    const auto skipTo = [&](std::string_view end) {
        const std::size_t found = xml.find(end, at);
        at = found == std::string_view::npos ? xml.size() : found + end.size();
    };
    while ((at = xml.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = xml.substr(at);
        if (rest.starts_with("<!--")) {
            skipTo("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            skipTo("]]>");
        } else if (rest.starts_with("<?")) {
            skipTo("?>");
        } else if (rest.starts_with("<!")) {
            skipTo(">");
        } else if (rest.starts_with("</")) {
            depth = std::max(depth - 1, 0);
            skipTo(">");
        } else {
            const std::size_t close = xml.find('>', at);
            const bool selfClosing = close != std::string_view::npos && xml[close - 1] == '/';
            at = close == std::string_view::npos ? xml.size() : close + 1;
            if (!selfClosing) {
                deepest = std::max(deepest, ++depth);
                if (deepest > limit) {
                    return deepest;
                }
            }
        }
    }
    return deepest;
}

double LittleEndianDouble(std::string_view bytes, std::size_t at) {
    double value = 0;
    if (at + sizeof value <= bytes.size()) {
        std::memcpy(&value, bytes.data() + at, sizeof value);
    }
    return value;
}

// xylib counts the points of a Philips RD scan as (end - start) / step + 1 cut to
// a whole number, so a quotient that rounding leaves just below the true count
// (a step of 0.017°, say) loses the last point. The header's values and the
// point it lost are read here, in the layout xylib reads: step, start and end
// as doubles at byte 214, the counts as 16-bit roots of 100 times the count from
// byte 250 (810 for version 5).
void RestoreLastRdPoint(std::string_view bytes, std::vector<double>& x, std::vector<double>& y) {
    const double step = LittleEndianDouble(bytes, 214);
    const double start = LittleEndianDouble(bytes, 222);
    const double end = LittleEndianDouble(bytes, 230);
    if (!(step > 0) || !std::isfinite(start) || !(end > start) || x.empty()) {
        return;
    }
    const double quotient = (end - start) / step + 1;
    if (!(quotient < 1e9)) {
        return;
    }
    const std::size_t expected = static_cast<std::size_t>(std::llround(quotient));
    const std::size_t offset = bytes.substr(0, 2) == "V5" ? 810 : 250;
    if (expected != x.size() + 1 || offset + 2 * expected > bytes.size()) {
        return;
    }
    std::uint16_t packed = 0;
    std::memcpy(&packed, bytes.data() + offset + 2 * x.size(), sizeof packed);
    // The integer formula xylib applies to the other points, in 64 bits: the
    // square of a large 16-bit root overflows an int.
    const std::int64_t root = packed;
    y.push_back(static_cast<double>(root * root / 100));
    x.push_back(start + step * static_cast<double>(x.size()));
}

float LittleEndianFloat(std::string_view bytes, std::size_t at) {
    float value = 0;
    if (at + sizeof value <= bytes.size()) {
        std::memcpy(&value, bytes.data() + at, sizeof value);
    }
    return value;
}

// xylib keeps a RAW file's wavelengths as texts of six significant digits (the
// Kα1 1.540598 Å of copper becomes 1.5406 Å). The values stand at fixed places
// of the header, in the layout xylib reads them from, and are taken from there
// whole: doubles in version 3, floats (seven digits) in versions 1 and 2, of
// which version 1 keeps them per range (the first range's here).
void AddExactRawRadiation(std::string_view bytes, int block, MetaEntries& entries) {
    const auto add = [&](const char* key, double value, int digits) {
        if (std::isfinite(value)) {
            entries.emplace_back(key, FormatDecimal(value, 'g', digits));
        }
    };
    if (bytes.starts_with("RAW1.01") && bytes.size() >= 712) {
        add("ALPHA1", LittleEndianDouble(bytes, 624), 17);
        add("ALPHA2", LittleEndianDouble(bytes, 632), 17);
        add("ALPHA_RATIO", LittleEndianDouble(bytes, 648), 17);
    } else if (bytes.starts_with("RAW2") && bytes.size() >= 256) {
        add("LAMDA1", LittleEndianFloat(bytes, 190), 7);
        add("LAMDA2", LittleEndianFloat(bytes, 194), 7);
        add("INTENSITY_RATIO", LittleEndianFloat(bytes, 198), 7);
    } else if (bytes.starts_with("RAW ") && block == 1 && bytes.size() >= 156) {
        add("K_ALPHA1", LittleEndianFloat(bytes, 72), 7);
        add("K_ALPHA2", LittleEndianFloat(bytes, 76), 7);
    }
}

std::string Fail(std::string& error, const std::string& name, const std::string& reason) {
    error = name + ": " + reason;
    return error;
}

std::string PointText(double value) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(9);
    text << value;
    return text.str();
}

}  // namespace

std::string_view PatternFileGlobs() {
    return "*.raw *.uxd *.xrdml *.rd *.sd *.udf *.dat *.cpi *.csv *.tsv *.tab *.xy *.txt "
           "*.gz *.bz2";
}

bool ReadPatternData(std::string_view data, const std::string& name, const PatternOptions& options,
                     Pattern& pattern, std::string& error) {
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
    const std::string compression(DetectCompression(data));
    std::string bytes;
    std::string reason;
    if (!Decompress(data, compression, kMaxPatternBytes, bytes, reason)) {
        Fail(error, name, reason);
        return false;
    }
    // Editors on other systems start a text with a byte order mark; left in, it
    // would make the first line unreadable (and drop its point) or hide the format.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (bytes.starts_with(kByteOrderMark)) {
        bytes.erase(0, kByteOrderMark.size());
    }
    if (bytes.empty()) {
        Fail(error, name, "the file is empty");
        return false;
    }

    Loaded loaded;
    std::string format;
    for (std::string_view candidate : kSignedFormats) {
        if (Matches(Format(candidate), bytes)) {
            format = candidate;
            break;
        }
    }
    if (format == "xrdml" && XmlDepth(bytes, kMaxXmlDepth) > kMaxXmlDepth) {
        Fail(error, name,
             "cannot read it as " + std::string(Format(format)->desc) +
                 ": elements nested more than " + std::to_string(kMaxXmlDepth) + " deep");
        return false;
    }
    if (!format.empty()) {
        loaded = Load(bytes, format);
        if (!loaded.data) {
            Fail(error, name,
                 "cannot read it as " + std::string(Format(format)->desc) + ": " + loaded.error);
            return false;
        }
    } else {
        if (LooksBinary(bytes)) {
            Fail(error, name,
                 "no pattern reader takes this file (binary data of an unknown format)");
            return false;
        }
        // A line opening with "LAMMPS (" switches xylib's text reader into a mode for
        // simulation logs that never returns; no diffraction pattern has one.
        if (bytes.starts_with("LAMMPS (") || bytes.find("\nLAMMPS (") != std::string::npos) {
            Fail(error, name, "no pattern reader takes this file (a simulation log)");
            return false;
        }
        const std::string extension = FormatExtension(name);
        const bool delimited = extension == ".csv" || extension == ".tsv" || extension == ".tab";
        format = delimited ? "csv" : "text";
        loaded = Load(bytes, format);
        if (!HasColumns(loaded)) {
            Fail(error, name, "no pattern reader takes this file (no columns of 2θ and counts)");
            return false;
        }
    }

    const xylib::DataSet& set = *loaded.data;
    const int blocks = set.get_block_count();
    if (blocks < 1) {
        Fail(error, name, "the file holds no scan");
        return false;
    }
    if (options.block > blocks) {
        Fail(error, name,
             "scan " + std::to_string(options.block) + " asked for, the file holds " +
                 std::to_string(blocks) + (blocks == 1 ? " scan" : " scans"));
        return false;
    }
    const xylib::Block* block = set.get_block(options.block - 1);
    if (block == nullptr || block->get_column_count() < 2) {
        Fail(error, name, "the scan has no columns of 2θ and counts");
        return false;
    }

    Pattern read;
    read.file = name;
    read.format = format;
    read.description = Format(format)->desc;
    read.compression = compression;
    read.block = options.block;
    read.blockCount = blocks;
    try {
        const xylib::Column& xs = block->get_column(1);
        const xylib::Column& ys = block->get_column(2);
        int count = ys.get_point_count();
        if (xs.get_point_count() >= 0) {
            count = std::min(count, xs.get_point_count());
        }
        if (count <= 0) {
            Fail(error, name, "the scan has no points");
            return false;
        }
        if (static_cast<std::size_t>(count) < kMinPatternPoints) {
            Fail(error, name,
                 std::to_string(count) + (count == 1 ? " point" : " points") +
                     "; a pattern needs at least " + std::to_string(kMinPatternPoints));
            return false;
        }
        read.x.resize(static_cast<std::size_t>(count));
        read.y.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            read.x[static_cast<std::size_t>(i)] = xs.get_value(i);
            read.y[static_cast<std::size_t>(i)] = ys.get_value(i);
        }
    } catch (const std::exception& e) {
        Fail(error, name, "cannot read the scan: " + CleanMessage(e.what()));
        return false;
    }

    if (format == "philips_rd") {
        RestoreLastRdPoint(bytes, read.x, read.y);
    }
    for (std::size_t i = 0; i < read.x.size(); ++i) {
        if (!std::isfinite(read.x[i]) || !std::isfinite(read.y[i])) {
            Fail(error, name,
                 "point " + std::to_string(i + 1) + " is not a finite pair of 2θ and counts");
            return false;
        }
    }
    // A scan measured downwards, or written out of order, is put in increasing 2θ;
    // two counts at one angle cannot be told apart and are refused.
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

    if (options.wavelength) {
        if (!IsPlausibleWavelength(*options.wavelength)) {
            Fail(error, name,
                 "the wavelength " + PointText(*options.wavelength) +
                     " Å is not between 0.1 and 10 Å");
            return false;
        }
        read.radiation = OptionRadiation(*options.wavelength);
    } else {
        MetaEntries entries;
        AddMeta(set.meta, entries);
        if (format == "xrdml") {
            AddXrdmlRadiation(bytes, entries);
        }
        AddMeta(block->meta, entries);
        if (format == "bruker_raw") {
            AddExactRawRadiation(bytes, options.block, entries);
        }
        read.radiation = RadiationFromMetadata(entries);
    }
    pattern = std::move(read);
    return true;
}

bool ReadPatternFile(const std::string& path, const PatternOptions& options, Pattern& pattern,
                     std::string& error) {
    // Only a regular file is read: a FIFO without a writer would block the program
    // for good and a device may never end. The look before opening spares a device
    // the side effects of an open; the check on the opened descriptor is the one
    // that counts, since the name can change in between.
    auto refuseKind = [&](const struct stat& info) {
        if (S_ISDIR(info.st_mode)) {
            Fail(error, path, "it is a directory");
            return true;
        }
        if (!S_ISREG(info.st_mode)) {
            Fail(error, path, "it is not a regular file");
            return true;
        }
        return false;
    };
    auto refuseSystem = [&](int errorNumber) {
        Fail(error, path,
             errorNumber == ENOENT ? std::string("no such file")
                                   : "cannot open it: " + std::string(std::strerror(errorNumber)));
        return false;
    };
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return refuseSystem(errno);
    }
    if (refuseKind(info)) {
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return refuseSystem(errno);
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &info) != 0) {
        return refuseSystem(errno);
    }
    if (refuseKind(info)) {
        return false;
    }
    const auto size = static_cast<std::uintmax_t>(info.st_size);
    if (size > kMaxPatternBytes) {
        Fail(error, path,
             "the file is larger than " + std::to_string(kMaxPatternBytes >> 20) + " MiB");
        return false;
    }
    std::string data;
    data.reserve(static_cast<std::size_t>(size));
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail(error, path, "cannot read it: " + std::string(std::strerror(errno)));
            return false;
        }
        if (got == 0) {
            break;
        }
        data.append(buffer.data(), static_cast<std::size_t>(got));
        if (data.size() > kMaxPatternBytes) {
            Fail(error, path,
                 "the file is larger than " + std::to_string(kMaxPatternBytes >> 20) + " MiB");
            return false;
        }
    }
    return ReadPatternData(data, path, options, pattern, error);
}

}  // namespace lemvo
