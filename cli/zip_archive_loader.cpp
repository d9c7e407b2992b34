// The ZipArchive of the module of pattern readers (pattern/zip_archive.h):
// libzip lives in a module (cli/zip_archive_module.cpp) loaded the first time
// a zip-based file is read, so that reading any other file starts without it.
// The tests, the fuzz targets and every program that links the readers
// themselves use pattern/zip_archive.cpp.

#include <dlfcn.h>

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
    void* module = OpenProgramModule(kZipArchiveModuleName, loaded.failure);
    if (module == nullptr) {
        return loaded;
    }
    const auto version =
        reinterpret_cast<ZipArchiveModuleVersion>(::dlsym(module, "LemvoZipArchiveModuleVersion"));
    const auto open = reinterpret_cast<ModuleZipOpen>(::dlsym(module, "LemvoModuleZipOpen"));
    const auto stream = reinterpret_cast<ModuleZipStream>(::dlsym(module, "LemvoModuleZipStream"));
    const auto close = reinterpret_cast<ModuleZipClose>(::dlsym(module, "LemvoModuleZipClose"));
    if (version == nullptr || open == nullptr || stream == nullptr || close == nullptr ||
        version() != kZipArchiveModuleVersion) {
        loaded.failure = std::string(kZipArchiveModuleName) + " is of another build";
        return loaded;
    }
    loaded.open = open;
    loaded.stream = stream;
    loaded.close = close;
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
