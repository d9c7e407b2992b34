// lemvo-cli's FileSha256 and BytesSha256 (files/file_checksum.h): the digest
// lives in a module (cli/checksum_module.cpp) loaded the first time a report
// names a checksum, so that the commands that name none start without the
// digest library. The tests, the helper lemvo-plot and the window program link
// files/file_checksum itself.

#include <string>
#include <vector>

#include "analysis/program_module.h"
#include "cli/checksum_module.h"
#include "files/file_checksum.h"

namespace lemvo {

namespace {

struct LoadedChecksum {
    ModuleFileSha256 file = nullptr;
    ModuleBytesSha256 bytes = nullptr;
    std::string failure;  // why the module could not be used
};

LoadedChecksum Load() {
    LoadedChecksum loaded;
    const std::vector<void*> entries =
        OpenProgramModule(kChecksumModuleName, "LemvoChecksumModuleVersion", kChecksumModuleVersion,
                          {"LemvoModuleFileSha256", "LemvoModuleBytesSha256"}, loaded.failure);
    if (entries.empty()) {
        return loaded;
    }
    loaded.file = reinterpret_cast<ModuleFileSha256>(entries[0]);
    loaded.bytes = reinterpret_cast<ModuleBytesSha256>(entries[1]);
    return loaded;
}

const LoadedChecksum& Checksum() {
    static const LoadedChecksum checksum = Load();  // once, also with several threads
    return checksum;
}

}  // namespace

std::optional<std::string> FileSha256(const std::string& path, std::string& error) {
    const LoadedChecksum& checksum = Checksum();
    if (checksum.file == nullptr) {
        error = "the SHA-256 cannot be loaded: " + checksum.failure;
        return std::nullopt;
    }
    std::string sha256;
    if (!checksum.file(path, sha256, error)) {
        return std::nullopt;
    }
    return sha256;
}

std::string BytesSha256(const std::string& bytes) {
    const LoadedChecksum& checksum = Checksum();
    if (checksum.bytes == nullptr) {
        return std::string();
    }
    std::string sha256;
    checksum.bytes(bytes, sha256);
    return sha256;
}

}  // namespace lemvo
