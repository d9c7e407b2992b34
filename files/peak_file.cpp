#include "files/peak_file.h"

#include "files/stream_number.h"
#include "model/read_number.h"

namespace lemvo {

std::string CurrentPeakFileName = kStartPeakFileName;

namespace {

constexpr std::string_view kExtension = ".pks";
constexpr std::string_view kLineEnd = "\r\n";

// The part of a field text that a line of the file carries: the first 19
// characters, as the field is read, without the bytes that would break the
// line structure on reading (line ends, Ctrl-Z, a zero byte).
std::string LineText(std::string_view fieldText) {
    std::string line;
    for (char c : fieldText.substr(0, kFieldTextLimit)) {
        if (c != '\r' && c != '\n' && c != '\x1a' && c != '\0') {
            line.push_back(c);
        }
    }
    return line;
}

}  // namespace

std::string ComposePeakFileName(std::string_view name) {
    std::string composed(name.substr(0, kFieldTextLimit));
    composed += kExtension;
    return composed;
}

std::string ComposePeakFileText(const PeakFieldTexts& texts, float d1, float d2) {
    std::string text;
    for (const std::string& field : texts) {
        text += LineText(field);
        text += kLineEnd;
    }
    text += FormatStreamNumber(d1);
    text += kLineEnd;
    text += FormatStreamNumber(d2);
    text += kLineEnd;
    return text;
}

WriteResult WritePeakFile(const std::string& path, const PeakFieldTexts& texts, float d1,
                          float d2) {
    return WriteFileAtomically(path, ComposePeakFileText(texts, d1, d2));
}

PeakFileLines ReadPeakLines(TextReader& reader) {
    PeakFileLines lines;
    for (std::string& line : lines) {
        line = reader.ReadLine(kPeakLineLimit);
    }
    // A file that failed part way gives nothing, as one that cannot be opened.
    if (reader.readFailed()) {
        return PeakFileLines{};
    }
    return lines;
}

PeakFileLines ReadPeakFileLines(const std::string& path) {
    TextReader reader = TextReader::OpenFile(path);
    return ReadPeakLines(reader);
}

void ApplyPeakFileLines(const PeakFileLines& lines, PeakSet& peaks, DSpacingPair& pair) {
    for (const Order l : kOrders) {
        peaks.position[l] = ReadNumber(lines[PositionLine(l.Number())]);
        peaks.breadth[l] = ReadNumber(lines[BreadthLine(l.Number())]);
    }
    pair.D1 = ReadNumber(lines[kD1Line]);
    pair.D2 = ReadNumber(lines[kD2Line]);
    DeriveSelection(peaks);
}

void ReadDefaultPeakTokens(TextReader& reader, PeakSet& peaks) {
    PeakSet read = peaks;
    auto extract = [&reader](float& target) {
        if (std::optional<float> value = reader.ReadToken()) {
            target = *value;
        }
    };
    for (float& position : read.position) {
        extract(position);
    }
    for (float& breadth : read.breadth) {
        extract(breadth);
    }
    // A file that failed part way changes nothing, as one that cannot be
    // opened.
    if (!reader.readFailed()) {
        peaks = read;
    }
}

void ReadDefaultPeakValues(const std::string& path, PeakSet& peaks) {
    TextReader reader = TextReader::OpenFile(path);
    ReadDefaultPeakTokens(reader, peaks);
}

void DeriveSelection(PeakSet& peaks) {
    for (const Order l : kOrders) {
        peaks.selected[l] = peaks.position[l] > 0 && peaks.breadth[l] > 0 ? 1 : 0;
    }
}

}  // namespace lemvo
