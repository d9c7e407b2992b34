// The ZipArchive of the module of pattern readers (pattern/zip_archive.h):
// libzip lives in a module (cli/zip_archive_module.cpp) loaded the first time
// a zip-based file is read, so that reading any other file starts without it.
// The tests, the fuzz targets and every program that links the readers
// themselves use pattern/zip_archive.cpp.

#include <vector>

#include "analysis/program_module.h"
#include "cli/zip_archive_module.h"
#include "pattern/zip_archive.h"

namespace lemvo {

namespace {

struct LoadedZip {
    ModuleZipOpen open = nullptr;
    ModuleZipStream stream = nullptr;
    ModuleZipClose close = nullptr;
    std::string failure;  // why the module could not be used
};

LoadedZip Load() {
    LoadedZip loaded;
    const std::vector<void*> entries = OpenProgramModule(
        kZipArchiveModuleName, "LemvoZipArchiveModuleVersion", kZipArchiveModuleVersion,
        {"LemvoModuleZipOpen", "LemvoModuleZipStream", "LemvoModuleZipClose"}, loaded.failure);
    if (entries.empty()) {
        return loaded;
    }
    loaded.open = reinterpret_cast<ModuleZipOpen>(entries[0]);
    loaded.stream = reinterpret_cast<ModuleZipStream>(entries[1]);
    loaded.close = reinterpret_cast<ModuleZipClose>(entries[2]);
    return loaded;
}

const LoadedZip& Zip() {
    static const LoadedZip zip = Load();  // once, also with several threads
    return zip;
}

}  // namespace

struct ZipArchive::Handle {
    void* archive = nullptr;
    ~Handle() {
        if (archive != nullptr) {
            Zip().close(archive);
        }
    }
};

ZipArchive::ZipArchive() = default;
ZipArchive::~ZipArchive() = default;

bool ZipArchive::Open(std::string_view bytes, std::string& error) {
    handle_.reset();
    names_.clear();
    const LoadedZip& zip = Zip();
    if (zip.open == nullptr) {
        error = "zip archives cannot be read: " + zip.failure;
        return false;
    }
    void* archive = zip.open(bytes, names_, error);
    if (archive == nullptr) {
        names_.clear();
        return false;
    }
    handle_ = std::make_unique<Handle>();
    handle_->archive = archive;
    return true;
}

bool ZipArchive::Stream(std::string_view name,
                        const std::function<void(std::string_view piece)>& take, std::string& error,
                        const std::function<bool()>& cancelled) const {
    if (!handle_) {
        error = "the archive has no " + std::string(name);
        return false;
    }
    return Zip().stream(handle_->archive, name, take, error, cancelled);
}

}  // namespace lemvo
