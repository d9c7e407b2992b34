#include "pattern/text_format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <functional>
#include <new>
#include <vector>

#include "model/ascii_case.h"
#include "pattern/numeric_c_locale.h"
#include "pattern/text_columns.h"

namespace lemvo {

namespace {

// The extension that tells the format: that of the name without a compression suffix.
std::string FormatExtension(const std::string& name) {
    std::filesystem::path path(name);
    std::string extension = AsciiLowerCase(path.extension().string());
    if (extension == ".gz" || extension == ".bz2" || extension == ".gzip" || extension == ".bz") {
        extension = AsciiLowerCase(path.stem().extension().string());
    }
    return extension;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "12,5" or "-0,25e3": a number written with a decimal comma and no point.
bool IsDecimalCommaNumber(std::string_view field) {
    std::size_t i = 0;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        ++i;
    const std::size_t intStart = i;
    while (i < field.size() && IsDigit(field[i]))
        ++i;
    if (i == intStart || i >= field.size() || field[i] != ',')
        return false;
    const std::size_t fracStart = ++i;
    while (i < field.size() && IsDigit(field[i]))
        ++i;
    if (i == fracStart)
        return false;
    if (i < field.size() && (field[i] == 'e' || field[i] == 'E')) {
        ++i;
        if (i < field.size() && (field[i] == '+' || field[i] == '-'))
            ++i;
        const std::size_t expStart = i;
        while (i < field.size() && IsDigit(field[i]))
            ++i;
        if (i == expStart)
            return false;
    }
    return i == field.size();
}

std::vector<std::string_view> SplitFields(std::string_view line, char delimiter) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i <= line.size()) {
        if (delimiter != ' ') {
            const std::size_t end = std::min(line.find(delimiter, i), line.size());
            fields.push_back(line.substr(i, end - i));
            i = end + 1;
            continue;
        }
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        if (i == line.size())
            break;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

std::string_view TrimField(std::string_view field) {
    while (!field.empty() && (field.front() == ' ' || field.front() == '\r'))
        field.remove_prefix(1);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\r'))
        field.remove_suffix(1);
    return field;
}

// A number too large for a double ("1e400"); a too small one reads as 0.
bool OverflowsDouble(std::string_view field) {
    double value = 0.0;
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    if (result.ec != std::errc::result_out_of_range)
        return false;
    const std::size_t e = field.find_first_of("eE");
    return e == std::string_view::npos || e + 1 >= field.size() || field[e + 1] != '-';
}

std::string LineReason(std::size_t line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

bool OpensWithNumber(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    return first != std::string_view::npos &&
           (IsDigit(line[first]) || line[first] == '-' || line[first] == '+' || line[first] == '.');
}

std::string BinaryByteReason(std::size_t line, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char hex[3] = {kHex[c >> 4], kHex[c & 0xF], '\0'};
    return LineReason(line, std::string("the binary byte 0x") + hex + " stands in a text pattern");
}

// A text pattern read a line at a time as its bytes come, never held whole.
// Before its points are taken it is refused where the column reader would
// drop or misread something without a word: a binary byte (the reader skips
// its point), a number beyond the range of doubles (which it reads as no
// column at all), decimal commas between blank-separated columns, which it
// takes for delimiters; those between tab- or ';'-delimited columns are read
// as decimal points. A file that is no text pattern at all (a binary byte in
// its first 4 KiB, a line opening with "LAMMPS (", the mark of a simulation
// log) is refused as such, whichever line shows it.
class TextPatternStream {
  public:
    explicit TextPatternStream(bool delimited) : parser_(delimited) {}

    void Feed(std::string_view piece) {
        if (binaryHead_) {
            return;
        }
        if (offset_ < kHeadBytes &&
            piece.substr(0, kHeadBytes - offset_).find('\0') != std::string_view::npos) {
            binaryHead_ = true;
            return;
        }
        offset_ += piece.size();
        if (simulationLog_) {
            return;
        }
        while (!piece.empty()) {
            const std::size_t end = piece.find('\n');
            if (end == std::string_view::npos) {
                carry_.append(piece);
                return;
            }
            if (carry_.empty()) {
                Line(piece.substr(0, end));
            } else {
                carry_.append(piece.substr(0, end));
                Line(carry_);
                carry_.clear();
            }
            piece.remove_prefix(end + 1);
        }
    }

    bool Finish(int block, ScanRead& scan, std::string& reason) {
        if (!carry_.empty() && !binaryHead_ && !simulationLog_) {
            const std::string last = std::move(carry_);
            Line(last);
        }
        if (binaryHead_) {
            reason = "no pattern reader takes this file (binary data of an unknown format)";
            return false;
        }
        if (simulationLog_) {
            reason = "no pattern reader takes this file (a simulation log)";
            return false;
        }
        if (fault_.empty()) {
            // A mark that only marks and line ends follow closes the file.
            fault_ = markedLineFault_;
        }
        if (!fault_.empty()) {
            reason = fault_;
            return false;
        }
        if (!parser_.Finish(block, scan, reason)) {
            return false;
        }
        if (kalpha2Stripped_) {
            scan.meta.emplace_back(kKalpha2StrippedKey, "1");
        }
        return true;
    }

  private:
    // Only the first 4 KiB tell binary data of another format.
    static constexpr std::size_t kHeadBytes = 4096;
    // A DOS end-of-file mark.
    static constexpr unsigned char kEndMark = 0x1A;

    void Line(std::string_view line) {
        ++lineNumber_;
        if (simulationLog_) {
            return;
        }
        if (line.starts_with("LAMMPS (")) {
            simulationLog_ = true;
            return;
        }
        if (!fault_.empty()) {
            return;  // only a simulation log's mark outweighs it now
        }
        NoteHeader(line);
        if (!CheckBytes(line)) {
            return;
        }
        bool convert = false;
        std::string reason = CheckFields(line, convert);
        if (!reason.empty()) {
            // A mark in this line closes the file only if nothing but marks
            // and line ends follows; else the mark is the fault.
            (endMarkLine_ != 0 ? markedLineFault_ : fault_) = std::move(reason);
            return;
        }
        if (!parsing_) {
            return;
        }
        if (convert) {
            converted_.assign(line);
            std::replace(converted_.begin(), converted_.end(), ',', '.');
            parsing_ = parser_.Line(converted_);
        } else {
            parsing_ = parser_.Line(line);
        }
    }

    // Whether a line of the header (the lines before the first that opens
    // with a number, at most the first 100) says the Kα2 line was stripped.
    void NoteHeader(std::string_view line) {
        if (headerDone_) {
            return;
        }
        if (lineNumber_ > 100 || OpensWithNumber(line)) {
            headerDone_ = true;
        } else if (SaysKalpha2Stripped(line)) {
            kalpha2Stripped_ = true;
            headerDone_ = true;
        }
    }

    // False with the fault set at a control byte other than a blank. An end
    // mark is no fault where only marks and line ends follow it, which the
    // bytes after it tell.
    bool CheckBytes(std::string_view line) {
        for (const char byte : line) {
            const auto c = static_cast<unsigned char>(byte);
            if (endMarkLine_ != 0) {
                if (c == kEndMark || c == '\r') {
                    continue;
                }
                fault_ = BinaryByteReason(endMarkLine_, kEndMark);
                return false;
            }
            if (c == kEndMark) {
                endMarkLine_ = lineNumber_;
                continue;
            }
            const bool blank = c == '\t' || c == '\r' || c == '\f' || c == '\v';
            if ((c < 0x20 && !blank) || c == 0x7F) {
                fault_ = BinaryByteReason(lineNumber_, c);
                return false;
            }
        }
        return true;
    }

    // The fault of a data line's fields, or ""; `convert` when its decimal
    // commas are to be read as points.
    std::string CheckFields(std::string_view line, bool& convert) const {
        std::size_t first = 0;
        while (first < line.size() && (line[first] == ' ' || line[first] == '\t'))
            ++first;
        const bool data = first < line.size() && (IsDigit(line[first]) || line[first] == '-' ||
                                                  line[first] == '+' || line[first] == '.');
        if (!data) {
            return "";
        }
        const char delimiter = line.find('\t') != std::string_view::npos  ? '\t'
                               : line.find(';') != std::string_view::npos ? ';'
                                                                          : ' ';
        const std::vector<std::string_view> fields = SplitFields(line, delimiter);
        bool comma = false;
        for (std::string_view field : fields) {
            field = TrimField(field);
            if (OverflowsDouble(field)) {
                return LineReason(lineNumber_, std::string(field) +
                                                   " is beyond the largest number (about "
                                                   "1.8e308)");
            }
            comma = comma || IsDecimalCommaNumber(field);
        }
        // One field with a comma is two comma-delimited columns, not a decimal.
        if (comma && (delimiter != ' ' || fields.size() >= 2)) {
            if (delimiter == ' ') {
                return LineReason(lineNumber_, "decimal commas need a tab or ';' between columns");
            }
            convert = true;
        }
        return "";
    }

    TextColumnParser parser_;
    std::string carry_;      // the start of a line cut by the end of a piece
    std::string converted_;  // a line with its decimal commas made points
    std::size_t offset_ = 0;
    std::size_t lineNumber_ = 0;
    bool binaryHead_ = false;
    bool simulationLog_ = false;
    std::string fault_;            // the first line's fault
    std::size_t endMarkLine_ = 0;  // the line of the first mark of the last run of marks
    std::string markedLineFault_;  // that line's fault, should the mark close the file
    bool parsing_ = true;
    bool headerDone_ = false;
    bool kalpha2Stripped_ = false;
};

bool ReadTextFrom(bool delimited, const ByteSource& source, int block, ScanRead& scan,
                  std::string& reason) {
    const NumericCLocale numbers;
    try {
        TextPatternStream stream(delimited);
        if (!source([&stream](std::string_view piece) { stream.Feed(piece); }, reason)) {
            scan.x = {};
            scan.y = {};
            return false;
        }
        return stream.Finish(block, scan, reason);
    } catch (const std::bad_alloc&) {
        scan.x = {};
        scan.y = {};
        reason = "not enough memory to read it";
        return false;
    }
}

// The bytes of a held file as one piece.
ByteSource HeldBytes(const std::string& bytes) {
    return [&bytes](const std::function<void(std::string_view)>& take, std::string&) {
        take(bytes);
        return true;
    };
}

}  // namespace

bool RecognisesDelimitedText(std::string_view /*bytes*/, const std::string& name) {
    const std::string extension = FormatExtension(name);
    return extension == ".csv" || extension == ".tsv" || extension == ".tab";
}

bool ReadDelimitedText(const std::string& bytes, int block, ScanRead& scan, std::string& reason) {
    return ReadTextFrom(true, HeldBytes(bytes), block, scan, reason);
}

bool ReadDelimitedTextFrom(const ByteSource& source, int block, ScanRead& scan,
                           std::string& reason) {
    return ReadTextFrom(true, source, block, scan, reason);
}

bool RecognisesPlainText(std::string_view /*bytes*/, const std::string& /*name*/) {
    return true;
}

bool ReadPlainText(const std::string& bytes, int block, ScanRead& scan, std::string& reason) {
    return ReadTextFrom(false, HeldBytes(bytes), block, scan, reason);
}

bool ReadPlainTextFrom(const ByteSource& source, int block, ScanRead& scan, std::string& reason) {
    return ReadTextFrom(false, source, block, scan, reason);
}

}  // namespace lemvo
