/*
 * Opens a zip archive held in memory with libzip and unpacks single members piece by piece under
 * size and ratio limits. Open has to succeed before Stream can find a member: it keeps the libzip
 * handle and lists the names in index order, and Stream turns a name's position in that list into
 * the libzip index. Stream first checks the sizes the archive states, then counts what really
 * comes out, and hands a piece on only once it has passed.
 */
#include "pattern/zip_archive.h"

#include <zip.h>

#include <algorithm>

namespace lemvo {

// Owns the open archive. zip_discard closes it without writing anything back and also frees the
// source it was opened from.
struct ZipArchive::Handle {
    zip_t* archive = nullptr;
    ~Handle() {
        if (archive != nullptr) {
            zip_discard(archive);
        }
    }
};

ZipArchive::ZipArchive() = default;
// Defined here because unique_ptr can only delete Handle where its full type is known.
ZipArchive::~ZipArchive() = default;

bool ZipArchive::Open(std::string_view bytes, std::string& error) {
    zip_error_t zipError;
    zip_error_init(&zipError);
    // The 0 leaves the buffer with the caller: libzip reads from it in place and does not free it.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zipError);
    if (source == nullptr) {
        error = "not enough memory to read it";
        zip_error_fini(&zipError);
        return false;
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zipError);
    if (archive == nullptr) {
        // A failed open leaves the source with the caller, while a successful one hands it to the
        // archive. The error text is copied before zip_error_fini, which may free it.
        zip_source_free(source);
        error = std::string("a damaged zip archive: ") + zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        return false;
    }
    zip_error_fini(&zipError);
    handle_ = std::make_unique<Handle>();
    handle_->archive = archive;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || static_cast<std::size_t>(count) > kMaxMembers) {
        error = "the archive holds more than " + std::to_string(kMaxMembers) + " members";
        return false;
    }
    names_.clear();
    for (zip_int64_t i = 0; i < count; ++i) {
        // Raw names are the bytes as stored, with no conversion of their encoding. A member
        // without a name still gets an empty entry, so that positions in names_ stay equal to
        // libzip's indices.
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        names_.emplace_back(name != nullptr ? name : "");
    }
    return true;
}

bool ZipArchive::Stream(std::string_view name,
                        const std::function<void(std::string_view piece)>& take, std::string& error,
                        const std::function<bool()>& cancelled) const {
    // Of several members with the same name, the first is taken.
    const auto found = std::find(names_.begin(), names_.end(), name);
    if (!handle_ || found == names_.end()) {
        error = "the archive has no " + std::string(name);
        return false;
    }
    const auto index = static_cast<zip_uint64_t>(found - names_.begin());
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(handle_->archive, index, 0, &stat) != 0) {
        error = std::string(name) + " cannot be read";
        return false;
    }
    // Stated sizes count only when libzip marks both as valid; otherwise the checks in the loop
    // below do the work alone.
    const bool sized = (stat.valid & ZIP_STAT_SIZE) != 0 && (stat.valid & ZIP_STAT_COMP_SIZE) != 0;
    if (sized && stat.size > kMaxMemberBytes) {
        error = std::string(name) + " unpacks to more than " +
                std::to_string(kMaxMemberBytes >> 20) + " MiB";
        return false;
    }
    // Members up to 1 MiB are exempt from the ratio. Beyond that, a member packed into 2000 bytes
    // may state at most 2,000,000, so one of 2 MiB (2,097,152) is refused before anything is
    // unpacked.
    if (sized && stat.size > (std::size_t{1} << 20) &&
        static_cast<double>(stat.size) > kMaxPackingRatio * static_cast<double>(stat.comp_size)) {
        error = std::string(name) + " is packed more than a thousandfold (a zip bomb)";
        return false;
    }
    zip_file_t* file = zip_fopen_index(handle_->archive, index, 0);
    if (file == nullptr) {
        error = std::string(name) +
                " cannot be unpacked: " + zip_error_strerror(zip_get_error(handle_->archive));
        return false;
    }
    std::size_t unpacked = 0;
    char buffer[1 << 16];
    bool good = true;
    for (;;) {
        if (cancelled && cancelled()) {
            error = "the read was cancelled";
            good = false;
            break;
        }
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0) {
            error =
                std::string(name) + " is damaged: " + zip_error_strerror(zip_file_get_error(file));
            good = false;
            break;
        }
        if (got == 0) {
            break;
        }
        // The header's size may lie: the limit holds for what is unpacked.
        if (unpacked + static_cast<std::size_t>(got) > kMaxMemberBytes) {
            error = std::string(name) + " unpacks to more than " +
                    std::to_string(kMaxMemberBytes >> 20) + " MiB";
            good = false;
            break;
        }
        unpacked += static_cast<std::size_t>(got);
        // The same ratio on the bytes really unpacked, tested before the piece is handed on, so
        // `take` never sees the piece that breaks a limit.
        if ((stat.valid & ZIP_STAT_COMP_SIZE) != 0 && unpacked > (std::size_t{1} << 20) &&
            static_cast<double>(unpacked) >
                kMaxPackingRatio * static_cast<double>(stat.comp_size)) {
            error = std::string(name) + " is packed more than a thousandfold (a zip bomb)";
            good = false;
            break;
        }
        take(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
    zip_fclose(file);
    return good;
}

}  // namespace lemvo
