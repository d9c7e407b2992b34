#include "plot/pattern_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "drawing/metafile.h"
#include "model/number_text.h"

namespace lemvo {

namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGrey{150, 150, 150};
constexpr Rgb kRed{200, 0, 0};
constexpr Rgb kBlue{0, 0, 220};
constexpr Rgb kGreen{0, 140, 0};
constexpr Rgb kOrange{230, 120, 0};

LogFont PictureFont(int height) {
    LogFont font;
    font.height = height;
    font.weight = 400;
    font.pitchAndFamily = 0x22;
    return font;
}

std::int16_t Clamp16(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    return static_cast<std::int16_t>(std::lround(std::clamp(value, -32000.0, 32000.0)));
}

// The plot area and the value ranges it maps.
struct Frame {
    double left = 0.0, right = 0.0, top = 0.0, bottom = 0.0;
    double xMin = 0.0, xMax = 1.0, yMin = 0.0, yMax = 1.0;

    double X(double twoTheta) const {
        return left + (twoTheta - xMin) / (xMax - xMin) * (right - left);
    }
    double Y(double value) const {
        return bottom - (value - yMin) / (yMax - yMin) * (bottom - top);
    }
};

// A tick step of 1, 2 or 5 times a power of ten giving about `count` ticks.
double NiceStep(double span, int count) {
    const double raw = span / std::max(count, 1);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= raw) {
            return m * power;
        }
    }
    return 10.0 * power;
}

std::string TickText(double value, double step) {
    const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step)));
    return FormatDecimal(std::abs(value) < step * 1e-6 ? 0.0 : value, 'f', decimals);
}

class Pens {
  public:
    explicit Pens(DrawingSurface& surface) : surface_(surface) {}
    ~Pens() {
        surface_.SelectObject(kDefaultPen);
        for (const HGDIOBJ pen : made_) {
            surface_.DeleteObject(pen);
        }
    }
    void Use(int style, int width, Rgb colour) {
        const HGDIOBJ pen = surface_.CreatePen(style, width, colour);
        surface_.SelectObject(pen);
        made_.push_back(pen);
    }

  private:
    DrawingSurface& surface_;
    std::vector<HGDIOBJ> made_;
};

void Line(DrawingSurface& s, double x1, double y1, double x2, double y2) {
    s.MoveTo(Clamp16(x1), Clamp16(y1));
    s.LineTo(Clamp16(x2), Clamp16(y2));
}

// Draws `values` at the pattern's angles as a line that keeps each device
// column's extremes.
void DrawSeries(DrawingSurface& s, const Frame& f, const std::vector<double>& x,
                const std::vector<double>& values) {
    bool started = false;
    long column = 0;
    double low = 0.0, high = 0.0, last = 0.0;
    auto flush = [&](long c) {
        const double px = static_cast<double>(c);
        s.LineTo(Clamp16(px), Clamp16(f.Y(low)));
        s.LineTo(Clamp16(px), Clamp16(f.Y(high)));
        s.LineTo(Clamp16(px), Clamp16(f.Y(last)));
    };
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double v = values[i];
        if (!std::isfinite(v) || x[i] < f.xMin || x[i] > f.xMax) {
            if (started) {
                flush(column);
                started = false;
            }
            continue;
        }
        const long c = std::lround(f.X(x[i]));
        if (!started) {
            s.MoveTo(Clamp16(static_cast<double>(c)), Clamp16(f.Y(v)));
            column = c;
            low = high = last = v;
            started = true;
            continue;
        }
        if (c != column) {
            flush(column);
            column = c;
            low = high = v;
        }
        low = std::min(low, v);
        high = std::max(high, v);
        last = v;
    }
    if (started) {
        flush(column);
    }
}

void DrawOrderTicks(DrawingSurface& s, const Frame& f, double d, double wavelength, Rgb colour,
                    double y, double length, Pens& pens) {
    if (!(d > 0.0)) {
        return;
    }
    pens.Use(PS_SOLID, 2, colour);
    for (int m = 1; m <= 60; ++m) {
        const double angle = BraggAngle(d / m, wavelength);
        if (!std::isfinite(angle) || angle > f.xMax) {
            break;
        }
        if (angle >= f.xMin) {
            Line(s, f.X(angle), y, f.X(angle), y + length);
        }
    }
}

}  // namespace

