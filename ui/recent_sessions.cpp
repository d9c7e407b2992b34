/*
 * Keeps the list of recent sessions as a plain text file. AddRecentSession reads the list,
 * reorders it through WithRecent and writes the whole file again.
 */
#include "ui/recent_sessions.h"

#include <QDir>
#include <QStandardPaths>
#include <QString>
#include <algorithm>
#include <fstream>
#include <optional>

#include "files/atomic_write.h"

namespace lemvo {

namespace {

std::optional<std::vector<std::string>> gThisRun;

std::string ListPath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (folder.isEmpty()) {
        return {};
    }
    // The folder may not exist yet, and the later write needs it.
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("recent-sessions")).toStdString();
}

}  // namespace

std::vector<std::string> WithRecent(std::vector<std::string> list, const std::string& path) {
    // Erasing before inserting moves a known path instead of doubling it: A, B, C with B added
    // becomes B, A, C.
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    list.insert(list.begin(), path);
    if (list.size() > kRecentSessionLimit) {
        list.resize(kRecentSessionLimit);
    }
    return list;
}

std::vector<std::string> RecentSessions() {
    if (gThisRun) {
        return *gThisRun;
    }
    std::vector<std::string> list;
    const std::string path = ListPath();
    if (!path.empty()) {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line) && list.size() < kRecentSessionLimit) {
            if (!line.empty()) {
                list.push_back(line);
            }
        }
    }
    return list;
}

void AddRecentSession(const std::string& path) {
    const std::vector<std::string> list = WithRecent(RecentSessions(), path);
    std::string text;
    for (const std::string& entry : list) {
        // With one path a line, a name containing a line break would read back as two entries, so
        // it is left out of the file.
        if (entry.find('\n') == std::string::npos) {
            text += entry + "\n";
        }
    }
    const std::string file = ListPath();
    if (file.empty() || !WriteFileAtomically(file, text).ok) {
        gThisRun = list;
    }
}

}  // namespace lemvo
