#include "drawing/draw_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "drawing/metafile.h"
#include "model/float_store.h"
#include "model/number_text.h"

namespace lemvo {

namespace {

// Logical units per unit of beta cos theta, written as the drawing computes it.
constexpr double kXScaleFactor1 = 500.0;
constexpr double kXScaleFactor2 = 25.0;

constexpr double kCoordinateMin = -32768.0;
constexpr double kCoordinateMax = 32767.0;

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};

// The plot's font: 16 units high, bold, a proportional sans-serif face.
LogFont PlotFont() {
    LogFont font;
    font.height = 16;
    font.width = 0;
    font.escapement = 0;
    font.orientation = 0;
    font.weight = 700;
    font.italic = false;
    font.underline = false;
    font.strikeOut = false;
    font.charSet = 0;
    font.outPrecision = 0;
    font.clipPrecision = 0;
    font.quality = 0;
    font.pitchAndFamily = 0x22;
    return font;
}

// A computed coordinate truncated toward zero. Values beyond the 16-bit range
// are held at its ends (the surface clips them anyway); not-a-number has no
// place at all.
std::optional<std::int16_t> Coordinate(double value) {
    if (std::isnan(value)) {
        return std::nullopt;
    }
    const double clamped = std::clamp(value, kCoordinateMin, kCoordinateMax);
    return static_cast<std::int16_t>(static_cast<int>(clamped));  // in range: truncates
}

// A coordinate known to lie in the 16-bit range.
std::int16_t InRange(double value) {
    return Coordinate(value).value_or(0);
}

// Clips the segment (x1, y1)-(x2, y2) to the 16-bit coordinate box, keeping its
// direction (Liang-Barsky). An end inside the box keeps its exact value. False
// when no part of the segment lies in the box or an end is not finite.
bool ClipToCoordinateBox(double& x1, double& y1, double& x2, double& y2) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
        return false;
    }
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - kCoordinateMin, kCoordinateMax - x1, y1 - kCoordinateMin,
                         kCoordinateMax - y1};
    double t0 = 0.0;
    double t1 = 1.0;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return false;  // parallel to this edge and outside it
            }
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t1) {
                return false;
            }
            t0 = std::max(t0, t);
        } else {
            if (t < t0) {
                return false;
            }
            t1 = std::min(t1, t);
        }
    }
    const double sx = x1;
    const double sy = y1;
    if (t1 < 1.0) {
        x2 = std::clamp(sx + t1 * dx, kCoordinateMin, kCoordinateMax);
        y2 = std::clamp(sy + t1 * dy, kCoordinateMin, kCoordinateMax);
    }
    if (t0 > 0.0) {
        x1 = std::clamp(sx + t0 * dx, kCoordinateMin, kCoordinateMax);
        y1 = std::clamp(sy + t0 * dy, kCoordinateMin, kCoordinateMax);
    }
    return true;
}

struct Mapping {
    std::int16_t windowX = 0;
    std::int16_t windowY = 0;
};

std::optional<Mapping> MappingForWidth(int targetWidth) {
    if (targetWidth < kMinPlotTargetWidth || targetWidth > kMaxPlotTargetWidth) {
        return std::nullopt;
    }
    const float k = StoreFloat(500.0 / targetWidth);
    return Mapping{InRange(kPlotCanvasWidth * static_cast<double>(k)),
                   InRange(kPlotCanvasHeight * static_cast<double>(k))};
}

}  // namespace

std::string PlotLegendText(const BreadthQFit& fit, const DSpacingPair& pair) {
    return "R = " + FormatFixed3(fit.R) + "     D1 = " + FormatFixed3(pair.D1) +
           " Å    D2 = " + FormatFixed3(pair.D2) +
           " Å    mean size = " + FormatFixed0(MeanSize(fit.slope, fit.intercept)) + " Å";
}

void DrawPlot(DrawingSurface& surface, int targetWidth) {
    DrawPlot(surface, targetWidth, gPeakSet, gOrderQTable, gBreadthQFit, gDSpacingPair);
}

