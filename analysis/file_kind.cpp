#include "analysis/file_kind.h"

#include <string_view>
#include <vector>

#include "files/peak_table.h"
#include "files/text_reader.h"
#include "model/ascii_case.h"

namespace lemvo {

namespace {

bool EndsWithAny(const std::string& path, std::initializer_list<std::string_view> ends) {
    for (std::string_view end : ends) {
        if (path.size() > end.size() && EndsWithNoCase(path, end))
            return true;
    }
    return false;
}

// Enough lines to pass a block of comments and to see a scan's even steps; a
// peak table is short, a pattern need not be read whole to be told.
constexpr int kLinesLookedAt = 80;

}  // namespace

bool IsPatternFileName(const std::string& path) {
    return EndsWithAny(
        path, {".raw", ".uxd", ".xrdml", ".rd", ".sd", ".udf", ".cpi", ".xy", ".gz", ".bz2"});
}

std::string PatternGivenForPeaksText() {
    return "'peaks' fits its basal peaks and 'batch' analyses it";
}

FileKindResult DetectFileKind(const std::string& path) {
    FileKindResult result;
    const bool patternName = IsPatternFileName(path);
    if (EndsWithNoCase(path, ".pks"))
        return result;
    if (patternName)
        result.kind = FileKind::kPattern;
    TextReader reader = TextReader::OpenFile(path);
    if (!reader.opened())
        return result;
    std::vector<std::string> lines;
    for (int i = 0; i < kLinesLookedAt && !reader.AtEnd(); ++i) {
        lines.push_back(reader.ReadLine(kPeakTableLineLimit));
    }
    // Of a file that fails part way the lines before the failure still tell
    // its kind; the reader of that kind then refuses it with the reason.
    const TextLayout layout = LookAtText(lines);
    if (layout == TextLayout::kScan) {
        result.kind = FileKind::kPattern;
        result.scanRows = true;
        return result;
    }
    if (patternName) {
        if (layout == TextLayout::kTable) {
            const PeakTableResult table = ParsePeakTable(lines);
            result.tableError = table.ok ? "" : table.error;
        }
        return result;
    }
    const bool tableName = EndsWithAny(path, {".csv", ".tsv"});
    switch (layout) {
        case TextLayout::kTable:
            result.kind = FileKind::kPeakTable;
            break;
        case TextLayout::kOneField:
        case TextLayout::kEmpty:
            // A peak set file has a name of its own; a table's name promises
            // columns.
            if (tableName) {
                result.kind = FileKind::kRefused;
                result.reason = layout == TextLayout::kEmpty
                                    ? "the file holds no peaks"
                                    : "one field a line is no peak table (it needs a position "
                                      "and a breadth column) and a peak set file ends in '.pks'";
            }
            break;
        case TextLayout::kScan:
            break;
    }
    return result;
}

}  // namespace lemvo
