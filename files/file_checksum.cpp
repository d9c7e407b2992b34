#include "files/file_checksum.h"

#include <gcrypt.h>

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace lemvo {

namespace {

constexpr unsigned int kSha256Bytes = 32;

struct DigestDeleter {
    void operator()(gcry_md_hd_t digest) const { gcry_md_close(digest); }
};
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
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
    // Opened first and checked through the open file, so that what is hashed
    // is what was checked.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    if (fstat(fileno(file.get()), &info) != 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "it is not a regular file";
        return std::nullopt;
    }
    gcry_md_hd_t opened = nullptr;
    if (!DigestsReady() || gcry_md_open(&opened, GCRY_MD_SHA256, 0) != 0) {
        error = "no SHA-256 digest available";
        return std::nullopt;
    }
    const std::unique_ptr<gcry_md_handle, DigestDeleter> digest(opened);
    std::vector<unsigned char> buffer(1 << 16);
    while (true) {
        const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (read > 0) {
            gcry_md_write(digest.get(), buffer.data(), read);
        }
        if (read < buffer.size()) {
            if (std::ferror(file.get())) {
                error = std::strerror(errno);
                return std::nullopt;
            }
            break;
        }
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
