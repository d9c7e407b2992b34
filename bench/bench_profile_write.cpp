// Writes the benchmark's sample pattern at a given number of points as
// two-column text, for the comparison with a general-purpose fitter, and
// prints the peaks the search finds there (position, height above the base and
// FWHM, °2θ and counts), where that fitter starts:
//   bench_profile_write POINTS OUT.xy
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_profile_sample.h"
#include "profile/peak_search.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_profile_write POINTS OUT.xy\n");
        return 2;
    }
    const long points = std::strtol(argv[1], nullptr, 10);
    if (points < 10) {
        std::fprintf(stderr, "bench_profile_write: POINTS must be at least 10\n");
        return 2;
    }
    const lemvo::PatternInput pattern =
        lemvo::bench::MakeSampleAtPoints(static_cast<std::size_t>(points));
    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    std::fprintf(out, "# benchmark sample: 8 basal orders, Cu Kalpha1 1.540598 A\n");
    for (std::size_t i = 0; i < pattern.twoTheta.size(); ++i) {
        // %.9g keeps the angles of 5 million points distinct; the C locale of
        // a program that never calls setlocale writes a decimal point.
        std::fprintf(out, "%.9g %.0f\n", pattern.twoTheta[i], pattern.counts[i]);
    }
    if (std::fclose(out) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    for (const lemvo::PeakCandidate& c : lemvo::FindPeakCandidates(pattern, 5.0).candidates) {
        std::printf("%.9g %.6g %.6g\n", c.position, c.prominence, c.fwhm);
    }
    return 0;
}
