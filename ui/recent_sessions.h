#pragma once

#include <string>
#include <vector>

namespace lemvo {

// The sessions opened or saved last, newest first, kept in the user's
// configuration folder (one path a line, written as every save is), so the
// pattern window's File menu can offer them at the next start too.
inline constexpr std::size_t kRecentSessionLimit = 8;

std::vector<std::string> RecentSessions();
// Puts `path` first (once), keeps at most kRecentSessionLimit and stores the
// list; a list that cannot be stored is kept for this run only.
void AddRecentSession(const std::string& path);
// The list with `path` put first, duplicates and the surplus dropped.
std::vector<std::string> WithRecent(std::vector<std::string> list, const std::string& path);

}  // namespace lemvo
