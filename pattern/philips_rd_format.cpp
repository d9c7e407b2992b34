#include "pattern/philips_rd_format.h"

#include <cmath>
#include <cstdint>
#include <cstring>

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

// xylib counts the points of a Philips RD scan as (end - start) / step + 1 cut to
// a whole number, so a quotient that rounding leaves just below the true count
// (a step of 0.017°, say) loses the last point. The header's values and the
// point it lost are read here, in the layout xylib reads: step, start and end
// as doubles at byte 214, the counts as 16-bit roots of 100 times the count from
// byte 250 (810 for version 5).
void RestoreLastRdPoint(std::string_view bytes, std::vector<double>& x, std::vector<double>& y) {
    const double step = LittleEndianDouble(bytes, 214);
    const double start = LittleEndianDouble(bytes, 222);
    const double end = LittleEndianDouble(bytes, 230);
    if (!(step > 0) || !std::isfinite(start) || !(end > start) || x.empty()) {
        return;
    }
    const double quotient = (end - start) / step + 1;
    if (!(quotient < 1e9)) {
        return;
    }
    const std::size_t expected = static_cast<std::size_t>(std::llround(quotient));
    const std::size_t offset = bytes.substr(0, 2) == "V5" ? 810 : 250;
    if (expected != x.size() + 1 || offset + 2 * expected > bytes.size()) {
        return;
    }
    std::uint16_t packed = 0;
    std::memcpy(&packed, bytes.data() + offset + 2 * x.size(), sizeof packed);
    // The integer formula xylib applies to the other points, in 64 bits: the
    // square of a large 16-bit root overflows an int.
    const std::int64_t root = packed;
    y.push_back(static_cast<double>(root * root / 100));
    x.push_back(start + step * static_cast<double>(x.size()));
}

}  // namespace

bool RecognisesPhilipsRd(std::string_view bytes, const std::string& /*name*/) {
    return XylibRecognises("philips_rd", bytes);
}

bool ReadPhilipsRd(const std::string& bytes, int block, ScanRead& scan, std::string& reason) {
    if (!ReadXylibScan(bytes, "philips_rd", "Philips PC-APD RD/SD", block, scan, reason)) {
        return false;
    }
    RestoreLastRdPoint(bytes, scan.x, scan.y);
    return true;
}

}  // namespace lemvo