void DrawPatternPicture(DrawingSurface& s, int width, const PatternInput& pattern,
                        const PatternPictureContent& content) {
    if (width < kMinPatternPictureWidth || width > kMaxPatternPictureWidth ||
        pattern.twoTheta.size() < 2 || pattern.twoTheta.size() != pattern.counts.size()) {
        return;
    }
    const double unit = width / 1000.0;  // the layout is made for 1000 units
    const double height = 0.6 * width;
    const std::vector<double>& x = pattern.twoTheta;
    const std::vector<double>& y = pattern.counts;

    // The residual of every fitted window; NaN outside them.
    std::vector<double> model(x.size(), std::numeric_limits<double>::quiet_NaN());
    std::vector<double> residual(x.size(), std::numeric_limits<double>::quiet_NaN());
    double residualRange = 0.0;
    if (content.fit != nullptr) {
        for (const FittedPeak& row : content.fit->peaks) {
            if (row.status != PeakStatus::kFitted) {
                continue;
            }
            const auto first = static_cast<std::size_t>(
                std::lower_bound(x.begin(), x.end(), row.group.low) - x.begin());
            for (std::size_t i = first; i < x.size() && x[i] <= row.group.high; ++i) {
                model[i] = EvaluateFittedModel(row, x[i]);
                residual[i] = y[i] - model[i];
                if (std::isfinite(residual[i])) {
                    residualRange = std::max(residualRange, std::abs(residual[i]));
                }
            }
        }
    }

    Frame main;
    main.left = 80 * unit;
    main.right = width - 20 * unit;
    main.top = 50 * unit;
    main.bottom = height - 150 * unit;
    main.xMin = x.front();
    main.xMax = x.back();
    main.yMin = 0.0;
    main.yMax = 1.0;
    for (const double v : y) {
        if (std::isfinite(v)) {
            main.yMin = std::min(main.yMin, v);
            main.yMax = std::max(main.yMax, v);
        }
    }
    main.yMax += 0.08 * (main.yMax - main.yMin);
    Frame strip = main;
    strip.top = main.bottom + 10 * unit;
    strip.bottom = height - 60 * unit;
    strip.yMin = -std::max(residualRange, 1.0);
    strip.yMax = std::max(residualRange, 1.0);

    const HGDIOBJ font =
        s.CreateFontIndirect(PictureFont(static_cast<int>(std::lround(14 * unit))));
    const HGDIOBJ oldFont = s.SelectObject(font);
    s.SetBkMode(TRANSPARENT);
    {
        Pens pens(s);
        // Frames of the two areas.
        pens.Use(PS_SOLID, 1, kBlack);
        for (const Frame* f : {&main, &strip}) {
            Line(s, f->left, f->top, f->right, f->top);
            s.LineTo(Clamp16(f->right), Clamp16(f->bottom));
            s.LineTo(Clamp16(f->left), Clamp16(f->bottom));
            s.LineTo(Clamp16(f->left), Clamp16(f->top));
        }
        // 2θ ticks below the strip, count ticks left of the pattern.
        const double xStep = NiceStep(main.xMax - main.xMin, 10);
        s.SetTextAlign(TA_CENTER | TA_TOP);
        for (double t = std::ceil(main.xMin / xStep) * xStep; t <= main.xMax + 1e-9; t += xStep) {
            Line(s, main.X(t), strip.bottom, main.X(t), strip.bottom + 6 * unit);
            s.TextOut(Clamp16(main.X(t)), Clamp16(strip.bottom + 8 * unit), TickText(t, xStep));
        }
        s.TextOut(Clamp16(0.5 * (main.left + main.right)), Clamp16(strip.bottom + 28 * unit),
                  "°2θ");
        const double yStep = NiceStep(main.yMax - main.yMin, 6);
        s.SetTextAlign(TA_RIGHT | TA_BASELINE);
        for (double t = std::ceil(main.yMin / yStep) * yStep; t <= main.yMax; t += yStep) {
            Line(s, main.left - 6 * unit, main.Y(t), main.left, main.Y(t));
            s.TextOut(Clamp16(main.left - 8 * unit), Clamp16(main.Y(t) + 5 * unit),
                      TickText(t, yStep));
        }
        s.SetTextAlign(TA_LEFT | TA_BASELINE);
        s.TextOut(Clamp16(main.left), Clamp16(main.top - 28 * unit), content.title);
        s.TextOut(Clamp16(8 * unit), Clamp16(strip.top + 14 * unit), "Residual");

        // The counts, then the fits and their backgrounds over their windows.
        pens.Use(PS_SOLID, 1, kBlack);
        DrawSeries(s, main, x, y);
        if (content.fit != nullptr) {
            for (const FittedPeak& row : content.fit->peaks) {
                if (row.status != PeakStatus::kFitted) {
                    continue;
                }
                std::vector<double> background(x.size(), std::numeric_limits<double>::quiet_NaN());
                for (std::size_t i = 0; i < x.size(); ++i) {
                    if (x[i] >= row.group.low && x[i] <= row.group.high) {
                        background[i] = EvaluateBackground(row.group, x[i]);
                    }
                }
                pens.Use(PS_DASH, 1, kGrey);
                DrawSeries(s, main, x, background);
            }
            pens.Use(PS_SOLID, std::max(1, static_cast<int>(std::lround(2 * unit))), kRed);
            DrawSeries(s, main, x, model);
            pens.Use(PS_SOLID, 1, kBlack);
            Line(s, strip.left, strip.Y(0.0), strip.right, strip.Y(0.0));
            pens.Use(PS_SOLID, 1, kRed);
            DrawSeries(s, strip, x, residual);

            // A marker with its label at each fitted order (or peak).
            s.SetTextAlign(TA_CENTER | TA_BOTTOM);
            int number = 0;
            for (const FittedPeak& row : content.fit->peaks) {
                ++number;
                if (row.status != PeakStatus::kFitted) {
                    continue;
                }
                // Above both the fit and the counts around the peak.
                double highest = EvaluateFittedModel(row, row.position);
                for (std::size_t i = 0; i < x.size(); ++i) {
                    if (std::abs(x[i] - row.position) <= row.fwhm && std::isfinite(y[i])) {
                        highest = std::max(highest, y[i]);
                    }
                }
                const double top = main.Y(highest);
                pens.Use(PS_SOLID, std::max(1, static_cast<int>(std::lround(2 * unit))), kOrange);
                Line(s, main.X(row.position), top - 8 * unit, main.X(row.position),
                     top - 28 * unit);
                const std::string label =
                    row.order > 0 ? FormatOrderLabel(row.order) : std::to_string(number);
                s.TextOut(Clamp16(main.X(row.position)), Clamp16(top - 30 * unit), label);
            }
        }

        // Where the orders of the two components fall, above the pattern.
        DrawOrderTicks(s, main, content.d1, pattern.wavelength1, kBlue, main.top, 10 * unit, pens);
        DrawOrderTicks(s, main, content.d2, pattern.wavelength1, kGreen, main.top + 10 * unit,
                       10 * unit, pens);
        if (content.d1 > 0.0) {
            s.SetTextAlign(TA_RIGHT | TA_BASELINE);
            const double legendY = main.top - 10 * unit;
            pens.Use(PS_SOLID, 2, kBlue);
            Line(s, main.right - 300 * unit, legendY - 5 * unit, main.right - 285 * unit,
                 legendY - 5 * unit);
            pens.Use(PS_SOLID, 2, kGreen);
            Line(s, main.right - 140 * unit, legendY - 5 * unit, main.right - 125 * unit,
                 legendY - 5 * unit);
            s.SetTextAlign(TA_LEFT | TA_BASELINE);
            s.TextOut(Clamp16(main.right - 280 * unit), Clamp16(legendY),
                      "D1 " + FormatDecimal(content.d1, 'g', 6) + " Å / l");
            s.TextOut(Clamp16(main.right - 120 * unit), Clamp16(legendY),
                      "D2 " + FormatDecimal(content.d2, 'g', 6) + " Å / m");
        }
    }
    s.SelectObject(oldFont);
    s.DeleteObject(font);
}

void RecordPatternPicture(Metafile& picture, int width, const PatternInput& pattern,
                          const PatternPictureContent& content) {
    DrawPatternPicture(picture, width, pattern, content);
    picture.SetFrame(width, static_cast<int>(std::lround(0.6 * width)));
}

}  // namespace lemvo
