/*
 * Draws a diffractogram and lets the user zoom, pan and drag order markers on it. The setters
 * store their input, collect the fitted peaks to show and rebuild a scene; painting records that
 * scene for the current view and replays the recording until the scene, size or view changes.
 * Mouse and keys change only the view range, and a dragged marker is merely reported by a signal,
 * so its new place shows once the owner sets new peaks. The pattern and peaks are held by pointer
 * and must outlive their use here.
 */
#include "ui/pattern_plot.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <string>

#include "model/number_text.h"
#include "platform/painter_surface.h"

namespace lemvo {

namespace {

constexpr int kMarkerReach = 5;  // pixels either side of a marker that pick it up

const QColor kMarkerColour(200, 30, 30);

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

PatternPlot::PatternPlot(QWidget* parent) : QWidget(parent) {
    // Strong focus is what lets the zoom and arrow keys arrive. With tracking off, move events
    // come only while a button is held, so idle pointer movement causes no repaint.
    setMinimumSize(320, 220);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setAccessibleName(QStringLiteral("Diffractogram"));
    UpdateDescription();
}

// The order matters: BuildScene reads the list that CollectShown fills. The peak pointers set
// earlier are read again here, so they must be valid or null by now.
void PatternPlot::SetPattern(const Pattern* pattern) {
    pattern_ = pattern;
    CollectShown();  // the fits of the pattern before may be gone
    BuildScene();
    ResetView();
}

// The picture's content follows the pattern, the fits shown and D1 and D2.
void PatternPlot::BuildScene() {
    // Counted up even when the scene becomes empty, since Render compares this number to decide
    // whether its recording is stale. A change to scene_ without it would not reach the screen.
    ++sceneVersion_;
    if (pattern_ == nullptr) {
        scene_ = Diffractogram();
        return;
    }
    std::vector<PatternPicturePeak> peaks;
    for (const Shown& shown : shown_) {
        peaks.push_back({shown.peak, shown.label, shown.used});
    }
    // A wavelength of 0 or less means that none was chosen, and the pattern's own is taken.
    const double alpha1 = wavelength_ > 0 ? wavelength_ : pattern_->radiation.alpha1;
    scene_ = PatternDiffractogram(pattern_->x, pattern_->y, alpha1,
                                  QFileInfo(Text(pattern_->file)).fileName().toStdString(), d1_,
                                  d2_, peaks);
    // The overlay legend goes to the first series before the overlays are appended, so it names
    // the pattern's curve and not an overlay.
    if (!overlay_.empty() && !scene_.series.empty()) {
        scene_.series.front().legend = overlayLegend_;
        scene_.series.insert(scene_.series.end(), overlay_.begin(), overlay_.end());
    }
    scene_.lines = referenceLines_;
}

void PatternPlot::SetReferenceLines(std::vector<DiffractogramLine> lines) {
    referenceLines_ = std::move(lines);
    BuildScene();
    update();
}

void PatternPlot::SetOverlay(std::vector<DiffractogramSeries> series, std::string legend) {
    overlay_ = std::move(series);
    overlayLegend_ = std::move(legend);
    // The vertical range is fitted again because an overlay may reach beyond the counts of the
    // pattern.
    BuildScene();
    FitVertical();
    update();
}

void PatternPlot::SetPeaks(const PerOrder<FittedPeak>* peaks, const PerOrder<bool>* used) {
    peaks_ = peaks;
    used_ = used;
    CollectShown();
    BuildScene();
    UpdateDescription();
    update();
}

void PatternPlot::SetAllPeaks(const std::vector<FittedPeak>* peaks) {
    all_ = peaks;
    CollectShown();
    BuildScene();
    UpdateDescription();
    update();
}

// The list points into the caller's peaks, so a caller that changes or moves them has to set them
// again before the next paint or mouse press.
void PatternPlot::CollectShown() {
    shown_.clear();
    // The list of all peaks takes precedence over the orders. Its entries carry order 0, so none
    // can be dragged, and labels keep the list position: with the second of three peaks not
    // fitted, "#1" and "#3" are shown.
    if (all_ != nullptr) {
        for (std::size_t i = 0; i < all_->size(); ++i) {
            if ((*all_)[i].status == PeakStatus::kFitted) {
                shown_.push_back({&(*all_)[i], 0, "#" + std::to_string(i + 1), true});
            }
        }
        return;
    }
    if (peaks_ == nullptr) {
        return;
    }
    for (const Order l : kOrders) {
        if ((*peaks_)[l].status == PeakStatus::kFitted) {
            // Without a table of used orders, each fitted order counts as used.
            shown_.push_back({&(*peaks_)[l], l.Number(), FormatOrderLabel(l.Number()),
                              used_ == nullptr || (*used_)[l]});
        }
    }
}

void PatternPlot::SetComponents(double d1, double d2) {
    d1_ = d1;
    d2_ = d2;
    BuildScene();
    update();
}

void PatternPlot::SetWavelength(double alpha1) {
    if (alpha1 == wavelength_) {
        return;
    }
    wavelength_ = alpha1;
    BuildScene();
    update();
}

void PatternPlot::SetScale(IntensityScale scale) {
    scale_ = scale;
    // A vertical range chosen by a box is given up here, otherwise FitVertical would return at
    // once and leave the old range under the new scale.
    userY_ = false;
    FitVertical();
    update();
}

void PatternPlot::SetDSpacingAxis(bool shown) {
    // No rebuild is needed: the axis choice is part of View(), and Render records anew when the
    // view differs.
    dAxis_ = shown;
    update();
}

void PatternPlot::ResetView() {
    if (pattern_ != nullptr && !pattern_->x.empty()) {
        x0_ = pattern_->x.front();
        x1_ = pattern_->x.back();
    } else {
        // The range 0 to 1 keeps the span nonzero, as PixelOf divides by it.
        x0_ = 0;
        x1_ = 1;
    }
    userY_ = false;
    FitVertical();
    UpdateDescription();
    update();
    emit viewChanged();
}

DiffractogramView PatternPlot::View() const {
    DiffractogramView view;
    view.x0 = x0_;
    view.x1 = x1_;
    view.y0 = y0_;
    view.y1 = y1_;
    view.scale = scale_;
    view.dAxis = dAxis_;
    return view;
}

// The vertical range follows the counts in view unless a box chose it.
void PatternPlot::FitVertical() {
    if (userY_ || pattern_ == nullptr || pattern_->x.empty()) {
        return;
    }
    DiffractogramView view = View();
    FitViewToCounts(view, pattern_->x, pattern_->y);
    y0_ = view.y0;
    y1_ = view.y1;
    // Overlays can only widen the range: counts fitted to 0 to 100 and an overlay fitted to 0 to
    // 140 give 0 to 140.
    for (const DiffractogramSeries& series : overlay_) {
        DiffractogramView over = View();
        FitViewToCounts(over, *series.twoTheta, *series.counts);
        y0_ = std::min(y0_, over.y0);
        y1_ = std::max(y1_, over.y1);
    }
}

QRect PatternPlot::MainRect() const {
    const DiffractogramBox main = DiffractogramLayout(width(), height()).main;
    return QRect(main.left, main.top, main.width, main.height);
}

// Linear over the main box: with 10 to 30 degrees in view, a left edge at 50 and a width of 400,
// 15 degrees falls on pixel 50 + 5 / 20 * 400 = 150. TwoThetaAt is the inverse and must change
// along with it.
double PatternPlot::PixelOf(double twoTheta) const {
    const QRect main = MainRect();
    return main.left() + (twoTheta - x0_) / (x1_ - x0_) * main.width();
}

double PatternPlot::TwoThetaAt(double pixel) const {
    const QRect main = MainRect();
    return x0_ + (pixel - main.left()) / main.width() * (x1_ - x0_);
}

std::optional<QPoint> PatternPlot::MarkerPoint(int order) const {
    const auto shown = std::find_if(shown_.begin(), shown_.end(),
                                    [order](const Shown& s) { return s.order == order; });
    // Order 0 belongs to the numbered peaks and is refused even though the search may find one.
    if (order < 1 || shown == shown_.end()) {
        return std::nullopt;
    }
    const FittedPeak& peak = *shown->peak;
    if (peak.position < x0_ || peak.position > x1_) {
        return std::nullopt;
    }
    const QRect main = MainRect();
    return QPoint(static_cast<int>(std::lround(PixelOf(peak.position))),
                  main.top() + kMarkerLabelDrop);
}

int PatternPlot::MarkerAt(const QPoint& point) const {
    const QRect main = MainRect();
    // The rectangle is extended up to the widget's top edge, so a press above the main box can
    // still pick up a label.
    if (!main.adjusted(0, -main.top(), 0, 0).contains(point)) {
        return 0;
    }
    int best = 0;
    // With whole pixels and a strict comparison, a distance of 5 is accepted and 6 is not. Of two
    // markers equally near, the lower order wins.
    double bestDistance = kMarkerReach + 0.5;
    for (int l = 1; l <= kOrderCount; ++l) {
        if (const std::optional<QPoint> marker = MarkerPoint(l)) {
            // A marker is taken by its label, so that boxes may start anywhere below.
            const double distance = std::abs(marker->x() - point.x());
            if (distance < bestDistance && std::abs(marker->y() - point.y()) <= 14) {
                best = l;
                bestDistance = distance;
            }
        }
    }
    return best;
}

// Gives assistive tools the range and peaks in words, so it is called after changes to the fits or
// view. During a pan the text waits for the button's release.
void PatternPlot::UpdateDescription() {
    QString text;
    if (pattern_ == nullptr || pattern_->x.empty()) {
        text = QStringLiteral("No pattern");
    } else {
        text = QStringLiteral("%1: %2 points from %3 to %4 degrees 2-theta, in view %5 to %6")
                   .arg(QFileInfo(QString::fromStdString(pattern_->file)).fileName())
                   .arg(pattern_->x.size())
                   .arg(Text(FormatDecimal(pattern_->x.front(), 'g', 6)))
                   .arg(Text(FormatDecimal(pattern_->x.back(), 'g', 6)))
                   .arg(Text(FormatDecimal(x0_, 'f', 2)))
                   .arg(Text(FormatDecimal(x1_, 'f', 2)));
        QStringList found;
        for (const Shown& shown : shown_) {
            found << QStringLiteral("%1 at %2")
                         .arg(Text(shown.label))
                         .arg(Text(FormatDecimal(shown.peak->position, 'f', 3)));
        }
        text += found.isEmpty() ? (all_ != nullptr ? QStringLiteral("; no peaks found")
                                                   : QStringLiteral("; no orders found"))
                                : (all_ != nullptr ? QStringLiteral("; peaks found: ")
                                                   : QStringLiteral("; orders found: ")) +
                                      found.join(QStringLiteral(", "));
    }
    setAccessibleDescription(text);
}

void PatternPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The box and the dragged marker are painted over the replayed picture, so moving them does
    // not record the scene again.
    Render(painter, width(), height());
    if (drag_ == Drag::kBox) {
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.setBrush(QColor(30, 90, 200, 40));
        painter.drawRect(QRect(pressed_, current_).normalized());
    } else if (drag_ == Drag::kMarker) {
        DrawDraggedMarker(painter);
    }
}

// The marker being dragged, at the pointer, over the picture.
void PatternPlot::DrawDraggedMarker(QPainter& painter) const {
    const auto shown = std::find_if(shown_.begin(), shown_.end(),
                                    [this](const Shown& s) { return s.order == dragOrder_; });
    // The fits may have been replaced since the press; if the order is no longer shown, nothing is
    // drawn.
    if (shown == shown_.end()) {
        return;
    }
    const QRect main = MainRect();
    const int x = std::clamp(current_.x(), main.left(), main.right());
    painter.setPen(QPen(kMarkerColour, 1, Qt::DashLine));
    painter.drawLine(x, main.top() + kMarkerLabelDrop + 4, x, main.bottom());
    painter.setPen(kMarkerColour);
    const QString label = Text(shown->label);
    painter.drawText(x - painter.fontMetrics().horizontalAdvance(label) / 2,
                     main.top() + kMarkerLabelDrop, label);
}

Metafile PatternPlot::Picture(int width, int height) const {
    Metafile picture;
    DrawDiffractogram(picture, width, height, scene_, View());
    picture.SetFrame(width, height);
    return picture;
}

void PatternPlot::Render(QPainter& painter, int width, int height) const {
    const DiffractogramView view = View();
    // Whatever the drawing depends on must either raise sceneVersion_ or be part of the view, or
    // an old picture stays on screen.
    if (recordedVersion_ != sceneVersion_ || recordedWidth_ != width || recordedHeight_ != height ||
        !(recordedView_ == view)) {
        recording_ = Picture(width, height);
        recordedVersion_ = sceneVersion_;
        recordedWidth_ = width;
        recordedHeight_ = height;
        recordedView_ = view;
    }
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    ReplayOnPainter(recording_, painter);
}

void PatternPlot::ZoomAround(double twoTheta, double factor) {
    if (pattern_ == nullptr || pattern_->x.empty()) {
        return;
    }
    const double full = pattern_->x.back() - pattern_->x.front();
    // The given angle keeps its place on screen: zooming 10 to 30 around 15 by 0.8 gives 11 to 27,
    // with 15 still a quarter of the way across.
    double low = twoTheta - (twoTheta - x0_) * factor;
    double high = twoTheta + (x1_ - twoTheta) * factor;
    // Keep at least a few points and at most the whole pattern in view.
    const double minimum = std::max(full / 1e5, 1e-6);
    if (high - low < minimum) {
        return;
    }
    if (high - low > full) {
        low = pattern_->x.front();
        high = pattern_->x.back();
    }
    x0_ = low;
    x1_ = high;
    FitVertical();
    UpdateDescription();
    update();
    emit viewChanged();
}

void PatternPlot::wheelEvent(QWheelEvent* event) {
    // One wheel notch is 120 units. Two notches forward narrow the view to 0.64 of its width, one
    // backward widens it by 1.25.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0) {
        ZoomAround(TwoThetaAt(event->position().x()), std::pow(0.8, steps));
    }
    event->accept();
}

