/*
 * Finds a shared object beside the running program or in the installed folder below it, opens it
 * and resolves a list of entry points, all of them or none. OpenProgramModule takes its handle
 * from OpenModule, which builds both candidate paths on ProgramDir. The build number is checked
 * before any entry is looked up.
 */
#include "analysis/program_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace lemvo {

namespace {

constexpr const char* kModuleInstalledDir = LEMVO_PROGRAM_MODULE_DIR;

// The folder of the running program, from /proc (empty when unknown).
std::string ProgramDir() {
    char buffer[PATH_MAX];
    // readlink adds no terminating null, so the string below is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) {
        return {};
    }
    std::string path(buffer, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The module's handle, or nullptr with `failure` saying why.
void* OpenModule(const std::string& name, std::string& failure) {
    const std::string dir = ProgramDir();
    if (dir.empty()) {
        failure = "the program's folder is unknown";
        return nullptr;
    }
    for (const std::string& path :
         {dir + "/" + name, dir + "/" + kModuleInstalledDir + "/" + name}) {
        // Only a path that access cannot find moves the search on. A file that is there but fails
        // to load ends it with the loader's reason, and the second folder is not tried.
        if (::access(path.c_str(), F_OK) != 0) {
            continue;
        }
        // RTLD_NOW makes an unresolved function fail here, where it can be reported, and not at a
        // later call.
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* why = ::dlerror();
            failure = why != nullptr ? why : path + " cannot be loaded";
        }
        return module;
    }
    failure = name + " is neither beside the program nor in " + dir + "/" + kModuleInstalledDir;
    return nullptr;
}

}  // namespace

std::vector<void*> OpenProgramModule(const std::string& name, const char* versionEntry, int version,
                                     std::initializer_list<const char*> entries,
                                     std::string& failure) {
    void* module = OpenModule(name, failure);
    if (module == nullptr) {
        return {};
    }
    using BuildNumber = int (*)();
    const auto built = reinterpret_cast<BuildNumber>(::dlsym(module, versionEntry));
    std::vector<void*> found;
    if (built != nullptr && built() == version) {
        for (const char* entry : entries) {
            void* address = ::dlsym(module, entry);
            if (address == nullptr) {
                break;
            }
            found.push_back(address);
        }
    }
    // One test covers a missing version function, a differing number and a missing entry: with two
    // of three entries found, 2 != 3 drops the module.
    if (found.size() != entries.size()) {
        // Nothing of a module of another build is called again: it is let go.
        ::dlclose(module);
        failure = name + " is of another build";
        return {};
    }
    // The handle is dropped without dlclose on purpose: closing it could unmap the code these
    // addresses point to.
    return found;
}

}  // namespace lemvo
