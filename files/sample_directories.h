#pragma once

#include <filesystem>
#include <vector>

namespace lemvo {

// The folders that may hold the installed sample and table files, in the
// order they are tried: the package's share folder beside the program
// (<bin>/../share/lemvo), the system's /usr/share/lemvo, and for a program run
// from its build tree the sources' data folder.
std::vector<std::filesystem::path> SampleDirectories(const std::filesystem::path& executable);

}  // namespace lemvo
