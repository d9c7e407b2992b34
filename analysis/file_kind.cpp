#include "analysis/file_kind.h"

#include <string_view>
#include <vector>

#include "files/peak_table.h"
#include "files/text_reader.h"

namespace lemvo {

namespace {

bool EndsWithPks(const std::string& path) {
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return tail == ".pks";
}

}  // namespace

bool IsPatternFileName(const std::string& path) {
    std::string name = path;
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    for (std::string_view ext :
         {".raw", ".uxd", ".xrdml", ".rd", ".sd", ".udf", ".cpi", ".xy", ".gz", ".bz2"}) {
        if (name.size() > ext.size() && name.ends_with(ext))
            return true;
    }
    return false;
}

bool IsPeakTableFile(const std::string& path) {
    if (EndsWithPks(path))
        return false;
    TextReader reader = TextReader::OpenFile(path);
    if (!reader.opened())
        return false;
    // Enough lines to pass a block of comments; a peak set file decides on its
    // first line already.
    std::vector<std::string> lines;
    for (int i = 0; i < 64 && !reader.AtEnd(); ++i) {
        lines.push_back(reader.ReadLine(kPeakTableLineLimit));
    }
    return LooksLikePeakTable(lines);
}

}  // namespace lemvo
