// The zip archives as a module of their own, which the module of pattern
// readers loads the first time it reads a zip-based file
// (cli/zip_archive_loader.cpp).

#include "cli/zip_archive_module.h"

#include <memory>

#include "pattern/zip_archive.h"

extern "C" __attribute__((visibility("default"))) void* LemvoModuleZipOpen(
    std::string_view bytes, std::vector<std::string>& names, std::string& error) {
    auto archive = std::make_unique<lemvo::ZipArchive>();
    if (!archive->Open(bytes, error)) {
        return nullptr;
    }
    names = archive->Names();
    return archive.release();
}

extern "C" __attribute__((visibility("default"))) bool LemvoModuleZipStream(
    const void* archive, std::string_view name,
    const std::function<void(std::string_view piece)>& take, std::string& error,
    const std::function<bool()>& cancelled) {
    return static_cast<const lemvo::ZipArchive*>(archive)->Stream(name, take, error, cancelled);
}

extern "C" __attribute__((visibility("default"))) void LemvoModuleZipClose(void* archive) {
    delete static_cast<lemvo::ZipArchive*>(archive);
}

extern "C" __attribute__((visibility("default"))) int LemvoZipArchiveModuleVersion() {
    return lemvo::kZipArchiveModuleVersion;
}
