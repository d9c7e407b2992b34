#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pattern/radiation.h"

namespace lemvo {

// What a format's reader hands to the checks every pattern passes: the chosen
// scan's points as the file holds them (in any order, not yet checked), the
// metadata that name its radiation (the file's entries before the scan's) and
// the number of scans the file holds.
struct ScanRead {
    int blockCount = 0;
    std::vector<double> x;  // 2θ, °
    std::vector<double> y;  // counts
    MetaEntries meta;
    std::string yUnit = "counts";  // "counts" or "cps"
    std::optional<double> countingTime;
    std::string scanAxis;
    std::string instrument;
    std::string sample;
    // What the file leaves unsaid of its scans, "" where nothing: a format
    // that counts none, whose last one ends the file, may have lost more.
    std::string blocksNote;
    // Asked now and then by a reader that works long on held bytes (unpacking
    // an archive's member, decoding many points): true stops it with
    // kReadCancelled as its reason. Empty, it reads to the end.
    std::function<bool()> cancelled;
};

inline constexpr std::string_view kReadCancelled = "the read was cancelled";

// Whether `scan.cancelled` asks the reader to stop. A reader working through
// many lines or points asks it every kCancelCheckEvery of them (a few
// milliseconds apart) and then fails with any reason: the pattern reader
// gives kReadCancelled for it.
inline bool StopAsked(const ScanRead& scan) {
    return scan.cancelled && scan.cancelled();
}
inline constexpr std::size_t kCancelCheckEvery = 16384;

// The most points a kept scan may hold: reading holds about 32 bytes per kept
// point (2θ and counts, and the text or list they are parsed from; the text
// readers hold 16, reading the lines as they stream by), so this bounds a
// pattern to some 1.6 GB whatever the file claims.
inline constexpr std::size_t kMaxKeptPoints = 50'000'000;

// A file's bytes handed over a piece at a time, for a reader that need not hold
// them whole: calls `take` with each piece in turn and returns false, with the
// reason that follows "NAME: ", when the bytes cannot all be had (a read or
// unpacking failure, which outweighs what the reader makes of the pieces).
using ByteSource = std::function<bool(const std::function<void(std::string_view piece)>& take,
                                      std::string& reason)>;

// One format the pattern reader knows.
struct PatternFormat {
    std::string_view name;         // short name: "xrdml", "text", ...
    std::string_view description;  // full name: "PANalytical XRDML", ...
    std::string_view globs;        // the file names a dialog offers: "*.xrdml"
    // Whether `bytes` (unpacked) are of this format. The content decides; only the
    // text formats, which have no signature, look at the extension of `name`.
    bool (*recognises)(std::string_view bytes, const std::string& name);
    // Reads scan `block` (from 1) into `scan`. A file holding fewer scans sets
    // blockCount and returns true without points, so one check names the count.
    // On failure returns false with the reason that follows "NAME: ".
    bool (*read)(const std::string& bytes, int block, ScanRead& scan, std::string& reason);
    // The same from the bytes as they stream by, never held whole; nullptr for
    // a format that must hold them (an archive, a binary layout read in place).
    bool (*readFrom)(const ByteSource& source, int block, ScanRead& scan,
                     std::string& reason) = nullptr;
};

// "cannot read it as PANalytical XRDML: REASON"
std::string CannotReadAs(std::string_view description, const std::string& reason);

}  // namespace lemvo
