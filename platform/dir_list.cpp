#include "platform/dir_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/dialog_controls.h"
#include "platform/system_text.h"

namespace lemvo {

bool MatchesPattern(const QString& pattern, const QString& name) {
    const QString p = pattern.toCaseFolded();
    const QString n = name.toCaseFolded();
    qsizetype pi = 0;
    qsizetype ni = 0;
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == u'?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == u'*') {
            starP = pi++;
            starN = ni;
        } else if (starP >= 0) {
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == u'*') {
        ++pi;
    }
    return pi == p.size();
}

std::vector<DirListEntry> ListPlainFiles(const QString& pattern) {
    // The directory is read with the standard library rather than QDir: a file
    // name here is a string of bytes that need not be valid UTF-8, and QDir
    // hands back names already decoded, with what does not decode replaced, so
    // a name it lists may not open the file it came from. Each entry keeps the
    // bytes as the directory holds them beside the text the list shows, and
    // the name the user picks is those bytes.
    std::vector<DirListEntry> entries;
    std::error_code error;
    std::filesystem::directory_iterator it(std::filesystem::current_path(error), error);
    const std::filesystem::directory_iterator end;
    for (; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || typeError) {
            continue;  // directories, devices, broken links
        }
        std::string bytes = it->path().filename().string();
        QString text = FromSystemText(bytes);
        if (MatchesPattern(pattern, text)) {
            entries.push_back(DirListEntry{std::move(text), std::move(bytes)});
        }
    }
    std::sort(entries.begin(), entries.end(), [](const DirListEntry& a, const DirListEntry& b) {
        if (a.text != b.text) {
            return ListTextLess(a.text, b.text);
        }
        return a.bytes < b.bytes;
    });
    return entries;
}

}  // namespace lemvo
