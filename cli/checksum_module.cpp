// The SHA-256 as a module of its own, which lemvo-cli loads the first time a
// report names a file's checksum (cli/checksum_loader.cpp).

#include "cli/checksum_module.h"

#include "files/file_checksum.h"

extern "C" __attribute__((visibility("default"))) bool LemvoModuleFileSha256(
    const std::string& path, std::string& sha256, std::string& error) {
    const std::optional<std::string> digest = lemvo::FileSha256(path, error);
    if (!digest) {
        return false;
    }
    sha256 = *digest;
    return true;
}

extern "C" __attribute__((visibility("default"))) void LemvoModuleBytesSha256(
    const std::string& bytes, std::string& sha256) {
    sha256 = lemvo::BytesSha256(bytes);
}

extern "C" __attribute__((visibility("default"))) int LemvoChecksumModuleVersion() {
    return lemvo::kChecksumModuleVersion;
}
