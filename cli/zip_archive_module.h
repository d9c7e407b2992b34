#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lemvo {

// The module of zip archives (pattern/zip_archive through libzip) that the
// module of pattern readers loads the first time it reads a zip-based file
// (BRML, RASX), so that every other read starts without libzip and the
// libraries it pulls in: its file name and the entry points it exports (C
// names, C++ types: both sides are built from one tree, with one standard
// library).
inline constexpr const char* kZipArchiveModuleName = "lemvo-zip-archive.so";
// Raised whenever the entry points change, so that a module of another build
// is refused instead of misread (analysis/program_module); the module's
// LemvoZipArchiveModuleVersion returns it.
inline constexpr int kZipArchiveModuleVersion = 1;

// ZipOpen: the open archive with its members' names, or nullptr with `error`.
using ModuleZipOpen = void* (*)(std::string_view bytes, std::vector<std::string>& names,
                                std::string& error);
// ZipStream: ZipArchive::Stream on an archive ZipOpen gave.
using ModuleZipStream = bool (*)(const void* archive, std::string_view name,
                                 const std::function<void(std::string_view piece)>& take,
                                 std::string& error, const std::function<bool()>& cancelled);
using ModuleZipClose = void (*)(void* archive);

}  // namespace lemvo
