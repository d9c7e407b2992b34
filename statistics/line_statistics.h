#pragma once

#include <optional>
#include <span>

#include "model/breadth_q_fit.h"
#include "model/order_tables.h"

namespace lemvo {

// The straight line Q = slope·x + intercept refitted in double precision, with
// what a paper needs beside the 32-bit fit the windows show (which this never
// changes): standard errors, the significance of R, and a confidence interval
// for the mean size. Every value that is not defined is not-a-number; the
// optional members are empty where a bound or a test does not exist.
struct LineStatistics {
    int n = 0;
    bool weighted = false;
    double confidence = 0.95;  // of the mean size interval
    double wavelength = 0.0;   // Å

    double slope;
    double intercept;
    double R;  // Pearson correlation (weighted with the fit's weights)
    double slopeSE;
    double interceptSE;
    double covariance;  // of slope and intercept
    double residualSD;  // s, the scatter of Q about the line per unit weight

    // Two-sided p of R against no correlation, Student's t with n − 2 degrees
    // of freedom; empty for two points, which always lie on their line.
    std::optional<double> rPValue;

    double x0;        // −intercept / slope, the β cos θ at Q = 0 (rad)
    double meanSize;  // wavelength / x0 in Å; not-a-number unless x0 > 0
    // Fieller's interval for x0 turned into sizes. An empty side is unbounded:
    // an interval for x0 that reaches 0 or below has no upper size, and one that
    // lies wholly at or below 0 (or a slope not significant at this level, for
    // which Fieller's set is not a finite interval) has neither.
    std::optional<double> meanSizeLow;
    std::optional<double> meanSizeHigh;

    LineStatistics();
};

// Fits y on x over the given points. `xStandardErrors` empty: ordinary least
// squares. Otherwise one standard error of x per point, each finite and > 0:
// the points get the relative weights 1/σx², which is what an error in x alone
// gives a line whose slope is the same for every point (σQ = slope·σx), and s
// is estimated from the weighted scatter. `confidence` is the level of the
// mean size interval, `wavelength` (Å) the one the size is taken with.
LineStatistics ComputeLineStatistics(std::span<const double> x, std::span<const double> y,
                                     std::span<const double> xStandardErrors, double wavelength,
                                     double confidence = 0.95);

// The same for the points of a computed fit (its 32-bit x and Q, so the
// statistics describe exactly the points the plot shows). `xStandardErrors`
// is empty or holds one value per point k = 1 ... n at index k − 1.
LineStatistics ComputeFitStatistics(const BreadthQFit& fit, double wavelength,
                                    std::span<const double> xStandardErrors = {},
                                    double confidence = 0.95);

// The standard error of β cos θ for a breadth standard error in °2θ at a
// position in °2θ.
double BetaCosThetaStandardError(float position, double breadthStandardError);

// The mean size with another wavelength, computed from the 32-bit slope and
// intercept exactly as the shown mean size is: MeanSizeWith(s, i, 1.541838)
// equals MeanSize(s, i) bit for bit.
double MeanSizeWith(float slope, float intercept, double wavelength);

}  // namespace lemvo