void DrawPlot(DrawingSurface& surface, int targetWidth, const PeakSet& peaks,
              const OrderQTable& table, const BreadthQFit& fit, const DSpacingPair& pair) {
    const std::optional<Mapping> mapping = MappingForWidth(targetWidth);
    if (!mapping) {
        return;
    }
    // Mapping, text attributes, font and the points' brush.
    surface.SetMapMode(MM_ANISOTROPIC);
    surface.SetWindowExt(mapping->windowX, mapping->windowY);
    surface.SetViewportExt(kPlotCanvasWidth, kPlotCanvasHeight);
    surface.SetTextAlign(TA_CENTER);
    const HGDIOBJ font = surface.CreateFontIndirect(PlotFont());
    const HGDIOBJ oldFont = surface.SelectObject(font);
    surface.SetBkMode(TRANSPARENT);
    const HGDIOBJ brush = surface.CreateSolidBrush(kRed);
    const HGDIOBJ oldBrush = surface.SelectObject(brush);

    // A disc and a label for each selected order. An order whose Q (or x) is
    // not a number has no place on the canvas and is left out.
    for (const Order l : kOrders) {
        // Rounded once after the scaling, not before it as the fit stores x:
        // rounding first could move a disc by a unit from where it belongs.
        const float x = StoreFloat(UnroundedBetaCosTheta(peaks.position[l], peaks.breadth[l]) *
                                   kXScaleFactor1 * kXScaleFactor2);
        const float y = StoreFloat(260.0 - 520.0 * static_cast<double>(table.Q[l]));
        if (peaks.selected[l] == 0 || std::isnan(x) || std::isnan(y)) {
            continue;
        }
        const double px = x;
        const double py = y;
        surface.Ellipse(*Coordinate(px - 4), *Coordinate(py - 4), *Coordinate(px + 4),
                        *Coordinate(py + 4));
        surface.TextOut(*Coordinate(px + 18), *Coordinate(py - 8), FormatOrderLabel(l.Number()));
    }

    // The points are drawn: their brush goes.
    surface.SelectObject(oldBrush);
    surface.DeleteObject(brush);

    // Tick labels 0.005 ... 0.030; the counter is a 32-bit float, so its
    // seventh value lies just above 0.035.
    for (float t = StoreFloat(0.005); t < 0.035; t = StoreFloat(t + 0.005)) {
        surface.TextOut(InRange(t * kXScaleFactor1 * kXScaleFactor2), 255, FormatFixed3(t));
    }

    // The axis caption, beta cos theta.
    surface.TextOut(450, 255, "ßcosØ");

    // Eight grid lines; the eighth counter value lies just below 0.04.
    for (float t = StoreFloat(0.005); t < 0.04; t = StoreFloat(t + 0.005)) {
        const std::int16_t x = InRange(t * kXScaleFactor1 * kXScaleFactor2);
        surface.MoveTo(x, 250);
        surface.LineTo(x, 0);
    }

    // Base line.
    surface.MoveTo(0, 250);
    surface.LineTo(500, 250);

    // Legend: R, the pair and the mean size.
    surface.TextOut(250, 280, PlotLegendText(fit, pair));

    // The texts are drawn: the font goes.
    surface.SelectObject(oldFont);
    surface.DeleteObject(font);

    // The fitted line from its point at Q = 0 (on the base line) to its
    // point at Q = 0.5 (on the top edge). Ends beyond the 16-bit range are
    // brought back along the line; a line without finite ends or one that
    // misses the range is left out.
    const HGDIOBJ pen = surface.CreatePen(PS_SOLID, 2, kBlue);
    const HGDIOBJ oldPen = surface.SelectObject(pen);
    const double s = GuardedSlope(fit.slope);
    const double x0 = -static_cast<double>(fit.intercept) / s;
    double x1 = x0 * kXScaleFactor1 * kXScaleFactor2;
    double y1 = 250.0;
    double x2 = ((0.5 - static_cast<double>(fit.intercept)) / s) * kXScaleFactor1 * kXScaleFactor2;
    double y2 = 0.0;
    if (ClipToCoordinateBox(x1, y1, x2, y2)) {
        surface.MoveTo(InRange(x1), InRange(y1));
        surface.LineTo(InRange(x2), InRange(y2));
    }
    surface.SelectObject(oldPen);
    surface.DeleteObject(pen);
}

PlotFrameSize PlotFrameForWidth(int targetWidth) {
    const std::optional<Mapping> mapping = MappingForWidth(targetWidth);
    if (!mapping) {
        return {};
    }
    const double width =
        static_cast<double>(kPlotCanvasWidth) * kPlotCanvasWidth / mapping->windowX;
    const double height =
        static_cast<double>(kPlotCanvasHeight) * kPlotCanvasHeight / mapping->windowY;
    return {static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height))};
}

void RecordPlot(Metafile& picture, int targetWidth) {
    RecordPlot(picture, targetWidth, gPeakSet, gOrderQTable, gBreadthQFit, gDSpacingPair);
}

void RecordPlot(Metafile& picture, int targetWidth, const PeakSet& peaks, const OrderQTable& table,
                const BreadthQFit& fit, const DSpacingPair& pair) {
    DrawPlot(picture, targetWidth, peaks, table, fit, pair);
    const PlotFrameSize frame = PlotFrameForWidth(targetWidth);
    picture.SetFrame(frame.width, frame.height);
}

}  // namespace lemvo
