/*
 * Gets the SHA-256 of a named file, or of the bytes on standard input, and keeps the reason when
 * there is none.
 */
#include "cli/report_checksum.h"

#include <cstring>

#include "files/file_checksum.h"
#include "files/standard_input.h"

namespace lemvo {

std::string ReportChecksum(const std::string& path, std::string* why) {
    std::string error;
    std::string sha256;
    if (IsStandardInputName(path)) {
        const StandardInput& input = ReadStandardInput();
        if (!input.ok) {
            error = std::strerror(input.error);
        } else if (sha256 = BytesSha256(input.bytes); sha256.empty()) {
            error = "the SHA-256 cannot be loaded";
        }
    } else {
        sha256 = FileSha256(path, error).value_or(std::string());
    }
    // Written on success too, so no earlier reason stays in the caller's string.
    if (why != nullptr) {
        *why = sha256.empty() ? error : std::string();
    }
    return sha256;
}

}  // namespace lemvo
