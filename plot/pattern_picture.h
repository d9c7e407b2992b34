#pragma once

#include <string>
#include <vector>

#include "drawing/diffractogram.h"
#include "drawing/drawing_surface.h"
#include "profile/basal_peaks.h"
#include "profile/pattern_input.h"

namespace lemvo {

class Metafile;

// Picture sizes (device units) whose coordinates fit the drawing surface.
inline constexpr int kMinPatternPictureWidth = 300;
inline constexpr int kMaxPatternPictureWidth = 10000;
inline constexpr int kDefaultPatternPictureWidth = 1000;

// The height of a saved pattern picture `width` wide: 0.6 · width, rounded.
constexpr int PatternPictureHeight(int width) {
    return (3 * width + 2) / 5;
}

// A fitted peak as the picture shows it: its label (001 ... 008 for an order,
// #1, #2, ... for one of every peak) and whether it is used (a used fit is
// drawn bold, another dotted).
struct PatternPicturePeak {
    const FittedPeak* peak = nullptr;
    std::string label;
    bool used = true;
};

// The fitted rows of a fit as the picture labels them.
std::vector<PatternPicturePeak> PicturePeaks(const PeakFitResult& fit);

// What the pattern picture shows besides the counts.
struct PatternPictureContent {
    std::string title;  // the file's name
    double d1 = 0.0;    // Å; 0: no order ticks (all-peaks search)
    double d2 = 0.0;
    const PeakFitResult* fit = nullptr;  // the fitted rows, or none
    // Reference lines to draw, or none.
    const std::vector<PhaseReflection>* referenceLines = nullptr;
};

// The reference lines as the diffractogram marks them at `wavelength` Å:
// each labelled "kaolinite 3.58 Å", a line's strength setting its length, the
// components' orders in their order ticks' colours.
std::vector<DiffractogramLine> ReferenceLineMarks(const std::vector<PhaseReflection>& lines,
                                                  double wavelength);

// The diffractogram of a pattern (its vectors, measured at `wavelength` Å, and
// the peaks must outlive the result): the
// counts, each fitted peak's background and model over its fit window, a
// marker at each fitted peak, the residual of the fits, and where D1/l and
// D2/m fall when both are above 0.
Diffractogram PatternDiffractogram(const std::vector<double>& twoTheta,
                                   const std::vector<double>& counts, double wavelength,
                                   const std::string& title, double d1, double d2,
                                   const std::vector<PatternPicturePeak>& peaks);

// The whole pattern on `scale`: its 2θ range and the counts' range.
DiffractogramView WholePatternView(const std::vector<double>& twoTheta,
                                   const std::vector<double>& counts,
                                   IntensityScale scale = IntensityScale::kLinear);

// Draws the whole pattern with its fits, the markers of the fitted orders (or
// peaks), the order ticks and the residual, `width` by PatternPictureHeight
// device units; a width outside kMinPatternPictureWidth ...
// kMaxPatternPictureWidth, or fewer than two points, draws nothing.
void DrawPatternPicture(DrawingSurface& surface, int width, const PatternInput& pattern,
                        const PatternPictureContent& content);

// Records the picture into `picture` and gives it its frame.
void RecordPatternPicture(Metafile& picture, int width, const PatternInput& pattern,
                          const PatternPictureContent& content);

}  // namespace lemvo
