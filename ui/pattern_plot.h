#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

#include "model/order_tables.h"
#include "pattern/column_envelope.h"
#include "pattern/pattern.h"
#include "profile/basal_peaks.h"

class QPainter;

namespace lemvo {

// How the counts are scaled on the vertical axis.
enum class IntensityScale { kLinear, kSquareRoot, kLog };

// The diffractogram of the pattern window: counts against °2θ (a d-spacing scale
// along the top on request) in a linear, square-root or log scale; the fitted
// profile of each order with its background, and the residual below; a marker
// labelled 001 ... 008 at each fitted position; tick marks where the orders of
// the two components fall (D1/l and D2/m) in two colours with a legend.
//
// The mouse: the wheel zooms the 2θ axis around the pointer, a drag with the left
// button draws a box to zoom into, a drag with the right or middle button (or
// the left with Shift) pans, a double click shows everything again. A left drag
// that starts on a marker's label moves the marker: markerMoved tells the new
// place on release.
class PatternPlot : public QWidget {
    Q_OBJECT

  public:
    explicit PatternPlot(QWidget* parent = nullptr);

    void SetPattern(const Pattern* pattern);
    // The fitted rows of orders 1 ... 8 (index 0 is order 1); nullptr for none.
    void SetPeaks(const std::array<FittedPeak, kOrderCount>* peaks,
                  const std::array<bool, kOrderCount>* used);
    // Every peak above the noise, without orders (nullptr: the orders again);
    // their markers are labelled #1, #2, ... and cannot be dragged.
    void SetAllPeaks(const std::vector<FittedPeak>* peaks);
    void SetComponents(double d1, double d2);
    void SetScale(IntensityScale scale);
    void SetDSpacingAxis(bool shown);
    void ResetView();

    IntensityScale Scale() const { return scale_; }
    // The 2θ range in view.
    double ViewLow() const { return x0_; }
    double ViewHigh() const { return x1_; }
    // The widget x of a 2θ value and back, for the markers and the tests.
    double PixelOf(double twoTheta) const;
    double TwoThetaAt(double pixel) const;
    // The widget position of order l's marker label; nullopt when not drawn.
    std::optional<QPoint> MarkerPoint(int order) const;

    // Draws the whole picture into `painter` over `width` x `height`, as the
    // widget does and the picture export uses.
    void Render(QPainter& painter, int width, int height) const;

  signals:
    void markerMoved(int order, double twoTheta);
    void viewChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    struct Frame {
        QRect main;      // the diffractogram
        QRect residual;  // the residual strip below it
    };
    Frame Layout(int width, int height) const;
    double Transform(double counts) const;
    void FitVertical();
    void ZoomAround(double twoTheta, double factor);
    void UpdateDescription();
    int MarkerAt(const QPoint& point) const;
    void ComputeResiduals();
    void CollectShown();

    const Pattern* pattern_ = nullptr;
    const std::array<FittedPeak, kOrderCount>* peaks_ = nullptr;
    const std::array<bool, kOrderCount>* used_ = nullptr;
    const std::vector<FittedPeak>* all_ = nullptr;
    // The fitted peaks drawn: an order's (order 1 ... 8) or one of all (order 0).
    struct Shown {
        const FittedPeak* peak = nullptr;
        int order = 0;
        QString label;
        bool used = true;
    };
    std::vector<Shown> shown_;
    double d1_ = 0;
    double d2_ = 0;
    IntensityScale scale_ = IntensityScale::kLinear;
    bool dAxis_ = false;
    double x0_ = 0, x1_ = 1;  // 2θ in view
    double y0_ = 0, y1_ = 1;  // transformed counts in view
    bool userY_ = false;      // a box zoom chose the vertical range

    enum class Drag { kNone, kBox, kPan, kMarker };
    Drag drag_ = Drag::kNone;
    QPoint pressed_;
    QPoint current_;
    int dragOrder_ = 0;
    double panX0_ = 0, panX1_ = 0;
    mutable std::vector<ColumnSpan> spans_;
    // Counts minus the fitted model at every point a fit covers, ascending in
    // 2θ; computed when the fits change, not at every repaint.
    std::vector<double> residualX_;
    std::vector<double> residualY_;
    double residualLargest_ = 1;
};

}  // namespace lemvo
