#pragma once

#include <string>

#include "drawing/drawing_surface.h"
#include "profile/basal_peaks.h"
#include "profile/pattern_input.h"

namespace lemvo {

class Metafile;

// Picture sizes (device units) whose coordinates fit the drawing surface.
inline constexpr int kMinPatternPictureWidth = 300;
inline constexpr int kMaxPatternPictureWidth = 10000;
inline constexpr int kDefaultPatternPictureWidth = 1000;

// What the pattern picture shows besides the counts.
struct PatternPictureContent {
    std::string title;  // the file's name
    double d1 = 0.0;    // Å; 0: no order ticks (all-peaks search)
    double d2 = 0.0;
    const PeakFitResult* fit = nullptr;  // the fitted rows, or none
};

// Draws the measured counts against °2θ (the highest and lowest count of the
// points in each device column, so a pattern of any length draws in bounded
// time), each fitted peak's model and background over its fit window, a
// labelled marker at each fitted order's position, tick marks where the
// orders of D1 (blue) and D2 (green) fall, and the residual of the fits in a
// strip below. The picture is `width` by 0.6 · width device units; a width
// outside kMinPatternPictureWidth ... kMaxPatternPictureWidth draws nothing.
void DrawPatternPicture(DrawingSurface& surface, int width, const PatternInput& pattern,
                        const PatternPictureContent& content);

// Records the picture into `picture` and gives it its frame.
void RecordPatternPicture(Metafile& picture, int width, const PatternInput& pattern,
                          const PatternPictureContent& content);

}  // namespace lemvo
