#pragma once

#include <cmath>
#include <cstddef>
#include <string>

#include "fuzz/fuzz_check.h"
#include "pattern/pattern_reader.h"
#include "pattern/radiation.h"

namespace lemvo::fuzz {

// What every read of a pattern keeps, whatever the bytes: a refusal is one line
// that names the file and leaves the pattern empty; a pattern read is the block
// asked for, with enough finite points in rising 2θ within (0, 180) and a
// plausible radiation.
inline void CheckPatternRead(bool read, const std::string& name, int block, const Pattern& pattern,
                             const std::string& error) {
    if (!read) {
        LEMVO_FUZZ_CHECK(error.starts_with(name + ": "));
        LEMVO_FUZZ_CHECK(error.find('\n') == std::string::npos);
        LEMVO_FUZZ_CHECK(pattern.x.empty());
        return;
    }
    LEMVO_FUZZ_CHECK(pattern.x.size() == pattern.y.size());
    LEMVO_FUZZ_CHECK(pattern.x.size() >= kMinPatternPoints);
    LEMVO_FUZZ_CHECK(pattern.block == block && pattern.block <= pattern.blockCount);
    for (std::size_t i = 0; i < pattern.x.size(); ++i) {
        LEMVO_FUZZ_CHECK(std::isfinite(pattern.x[i]) && std::isfinite(pattern.y[i]));
        LEMVO_FUZZ_CHECK(pattern.x[i] > 0 && pattern.x[i] < 180);
        LEMVO_FUZZ_CHECK(i == 0 || pattern.x[i] > pattern.x[i - 1]);
    }
    LEMVO_FUZZ_CHECK(pattern.radiation.alpha1 >= kMinFileWavelength &&
                     pattern.radiation.alpha1 <= kMaxFileWavelength);
    LEMVO_FUZZ_CHECK(pattern.radiation.alpha2 == 0 ||
                     IsPlausibleWavelength(pattern.radiation.alpha2));
    LEMVO_FUZZ_CHECK(pattern.radiation.ratio >= 0 && pattern.radiation.ratio <= 1);
}

}  // namespace lemvo::fuzz
