#include "files/file_checksum.h"

#include <gcrypt.h>

#include <memory>
#include <vector>

#include "files/regular_file.h"

namespace lemvo {

namespace {

constexpr unsigned int kSha256Bytes = 32;

struct DigestDeleter {
    void operator()(gcry_md_hd_t digest) const { gcry_md_close(digest); }
};

// The digests come from libgcrypt, which the toolkit's own libraries already
// load into the window program, so a checksum costs its start nothing. The
// library asks to be initialised once before any other call; a program that
// initialised it already is left as it was.
bool DigestsReady() {
    static const bool ready = [] {
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P) == 0) {
            if (gcry_check_version(nullptr) == nullptr) {
                return false;
            }
            // Hashing keeps no secret, so it needs none of the secure memory.
            gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
        return true;
    }();
    return ready;
}

std::string Hex(const unsigned char* digest, unsigned int length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (unsigned int k = 0; k < length; ++k) {
        text += kDigits[digest[k] >> 4];
        text += kDigits[digest[k] & 0xf];
    }
    return text;
}

}  // namespace

std::optional<std::string> FileSha256(const std::string& path, std::string& error) {
    error.clear();
    RegularFile file(path);
    if (!file.opened()) {
        error = file.error();
        return std::nullopt;
    }
    gcry_md_hd_t opened = nullptr;
    if (!DigestsReady() || gcry_md_open(&opened, GCRY_MD_SHA256, 0) != 0) {
        error = "no SHA-256 digest available";
        return std::nullopt;
    }
    const std::unique_ptr<gcry_md_handle, DigestDeleter> digest(opened);
    std::vector<char> buffer(1 << 16);
    for (long read; (read = file.Read(buffer.data(), buffer.size())) != 0;) {
        if (read < 0) {
            error = file.error();
            return std::nullopt;
        }
        gcry_md_write(digest.get(), buffer.data(), static_cast<std::size_t>(read));
    }
    const unsigned char* value = gcry_md_read(digest.get(), GCRY_MD_SHA256);
    if (value == nullptr) {
        error = "the SHA-256 digest failed";
        return std::nullopt;
    }
    return Hex(value, kSha256Bytes);
}

std::string BytesSha256(const std::string& bytes) {
    unsigned char digest[kSha256Bytes] = {};
    if (!DigestsReady()) {
        return "";
    }
    gcry_md_hash_buffer(GCRY_MD_SHA256, digest, bytes.data(), bytes.size());
    return Hex(digest, kSha256Bytes);
}

}  // namespace lemvo
