#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "pattern/radiation.h"

namespace lemvo {

// One measured scan: counts against 2θ (°), strictly increasing in 2θ, with at
// least kMinPatternPoints points, every value finite.
struct Pattern {
    std::string file;         // the path as given
    std::string format;       // the reader's short name: "xrdml", "uxd", "text", ...
    std::string description;  // the format's full name: "PANalytical XRDML", ...
    std::string compression;  // "", "gzip" or "bzip2"
    int block = 1;            // the scan read, counted from 1
    int blockCount = 1;       // the scans the file holds
    std::vector<double> x;    // 2θ, °
    std::vector<double> y;    // counts, or counts per second where yUnit says so
    Radiation radiation;
    std::string yUnit = "counts";        // "counts" or "cps", as the file says
    std::optional<double> countingTime;  // s per point, where the file gives one
    std::string scanAxis;                // the file's name of the scan axis, "" if none
    std::string instrument;              // the instrument or software the file names
    std::string sample;                  // the file's sample name
    std::string note;                    // what the reading could not do, for the status
    std::string blocksNote;              // what the file leaves unsaid of its scans (ScanRead)
};

inline constexpr std::size_t kMinPatternPoints = 10;

// The step between neighbouring 2θ values when they are evenly spaced (every
// step within 1 % of the mean step, the rounding of values written with a few
// decimals), nothing when they are not.
std::optional<double> RegularStep(const Pattern& pattern);

// What a value of `y` stands for in counts: the counting time for counts per
// second where the file gives it, else 1. The fits weigh the points as counts
// (Poisson), so counts per second are scaled by it before fitting; where the file
// gives no counting time the values are fitted as they are and `note` says so.
double CountsPerValue(const Pattern& pattern);

// What the status says where counts per second cannot be turned into counts
// (no counting time above 0), "" otherwise: the fit's σ then rests on values
// that are not Poisson counts.
std::string CountsNote(const Pattern& pattern);

}  // namespace lemvo
