#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lemvo {

// The SHA-256 of a file's bytes as 64 lower-case hexadecimal digits, the form
// `sha256sum` prints, so a reader of a session or a report can check a file
// by hand. Only a regular file is read; on failure nullopt and `error` says
// why ("No such file or directory", "it is not a regular file").
std::optional<std::string> FileSha256(const std::string& path, std::string& error);

// The same for bytes in memory; "" when no digest is available. (lemvo-cli's
// own, cli/checksum_loader.cpp, gives an empty text where it cannot load the
// digest.)
std::string BytesSha256(const std::string& bytes);

}  // namespace lemvo
