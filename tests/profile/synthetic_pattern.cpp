/*
 * Builds diffraction patterns from peaks, background and noise that are known beforehand.
 * MakePattern walks the angle grid, adds the background and the TrueProfile of each peak into an
 * expected count, and draws the stored count from one PoissonSource unless the seed is 0. Draws
 * are made in grid order and use a varying number of uniforms, so changing the mean at one angle
 * can change the noise at later ones. TrueIntegralBreadth integrates the same TrueProfile, and
 * MixedLayerRecipe only fills in a recipe for MakePattern.
 */
#include "tests/profile/synthetic_pattern.h"

#include <cmath>
#include <numbers>

#include "profile/basal_peaks.h"

namespace lemvo::test {

namespace {

// Advances the caller's x by a fixed odd step, then scrambles a copy. The unsigned arithmetic
// wraps by definition, so the sequence is the same everywhere.
std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// k must lie from 1 to 63, since a shift by 64 is undefined; the callers use 7 and 45.
std::uint64_t Rotate(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

// Bragg's law at fixed d makes sin θ proportional to the wavelength. Dividing by 360 instead of
// 180 turns 2θ in degrees into θ in radians, and the return line undoes it.
double Kalpha2(double twoTheta) {
    const double s =
        kCopperKalpha2 / kCopperKalpha1 * std::sin(twoTheta * std::numbers::pi / 360.0);
    return 360.0 / std::numbers::pi * std::asin(s);
}

}  // namespace

// The four words come from four different counter values through a one-to-one scramble, so they
// differ from each other. The state is therefore not all zero, which the generator could never
// leave.
PoissonSource::PoissonSource(std::uint64_t seed) {
    for (std::uint64_t& s : state_) {
        s = SplitMix(seed);
    }
}

// xoshiro256** with 53-bit doubles.
double PoissonSource::Uniform() {
    // The output is taken from the state before it advances.
    const std::uint64_t result = Rotate(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotate(state_[3], 45);
    // The added half keeps the result above 0: a top part of 0 gives 2^-54, so the logarithm in
    // Draw stays finite.
    return (static_cast<double>(result >> 11) + 0.5) * 0x1.0p-53;
}

double PoissonSource::Draw(double mean) {
    // Returns without using up a uniform; the logarithm of the mean further down needs a positive
    // value.
    if (mean <= 0.0) {
        return 0.0;
    }
    if (mean < 10.0) {
        // Multiplying uniforms until their product falls below e^-mean.
        const double limit = std::exp(-mean);
        // With mean 1 the limit is about 0.368. Uniforms 0.8, 0.6 and 0.5 give products 0.8, 0.48
        // and 0.24, so the count is 2.
        double product = Uniform();
        double k = 0.0;
        while (product > limit) {
            product *= Uniform();
            k += 1.0;
        }
        return k;
    }
    // Transformed rejection with squeeze (Hörmann 1993).
    const double slam = std::sqrt(mean);
    const double loglam = std::log(mean);
    // A mean of at least 10 makes b at least 8.93, so both divisors below stay positive.
    const double b = 0.931 + 2.53 * slam;
    const double a = -0.059 + 0.02483 * b;
    const double invalpha = 1.1239 + 1.1328 / (b - 3.4);
    const double vr = 0.9277 - 3.6224 / (b - 2.0);
    while (true) {
        const double u = Uniform() - 0.5;
        const double v = Uniform();
        const double us = 0.5 - std::abs(u);
        const double k = std::floor((2.0 * a / us + b) * u + mean + 0.43);
        // The cheap test accepts a candidate without any logarithm.
        if (us >= 0.07 && v <= vr) {
            return k;
        }
        // A negative candidate must go before lgamma sees it.
        if (k < 0.0 || (us < 0.013 && v > us)) {
            continue;
        }
        // The right side is the logarithm of the Poisson probability of k.
        if (std::log(v) + std::log(invalpha) - std::log(a / (us * us) + b) <=
            -mean + k * loglam - std::lgamma(k + 1.0)) {
            return k;
        }
    }
}

double TrueProfile(const TruePeak& peak, double twoTheta) {
    // Each side has its own half width, the two adding up to the FWHM. At t = ±1 both shapes are
    // 0.5, so the profile is half the height there whatever eta is. The asymmetry must lie
    // strictly between 0 and 1, or one side's width is zero.
    const double half =
        twoTheta < peak.position ? peak.fwhm * peak.asymmetry : peak.fwhm * (1.0 - peak.asymmetry);
    const double t = (twoTheta - peak.position) / half;  // in half widths
    const double lorentz = 1.0 / (1.0 + t * t);
    const double gauss = std::exp(-std::numbers::ln2 * t * t);
    return peak.height * (peak.eta * lorentz + (1.0 - peak.eta) * gauss);
}

double TrueIntegralBreadth(const TruePeak& peak) {
    // Simpson's rule far into the tails; the Lorentzian tail beyond is added in
    // closed form.
    const double reach = 2000.0 * peak.fwhm;
    // Simpson's rule needs an even n. The step is 0.002 FWHM, and the peak's position falls on the
    // even index n/2, so the two differently shaped sides meet at the edge of a panel, not inside
    // one.
    const int n = 2000000;
    const double h = 2.0 * reach / n;
    double sum = 0.0;
    for (int i = 0; i <= n; ++i) {
        const double x = peak.position - reach + i * h;
        const double w = (i == 0 || i == n) ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
        sum += w * TrueProfile(peak, x);
    }
    double area = sum * h / 3.0;
    // ∫ beyond R of η H w²/(x²) ≈ η H w² / R on each side, w the half width.
    const double wl = peak.fwhm * peak.asymmetry;
    const double wr = peak.fwhm * (1.0 - peak.asymmetry);
    // Only the Lorentzian share is added: more than 2000 half widths out, the Gaussian has
    // underflowed to 0.
    area += peak.eta * peak.height * (wl * wl + wr * wr) / reach;
    return area / peak.height;
}

PatternInput MakePattern(const SyntheticPattern& recipe) {
    PatternInput pattern;
    if (!recipe.doublet) {
        pattern.wavelength2 = 0.0;
    }
    PoissonSource noise(recipe.seed);
    // Rounds to the nearest step count, so a quotient just under a whole number loses no point.
    // From 2 to 40 by 0.02 gives n = 1900 and, with both ends included, 1901 points.
    const int n = static_cast<int>(std::floor((recipe.last - recipe.first) / recipe.step + 0.5));
    for (int i = 0; i <= n; ++i) {
        // Computed from the index, so rounding errors do not add up along the grid.
        const double x = recipe.first + i * recipe.step;
        double mean = recipe.background + recipe.slope * (x - recipe.first) +
                      recipe.rise * std::exp(-(x - recipe.first) / recipe.riseLength);
        for (const TruePeak& peak : recipe.peaks) {
            mean += TrueProfile(peak, x);
            if (recipe.doublet) {
                TruePeak second = peak;
                second.position = Kalpha2(peak.position);
                second.height = kKalpha2Ratio * peak.height;
                mean += TrueProfile(second, x);
            }
        }
        pattern.twoTheta.push_back(x);
        pattern.counts.push_back(recipe.seed == 0 ? mean : noise.Draw(mean));
    }
    return pattern;
}

SyntheticPattern MixedLayerRecipe(double last, std::uint64_t seed) {
    SyntheticPattern recipe;
    const double heights[] = {6000, 1500, 2500, 900, 1200, 500, 400, 300};
    const double fwhms[] = {0.9, 0.6, 0.45, 0.7, 0.5, 0.8, 0.6, 0.7};
    // The bound must match the eight entries of both arrays. All eight peaks are added even if
    // `last` cuts some of them off.
    for (int l = 1; l <= 8; ++l) {
        const ExpectedRange range = ComputeExpectedRange(l, 10.0, 17.0, kCopperKalpha1);
        const double position = range.low + 0.35 * (range.high - range.low);
        recipe.peaks.push_back({position, heights[l - 1], fwhms[l - 1], 0.5, 0.5});
    }
    recipe.first = 3.0;
    recipe.last = last;
    recipe.step = 0.015;
    recipe.background = 400.0;
    // The background falls from 400 at 3 °2θ to 233.5 at 40 and would turn negative near 92.
    recipe.slope = -4.5;
    recipe.seed = seed;
    return recipe;
}

}  // namespace lemvo::test
