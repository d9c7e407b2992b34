#include "pattern/uxd_format.h"

#include <cctype>

#include "pattern/xylib_scan.h"

namespace lemvo {

namespace {

constexpr std::string_view kDescription = "Bruker Diffrac-AT UXD";

// xylib frees a range twice when it holds two sections of counts (_COUNTS,
// _CPS, _2THETACOUNTS, _2THETACPS; found by the fuzzer: the program ends with
// a double free); such a range is refused first.
bool HasRangeWithTwoCountSections(std::string_view text) {
    bool counted = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) {
            line.remove_prefix(1);
        }
        std::string key;
        for (std::size_t i = 0; i < line.size() && i < 16; ++i) {
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
        }
        if (key.starts_with("_DRIVE")) {
            counted = false;
        } else if (key.starts_with("_COUNTS") || key.starts_with("_CPS") ||
                   key.starts_with("_2THETACOUNTS") || key.starts_with("_2THETACPS")) {
            if (counted) {
                return true;
            }
            counted = true;
        }
    }
    return false;
}

}  // namespace

bool RecognisesUxd(std::string_view bytes, const std::string& /*name*/) {
    return XylibRecognises("uxd", bytes);
}

bool ReadUxd(const std::string& bytes, int block, ScanRead& scan, std::string& reason) {
    if (HasRangeWithTwoCountSections(bytes)) {
        reason = CannotReadAs(kDescription, "a range holds two sections of counts");
        return false;
    }
    return ReadXylibScan(bytes, "uxd", kDescription, block, scan, reason);
}

}  // namespace lemvo
