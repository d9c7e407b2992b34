#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "drawing/diffractogram.h"
#include "drawing/metafile.h"
#include "model/order_tables.h"
#include "pattern/pattern.h"
#include "plot/pattern_picture.h"
#include "profile/basal_peaks.h"

class QPainter;

namespace lemvo {

// The diffractogram of the pattern window: counts against °2θ (a d-spacing scale
// along the top on request) in a linear, square-root or log scale; the fitted
// profile of each order with its background, and the residual below; a marker
// labelled 001 ... 008 at each fitted position; tick marks where the orders of
// the two components fall (D1/l and D2/m) in two colours with a legend. The
// picture is the one lemvo-cli peaks --plot draws, recorded on the drawing
// surface and played back; the zoom box and a dragged marker are drawn on top.
//
// The mouse: the wheel zooms the 2θ axis around the pointer, a drag with the left
// button draws a box to zoom into, a drag with the right or middle button (or
// the left with Shift) pans, a double click shows everything again. A left drag
// that starts on a marker's label moves the marker: markerMoved tells the new
// place on release. A right click that does not drag, the Menu key or
// Shift+F10 ask for the context menu (menuRequested), which the window
// holding the plot builds.
class PatternPlot : public QWidget {
    Q_OBJECT

  public:
    explicit PatternPlot(QWidget* parent = nullptr);

    void SetPattern(const Pattern* pattern);
    // The fitted rows of orders 1 ... 8; nullptr for none.
    void SetPeaks(const PerOrder<FittedPeak>* peaks, const PerOrder<bool>* used);
    // Every peak above the noise, without orders (nullptr: the orders again);
    // their markers are labelled #1, #2, ... and cannot be dragged.
    void SetAllPeaks(const std::vector<FittedPeak>* peaks);
    void SetComponents(double d1, double d2);
    // The Kα1 line the fits use where a wavelength was chosen over the
    // file's (0: the pattern's own); the order marks and d-spacings follow it.
    void SetWavelength(double alpha1);
    // Reference lines marked on the pattern (none: an empty list).
    void SetReferenceLines(std::vector<DiffractogramLine> lines);
    // Further patterns drawn over the analysed one (the other treatments of a
    // series), each with its colour and legend entry; `legend` names the
    // analysed pattern in the legend while there are any. Their counts count
    // for the vertical range too. The vectors must outlive their use.
    void SetOverlay(std::vector<DiffractogramSeries> series, std::string legend);
    void SetScale(IntensityScale scale);
    void SetDSpacingAxis(bool shown);
    void ResetView();

    IntensityScale Scale() const { return scale_; }
    // What is drawn, independent of the view.
    const Diffractogram& Scene() const { return scene_; }
    // The 2θ range in view.
    double ViewLow() const { return x0_; }
    double ViewHigh() const { return x1_; }
    // The widget x of a 2θ value and back, for the markers and the tests.
    double PixelOf(double twoTheta) const;
    double TwoThetaAt(double pixel) const;
    // The widget position of order l's marker label; nullopt when not drawn.
    std::optional<QPoint> MarkerPoint(int order) const;

    // The picture of the view over `width` x `height` device units, recorded,
    // with that frame; the widget plays it back and the picture export saves it.
    Metafile Picture(int width, int height) const;
    // Plays the picture over `width` x `height` into `painter`, as a repaint does.
    void Render(QPainter& painter, int width, int height) const;

  signals:
    void markerMoved(int order, double twoTheta);
    void viewChanged();
    // The context menu is asked for at `position` (widget coordinates).
    void menuRequested(const QPoint& position);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QRect MainRect() const;
    DiffractogramView View() const;
    void FitVertical();
    void ZoomAround(double twoTheta, double factor);
    void UpdateDescription();
    int MarkerAt(const QPoint& point) const;
    void CollectShown();
    void DrawDraggedMarker(QPainter& painter) const;

    const Pattern* pattern_ = nullptr;
    const PerOrder<FittedPeak>* peaks_ = nullptr;
    const PerOrder<bool>* used_ = nullptr;
    const std::vector<FittedPeak>* all_ = nullptr;
    std::vector<DiffractogramSeries> overlay_;
    std::string overlayLegend_;
    std::vector<DiffractogramLine> referenceLines_;
    // The fitted peaks drawn: an order's (order 1 ... 8) or one of all (order 0).
    struct Shown {
        const FittedPeak* peak = nullptr;
        int order = 0;
        std::string label;
        bool used = true;
    };
    std::vector<Shown> shown_;
    // What the picture shows, built again when the pattern, the fits or D1 and
    // D2 change; the recording of the last view drawn, kept for the repaints.
    Diffractogram scene_;
    int sceneVersion_ = 0;
    mutable Metafile recording_;
    mutable DiffractogramView recordedView_;
    mutable int recordedVersion_ = -1;
    mutable int recordedWidth_ = 0;
    mutable int recordedHeight_ = 0;
    void BuildScene();
    double wavelength_ = 0;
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
};

}  // namespace lemvo