void PatternPlot::mousePressEvent(QMouseEvent* event) {
    pressed_ = current_ = event->pos();
    // A plain left press drags a marker if one is within reach and otherwise draws a zoom box;
    // left with Shift falls through to panning.
    if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier)) {
        dragOrder_ = MarkerAt(event->pos());
        drag_ = dragOrder_ != 0 ? Drag::kMarker : Drag::kBox;
    } else if (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton ||
               event->button() == Qt::LeftButton) {
        drag_ = Drag::kPan;
        panX0_ = x0_;
        panX1_ = x1_;
    }
    event->accept();
}

void PatternPlot::mouseMoveEvent(QMouseEvent* event) {
    current_ = event->pos();
    if (drag_ == Drag::kPan && pattern_ != nullptr) {
        const QRect main = MainRect();
        // The shift is measured from the press and applied to the range saved then, so rounding
        // does not add up. Dragging 40 pixels right over a 400 pixel box showing 10 to 30 gives
        // -2, hence 8 to 28.
        const double shift = (pressed_.x() - current_.x()) * (panX1_ - panX0_) / main.width();
        x0_ = panX0_ + shift;
        x1_ = panX1_ + shift;
        FitVertical();
        emit viewChanged();
    }
    update();
}

void PatternPlot::mouseReleaseEvent(QMouseEvent* event) {
    current_ = event->pos();
    const Drag was = drag_;
    // Cleared before signals go out, so a repaint they cause no longer shows the drag.
    drag_ = Drag::kNone;
    if (was == Drag::kMarker) {
        // Movement of 2 pixels or less is taken as a click and moves no marker.
        if ((current_ - pressed_).manhattanLength() > 2) {
            emit markerMoved(dragOrder_, TwoThetaAt(current_.x()));
        }
    } else if (was == Drag::kBox) {
        const QRect box = QRect(pressed_, current_).normalized();
        if (box.width() > 4 && box.height() > 4) {
            const QRect main = MainRect();
            // All four limits are worked out before any is stored, because these formulas read the
            // old range. Pixels count downwards, so intensity is measured up from the bottom edge:
            // 50 pixels above it, in a box 200 high showing 0 to 1000, is 250.
            const double low = TwoThetaAt(box.left());
            const double high = TwoThetaAt(box.right());
            const double top = y0_ + (main.bottom() - box.top()) * (y1_ - y0_) / main.height();
            const double bottom =
                y0_ + (main.bottom() - box.bottom()) * (y1_ - y0_) / main.height();
            x0_ = low;
            x1_ = high;
            y0_ = bottom;
            y1_ = top;
            // Keeps FitVertical from overriding the chosen heights until the view is reset or the
            // scale changes.
            userY_ = true;
            emit viewChanged();
        }
    } else if (was == Drag::kPan) {
        UpdateDescription();
        if (event->button() == Qt::RightButton && (current_ - pressed_).manhattanLength() <= 2) {
            emit menuRequested(current_);  // a right click, not a pan
            return;
        }
    }
    UpdateDescription();
    update();
}

void PatternPlot::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends this in place of the second press, so no drag begins and the release that follows
    // changes no range.
    ResetView();
    event->accept();
}

void PatternPlot::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is dropped so that it does not spoil the exact modifier comparisons below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
        (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        event->accept();
        emit menuRequested(rect().center());
        return;
    }
    const double centre = (x0_ + x1_) / 2;
    const double span = x1_ - x0_;
    switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            ZoomAround(centre, 0.8);
            break;
        case Qt::Key_Minus:
            // The inverse of 0.8, so that zooming in and out again restores the span: 20 to 16 and
            // back to 20.
            ZoomAround(centre, 1.25);
            break;
        case Qt::Key_Left:
            x0_ -= span / 10;
            x1_ -= span / 10;
            FitVertical();
            update();
            emit viewChanged();
            break;
        case Qt::Key_Right:
            x0_ += span / 10;
            x1_ += span / 10;
            FitVertical();
            update();
            emit viewChanged();
            break;
        case Qt::Key_Home:
            ResetView();
            break;
        default:
            // Keys not used here go to the base class, which lets the parent widget handle them.
            QWidget::keyPressEvent(event);
            return;
    }
    UpdateDescription();
}

}  // namespace lemvo
