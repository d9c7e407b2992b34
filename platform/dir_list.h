#pragma once

#include <string>
#include <vector>

#include <QString>

namespace lemvo {

// Whether `name` matches `pattern`: "*" matches any run of characters, "?" any
// one character, the rest matches itself without regard to case.
bool MatchesPattern(const QString& pattern, const QString& name);

// One plain file of a directory: the text a list shows, and the name's bytes as
// the directory holds them.
struct DirListEntry {
    QString text;
    std::string bytes;
};

// The plain files of the current directory whose names match `pattern` (no
// directories, devices or broken links), sorted as a sorted list sorts, equal
// texts by their bytes. Empty when the directory cannot be read.
std::vector<DirListEntry> ListPlainFiles(const QString& pattern);

}  // namespace lemvo
