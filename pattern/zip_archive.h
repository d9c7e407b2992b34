#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lemvo {

// The limits every archive member is read under, so that a small file cannot
// fill the memory: the unpacked size of one member, the ratio of unpacked to
// packed size (a zip bomb packs a thousandfold and more; instrument XML packs
// some twentyfold), the number of members.
inline constexpr std::size_t kMaxMemberBytes = std::size_t{256} << 20;
inline constexpr double kMaxPackingRatio = 1000;
inline constexpr std::size_t kMaxMembers = 10000;

// A zip archive read from memory. Member names are only compared, never used
// as paths: nothing is written to disk. Built from zip_archive.cpp (libzip)
// everywhere but in the module of pattern readers, whose ZipArchive hands the
// work to a module of its own loaded on first use (cli/zip_archive_loader.cpp),
// so that reading a file that is no zip archive costs nothing for libzip.
class ZipArchive {
  public:
    ZipArchive();
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Opens the archive in `bytes`, which must outlive it. False with the reason
    // when it is no zip archive, is damaged or holds too many members.
    bool Open(std::string_view bytes, std::string& error);

    // The members' names, in the archive's order.
    const std::vector<std::string>& Names() const { return names_; }
    bool Has(std::string_view name) const {
        return std::find(names_.begin(), names_.end(), name) != names_.end();
    }

    // The unpacked bytes of member `name`, within the limits above. `cancelled`,
    // where given, is asked before each piece (64 KiB) is unpacked: true stops
    // the unpacking with "the read was cancelled".
    bool Read(std::string_view name, std::string& out, std::string& error,
              const std::function<bool()>& cancelled = {}) const {
        out.clear();
        return Stream(
            name, [&out](std::string_view piece) { out.append(piece); }, error, cancelled);
    }
    // The same handed to `take` a piece at a time as they are unpacked, so
    // that a large member need not be held: false with the reason once the
    // member turns out damaged or beyond the limits (after the pieces before).
    bool Stream(std::string_view name, const std::function<void(std::string_view piece)>& take,
                std::string& error, const std::function<bool()>& cancelled = {}) const;

  private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    std::vector<std::string> names_;
};

// Whether `bytes` open as a zip archive (its first local header).
inline bool LooksLikeZip(std::string_view bytes) {
    return bytes.starts_with(std::string_view("PK\x03\x04", 4));
}

}  // namespace lemvo
