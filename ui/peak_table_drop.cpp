#include "ui/peak_table_drop.h"

#include <cctype>
#include <vector>

#include "files/peak_table.h"
#include "files/text_reader.h"
#include "model/breadth_q_fit.h"
#include "model/field_reading.h"
#include "model/read_number.h"
#include "platform/application.h"
#include "platform/message_box.h"
#include "ui/analysis_link.h"

namespace lemvo {

namespace {

// Peak tables come as CSV, TSV or text; every other name (".pks", ".xy",
// ".xrdml", ".raw", a compressed file) is a peak set file or a pattern.
bool HasTableExtension(const std::string& path) {
    const std::size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') {
        return false;
    }
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension == "csv" || extension == "tsv" || extension == "txt";
}

// The first line that is not empty or a comment names columns: it holds a
// letter other than an exponent's e (or any character beyond ASCII, such as θ).
bool StartsWithHeader(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (line.find_first_not_of(" \t") == std::string::npos || line.front() == '#') {
            continue;
        }
        for (char c : line) {
            const auto u = static_cast<unsigned char>(c);
            if ((std::isalpha(u) != 0 && c != 'e' && c != 'E') || u >= 0x80) {
                return true;
            }
        }
        return false;
    }
    return false;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace

bool IsDroppedPeakTable(const std::string& path) {
    if (!HasTableExtension(path)) {
        return false;
    }
    TextReader reader = TextReader::OpenFile(path);
    if (!reader.opened()) {
        return false;
    }
    std::vector<std::string> lines;
    // A peak table is short; reading a few lines more than the limit tells a
    // pattern without reading it whole.
    for (int i = 0; i < 2 * kDroppedTableRowLimit + 16 && !reader.AtEnd(); ++i) {
        lines.push_back(reader.ReadLine(kPeakTableLineLimit));
    }
    if (!LooksLikePeakTable(lines)) {
        return false;
    }
    const PeakTableResult parsed = ParsePeakTable(lines);
    if (!parsed.ok) {
        // A table whose header was understood but that fails further down is
        // still a table: its reading says why. Anything else is taken for a
        // pattern ("2theta,counts" names no breadth).
        return StartsWithHeader(lines) && parsed.line > 1;
    }
    return reader.AtEnd() && (parsed.table.hasHeader ||
                              static_cast<int>(parsed.table.rows.size()) <= kDroppedTableRowLimit);
}

bool FillFromPeakTable(AnalysisLink& link, HWND owner, const std::string& path) {
    TextReader reader = TextReader::OpenFile(path);
    const PeakTableResult table = ReadPeakTable(reader);
    if (!table.ok) {
        MessageBox(owner, "Cannot read the peak table " + Quoted(path) + ".", kProgramCaption,
                   MB_OK | MB_ICONEXCLAMATION, table.error);
        return false;
    }
    const float d1 = ReadFieldNumber(link.D1Text());
    const float d2 = ReadFieldNumber(link.D2Text());
    const PeakAssignment assignment = AssignPeakOrders(table.table, d1, d2, kWavelength);
    if (!assignment.ok) {
        MessageBox(owner, "Cannot place the peaks of " + Quoted(path) + " on orders.",
                   kProgramCaption, MB_OK | MB_ICONEXCLAMATION, assignment.error);
        return false;
    }
    AnalysisLink::OrderTexts positions, breadths;
    for (int l = 1; l <= kOrderCount; ++l) {
        const auto i = static_cast<std::size_t>(l);
        if (assignment.line[i] != 0) {
            positions[i - 1] = ShortestFloatText(assignment.peaks.position[i]);
            breadths[i - 1] = ShortestFloatText(assignment.peaks.breadth[i]);
        }
    }
    link.SetPeakFields(positions, breadths);
    link.SetBreadthStandardErrors(assignment.breadthError);
    link.SetPatternWavelength(std::nullopt);
    if (!assignment.notes.empty()) {
        std::string detail;
        for (const std::string& note : assignment.notes) {
            detail += (detail.empty() ? "" : "\n") + note;
        }
        MessageBox(owner, "Some peaks of " + Quoted(path) + " were left out.", kProgramCaption,
                   MB_OK | MB_ICONASTERISK, detail);
    }
    return true;
}

}  // namespace lemvo
