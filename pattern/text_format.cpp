#include "pattern/text_format.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <new>
#include <vector>

#include "model/ascii_case.h"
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

// What keeps bytes that no signed format took from the text readers.
bool RefuseAsText(std::string_view bytes, std::string& reason) {
    if (bytes.substr(0, 4096).find('\0') != std::string_view::npos) {
        reason = "no pattern reader takes this file (binary data of an unknown format)";
        return true;
    }
    // A line opening with "LAMMPS (" marks a simulation log; no diffraction
    // pattern has one.
    if (bytes.starts_with("LAMMPS (") || bytes.find("\nLAMMPS (") != std::string_view::npos) {
        reason = "no pattern reader takes this file (a simulation log)";
        return true;
    }
    return false;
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

// What the column reader would drop or misread without a word, found before
// it runs: a binary byte (the reader skips its point), a number beyond the
// range of doubles (which it reads as no column at all), and decimal commas,
// which it takes for delimiters. Those between tab- or ';'-delimited columns
// are read: `text` then gets the bytes with decimal points. Gives the reason
// to refuse the file, or "".
std::string CheckTextPattern(std::string_view bytes, std::string& text, bool& converted) {
    converted = false;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    std::vector<std::size_t> commaLines;  // starts of the lines to convert
    while (start < bytes.size()) {
        ++lineNumber;
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        const std::string_view line = bytes.substr(start, end - start);
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            const bool blank = c == '\t' || c == '\r' || c == '\f' || c == '\v';
            // A DOS end-of-file mark may close the file.
            const bool endMark = c == 0x1A && bytes.find_first_not_of("\x1a\r\n", start + i) ==
                                                  std::string_view::npos;
            if ((c < 0x20 && !blank && !endMark) || c == 0x7F) {
                char hex[3];
                static constexpr char kHex[] = "0123456789ABCDEF";
                hex[0] = kHex[c >> 4];
                hex[1] = kHex[c & 0xF];
                hex[2] = '\0';
                return LineReason(lineNumber, std::string("the binary byte 0x") + hex +
                                                  " stands in a text pattern");
            }
        }
        std::size_t first = 0;
        while (first < line.size() && (line[first] == ' ' || line[first] == '\t'))
            ++first;
        const bool data = first < line.size() && (IsDigit(line[first]) || line[first] == '-' ||
                                                  line[first] == '+' || line[first] == '.');
        if (data) {
            const char delimiter = line.find('\t') != std::string_view::npos  ? '\t'
                                   : line.find(';') != std::string_view::npos ? ';'
                                                                              : ' ';
            const std::vector<std::string_view> fields = SplitFields(line, delimiter);
            bool comma = false;
            for (std::string_view field : fields) {
                field = TrimField(field);
                if (OverflowsDouble(field)) {
                    return LineReason(lineNumber, std::string(field) +
                                                      " is beyond the largest number (about "
                                                      "1.8e308)");
                }
                comma = comma || IsDecimalCommaNumber(field);
            }
            // One field with a comma is two comma-delimited columns, not a decimal.
            if (comma && (delimiter != ' ' || fields.size() >= 2)) {
                if (delimiter == ' ') {
                    return LineReason(lineNumber,
                                      "decimal commas need a tab or ';' between columns");
                }
                commaLines.push_back(start);
            }
        }
        start = end + 1;
    }
    if (!commaLines.empty()) {
        text.assign(bytes);
        for (std::size_t lineStart : commaLines) {
            const std::size_t end = std::min(text.find('\n', lineStart), text.size());
            for (std::size_t i = lineStart; i < end; ++i) {
                if (text[i] == ',')
                    text[i] = '.';
            }
        }
        converted = true;
    }
    return "";
}

// Whether a line of the header (the lines before the first that opens with a
// number, at most the first 100) says the Kα2 line was stripped.
bool HeaderSaysKalpha2Stripped(std::string_view bytes) {
    std::size_t start = 0;
    for (int line = 0; line < 100 && start < bytes.size(); ++line) {
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        const std::string_view text = bytes.substr(start, end - start);
        const std::size_t first = text.find_first_not_of(" \t\r");
        if (first != std::string_view::npos &&
            (std::isdigit(static_cast<unsigned char>(text[first])) != 0 || text[first] == '-' ||
             text[first] == '+' || text[first] == '.')) {
            return false;
        }
        if (SaysKalpha2Stripped(text)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool ReadTextAs(bool delimited, const std::string& bytes, int block, ScanRead& scan,
                std::string& reason) {
    if (RefuseAsText(bytes, reason)) {
        return false;
    }
    try {
        std::string pointText;
        bool converted = false;
        reason = CheckTextPattern(bytes, pointText, converted);
        if (!reason.empty()) {
            return false;
        }
        if (!ReadTextColumns(converted ? pointText : bytes, delimited, block, scan, reason)) {
            return false;
        }
        if (HeaderSaysKalpha2Stripped(bytes)) {
            scan.meta.emplace_back(kKalpha2StrippedKey, "1");
        }
        return true;
    } catch (const std::bad_alloc&) {
        reason = "not enough memory to read it";
        return false;
    }
}

}  // namespace

bool RecognisesDelimitedText(std::string_view /*bytes*/, const std::string& name) {
    const std::string extension = FormatExtension(name);
    return extension == ".csv" || extension == ".tsv" || extension == ".tab";
}

bool ReadDelimitedText(const std::string& bytes, int block, ScanRead& scan, std::string& reason) {
    return ReadTextAs(true, bytes, block, scan, reason);
}

bool RecognisesPlainText(std::string_view /*bytes*/, const std::string& /*name*/) {
    return true;
}

bool ReadPlainText(const std::string& bytes, int block, ScanRead& scan, std::string& reason) {
    return ReadTextAs(false, bytes, block, scan, reason);
}

}  // namespace lemvo
