/*
 * Lists the folders to search for sample files, one derived from the program's location ahead of
 * the fixed ones.
 */
#include "files/sample_directories.h"

#include <system_error>

namespace lemvo {

std::vector<std::filesystem::path> SampleDirectories(const std::filesystem::path& executable) {
    std::vector<std::filesystem::path> folders;
    if (!executable.empty()) {
        std::error_code error;
        // Links are resolved first, so /opt/x/bin/lemvo gives /opt/x/share/lemvo; a path that
        // fails to resolve adds no folder.
        const std::filesystem::path program = std::filesystem::canonical(executable, error);
        if (!error) {
            folders.push_back(program.parent_path().parent_path() / "share" / "lemvo");
        }
    }
    folders.emplace_back("/usr/share/lemvo");
#ifdef LEMVO_SOURCE_DATA_DIR
    folders.emplace_back(LEMVO_SOURCE_DATA_DIR);
#endif
    return folders;
}

}  // namespace lemvo
