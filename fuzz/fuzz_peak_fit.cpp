// The peak search and the profile fits on any pattern of bounded size (at
// most 400 points, so that each run stays quick): every row has a status,
// a fitted peak has finite values inside the pattern, and nothing crashes or
// loops. Bytes: the first angle, the step, the radiation, then the counts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "profile/basal_peaks.h"
#include "profile/pattern_input.h"

namespace {

constexpr std::size_t kMostPoints = 400;

void CheckResult(const lemvo::PeakFitResult& result, const lemvo::PatternInput& pattern) {
    const double first = pattern.twoTheta.front();
    const double last = pattern.twoTheta.back();
    for (const lemvo::FittedPeak& peak : result.peaks) {
        LEMVO_FUZZ_CHECK(!lemvo::PeakStatusText(peak.status).empty());
        LEMVO_FUZZ_CHECK(!lemvo::PeakStatusLine(peak).empty());
        if (peak.status != lemvo::PeakStatus::kFitted)
            continue;
        LEMVO_FUZZ_CHECK(std::isfinite(peak.position) && peak.position >= first &&
                         peak.position <= last);
        LEMVO_FUZZ_CHECK(std::isfinite(peak.fwhm) && peak.fwhm > 0.0);
        LEMVO_FUZZ_CHECK(std::isfinite(peak.height) && std::isfinite(peak.area));
        LEMVO_FUZZ_CHECK(std::isfinite(peak.integralBreadth));
        LEMVO_FUZZ_CHECK(peak.eta >= 0.0 && peak.eta <= 1.0);
        LEMVO_FUZZ_CHECK(std::isfinite(lemvo::EvaluateFittedModel(peak, peak.position)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    lemvo::PatternInput pattern;
    const double start = 1.0 + data[0] * 0.5;     // 1 ... 128.5 °2θ
    const double step = 0.005 + data[1] * 0.001;  // 0.005 ... 0.26 °
    if ((data[2] & 1) != 0) {
        pattern.wavelength2 = 0.0;  // one line
    }
    const bool basal = (data[2] & 2) != 0;
    const double d1 = 8.0 + (data[3] % 64) * 0.25;  // 8 ... 23.75 Å
    const double d2 = 7.0 + (data[3] >> 6) * 1.5;
    const std::size_t count = std::min((size - 4) / 2, kMostPoints);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint16_t raw = 0;
        std::memcpy(&raw, data + 4 + 2 * i, sizeof raw);
        const double angle = start + step * static_cast<double>(i);
        if (angle >= 180.0)
            break;
        pattern.twoTheta.push_back(angle);
        pattern.counts.push_back(static_cast<double>(raw));
    }
    if (pattern.twoTheta.size() < 2 || !lemvo::CheckPattern(pattern).empty())
        return 0;
    lemvo::PeakFitOptions options;
    const lemvo::PeakFitResult result =
        basal ? lemvo::FitBasalPeaks(pattern, d1, d2, {1, 2, 3, 4, 5, 6, 7, 8}, options)
              : lemvo::FitAllPeaks(pattern, options);
    if (!result.error.empty())
        return 0;
    CheckResult(result, pattern);
    return 0;
}
