#pragma once

#include <string>

namespace lemvo {

// The module of the SHA-256 (files/file_checksum through libgcrypt) that
// lemvo-cli loads the first time a report names a file's checksum, so that no
// other command pays at its start for the digest library: its file name and
// the entry points it exports (C names, C++ types: both sides are built from
// one tree, with one standard library).
inline constexpr const char* kChecksumModuleName = "lemvo-checksum.so";
// Raised whenever the entry points change, so that a module of another build
// is refused instead of misread (analysis/program_module); the module's
// LemvoChecksumModuleVersion returns it.
inline constexpr int kChecksumModuleVersion = 1;

// FileSha256: true with the digest in `sha256`, or false with `error`.
using ModuleFileSha256 = bool (*)(const std::string& path, std::string& sha256, std::string& error);
using ModuleBytesSha256 = void (*)(const std::string& bytes, std::string& sha256);

}  // namespace lemvo
