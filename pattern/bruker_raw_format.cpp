#include "pattern/bruker_raw_format.h"

#include <cmath>
#include <cstring>

#include "model/number_text.h"
#include "pattern/xylib_scan.h"

namespace lemvo {

namespace {

double LittleEndianDouble(std::string_view bytes, std::size_t at) {
    double value = 0;
    if (at + sizeof value <= bytes.size()) {
        std::memcpy(&value, bytes.data() + at, sizeof value);
    }
    return value;
}

float LittleEndianFloat(std::string_view bytes, std::size_t at) {
    float value = 0;
    if (at + sizeof value <= bytes.size()) {
        std::memcpy(&value, bytes.data() + at, sizeof value);
    }
    return value;
}

// xylib keeps a RAW file's wavelengths as texts of six significant digits (the
// Kα1 1.540598 Å of copper becomes 1.5406 Å). The values stand at fixed places
// of the header, in the layout xylib reads them from, and are taken from there
// whole: doubles in version 3, floats (seven digits) in versions 1 and 2, of
// which version 1 keeps them per range (the first range's here).
void AddExactRawRadiation(std::string_view bytes, int block, MetaEntries& entries) {
    const auto add = [&](const char* key, double value, int digits) {
        if (std::isfinite(value)) {
            entries.emplace_back(key, FormatDecimal(value, 'g', digits));
        }
    };
    if (bytes.starts_with("RAW1.01") && bytes.size() >= 712) {
        add("ALPHA1", LittleEndianDouble(bytes, 624), 17);
        add("ALPHA2", LittleEndianDouble(bytes, 632), 17);
        add("ALPHA_RATIO", LittleEndianDouble(bytes, 648), 17);
    } else if (bytes.starts_with("RAW2") && bytes.size() >= 256) {
        add("LAMDA1", LittleEndianFloat(bytes, 190), 7);
        add("LAMDA2", LittleEndianFloat(bytes, 194), 7);
        add("INTENSITY_RATIO", LittleEndianFloat(bytes, 198), 7);
    } else if (bytes.starts_with("RAW ") && block == 1 && bytes.size() >= 156) {
        add("K_ALPHA1", LittleEndianFloat(bytes, 72), 7);
        add("K_ALPHA2", LittleEndianFloat(bytes, 76), 7);
    }
}

}  // namespace

bool RecognisesBrukerRaw(std::string_view bytes, const std::string& /*name*/) {
    return bytes.starts_with("RAW4") || XylibRecognises("bruker_raw", bytes);
}

bool ReadBrukerRaw(const std::string& bytes, int block, ScanRead& scan, std::string& reason) {
    // Version 4 keeps its ranges in records of a layout we do not read yet; it
    // is named and refused rather than taken for another version.
    if (bytes.starts_with("RAW4")) {
        std::string signature;
        for (const char c : bytes.substr(0, 7)) {
            signature += c > ' ' && c < 127 ? c : '?';
        }
        reason = CannotReadAs(
            "Siemens/Bruker RAW",
            "version 4 (" + signature + ") is not read; export the scan as BRML, UXD or XY");
        return false;
    }
    if (!ReadXylibScan(bytes, "bruker_raw", "Siemens/Bruker RAW", block, scan, reason)) {
        return false;
    }
    AddExactRawRadiation(bytes, block, scan.meta);
    return true;
}

}  // namespace lemvo
