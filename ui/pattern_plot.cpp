#include "ui/pattern_plot.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <string>

#include "model/number_text.h"

namespace lemvo {

namespace {

constexpr int kLeftMargin = 64;
constexpr int kRightMargin = 16;
constexpr int kTopMargin = 40;
constexpr int kBottomMargin = 36;
constexpr int kMarkerReach = 5;  // pixels either side of a marker that pick it up

const QColor kDataColour(40, 40, 40);
const QColor kFitColour(200, 30, 30);
const QColor kBackgroundColour(120, 120, 120);
const QColor kMarkerColour(200, 30, 30);
const QColor kMainColour(30, 90, 200);    // D1/l
const QColor kSecondColour(20, 150, 60);  // D2/m

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// A "nice" tick step near span / count: 1, 2 or 5 times a power of ten.
double TickStep(double span, int count) {
    const double raw = span / std::max(count, 1);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= raw) {
            return factor * power;
        }
    }
    return 10.0 * power;
}

QString TickText(double value, double step) {
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    return Text(FormatDecimal(value, 'f', decimals));
}

}  // namespace

PatternPlot::PatternPlot(QWidget* parent) : QWidget(parent) {
    setMinimumSize(320, 220);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setAccessibleName(QStringLiteral("Diffractogram"));
    UpdateDescription();
}

void PatternPlot::SetPattern(const Pattern* pattern) {
    pattern_ = pattern;
    ComputeResiduals();
    ResetView();
}

void PatternPlot::ComputeResiduals() {
    residualX_.clear();
    residualY_.clear();
    residualLargest_ = 1;
    if (pattern_ == nullptr) {
        return;
    }
    std::vector<std::pair<double, double>> points;
    for (const Shown& shown : shown_) {
        const FittedPeak& peak = *shown.peak;
        const auto& x = pattern_->x;
        for (std::size_t i = peak.group.first; i <= peak.group.last && i < x.size(); ++i) {
            const double model = EvaluateFittedModel(peak, x[i]);
            if (std::isfinite(model)) {
                points.emplace_back(x[i], pattern_->y[i] - model);
            }
        }
    }
    std::sort(points.begin(), points.end());
    for (const auto& [x, r] : points) {
        residualX_.push_back(x);
        residualY_.push_back(r);
        residualLargest_ = std::max(residualLargest_, std::abs(r));
    }
}

void PatternPlot::SetPeaks(const std::array<FittedPeak, kOrderCount>* peaks,
                           const std::array<bool, kOrderCount>* used) {
    peaks_ = peaks;
    used_ = used;
    CollectShown();
    ComputeResiduals();
    UpdateDescription();
    update();
}

void PatternPlot::SetAllPeaks(const std::vector<FittedPeak>* peaks) {
    all_ = peaks;
    CollectShown();
    ComputeResiduals();
    UpdateDescription();
    update();
}

void PatternPlot::CollectShown() {
    shown_.clear();
    if (all_ != nullptr) {
        for (std::size_t i = 0; i < all_->size(); ++i) {
            if ((*all_)[i].status == PeakStatus::kFitted) {
                shown_.push_back({&(*all_)[i], 0, QStringLiteral("#%1").arg(i + 1), true});
            }
        }
        return;
    }
    if (peaks_ == nullptr) {
        return;
    }
    for (int l = 1; l <= kOrderCount; ++l) {
        const std::size_t i = static_cast<std::size_t>(l - 1);
        if ((*peaks_)[i].status == PeakStatus::kFitted) {
            shown_.push_back({&(*peaks_)[i], l, QString::fromStdString(FormatOrderLabel(l)),
                              used_ == nullptr || (*used_)[i]});
        }
    }
}

void PatternPlot::SetComponents(double d1, double d2) {
    d1_ = d1;
    d2_ = d2;
    update();
}

void PatternPlot::SetScale(IntensityScale scale) {
    scale_ = scale;
    userY_ = false;
    FitVertical();
    update();
}

void PatternPlot::SetDSpacingAxis(bool shown) {
    dAxis_ = shown;
    update();
}

void PatternPlot::ResetView() {
    if (pattern_ != nullptr && !pattern_->x.empty()) {
        x0_ = pattern_->x.front();
        x1_ = pattern_->x.back();
    } else {
        x0_ = 0;
        x1_ = 1;
    }
    userY_ = false;
    FitVertical();
    UpdateDescription();
    update();
    emit viewChanged();
}

double PatternPlot::Transform(double counts) const {
    switch (scale_) {
        case IntensityScale::kSquareRoot:
            return std::sqrt(std::max(counts, 0.0));
        case IntensityScale::kLog:
            return std::log10(std::max(counts, 1.0));
        case IntensityScale::kLinear:
            break;
    }
    return counts;
}

// The vertical range follows the counts in view unless a box chose it.
void PatternPlot::FitVertical() {
    if (userY_ || pattern_ == nullptr || pattern_->x.empty()) {
        return;
    }
    const auto& x = pattern_->x;
    auto begin = std::lower_bound(x.begin(), x.end(), x0_);
    auto end = std::upper_bound(begin, x.end(), x1_);
    double low = INFINITY, high = -INFINITY;
    for (auto it = begin; it != end; ++it) {
        const double v = Transform(pattern_->y[static_cast<std::size_t>(it - x.begin())]);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    if (!(high >= low)) {
        low = 0;
        high = 1;
    }
    const double pad = std::max((high - low) * 0.05, 1e-9);
    y0_ = scale_ == IntensityScale::kLinear ? std::min(0.0, low) : low - pad;
    y1_ = high + pad;
}

PatternPlot::Frame PatternPlot::Layout(int width, int height) const {
    const int plotHeight = std::max(height - kTopMargin - kBottomMargin, 40);
    const int residual = std::max(plotHeight / 5, 20);
    Frame frame;
    frame.main = QRect(kLeftMargin, kTopMargin, std::max(width - kLeftMargin - kRightMargin, 40),
                       plotHeight - residual - 6);
    frame.residual = QRect(kLeftMargin, frame.main.bottom() + 6, frame.main.width(), residual);
    return frame;
}

double PatternPlot::PixelOf(double twoTheta) const {
    const QRect main = Layout(width(), height()).main;
    return main.left() + (twoTheta - x0_) / (x1_ - x0_) * main.width();
}

double PatternPlot::TwoThetaAt(double pixel) const {
    const QRect main = Layout(width(), height()).main;
    return x0_ + (pixel - main.left()) / main.width() * (x1_ - x0_);
}

std::optional<QPoint> PatternPlot::MarkerPoint(int order) const {
    const auto shown = std::find_if(shown_.begin(), shown_.end(),
                                    [order](const Shown& s) { return s.order == order; });
    if (order < 1 || shown == shown_.end()) {
        return std::nullopt;
    }
    const FittedPeak& peak = *shown->peak;
    if (peak.position < x0_ || peak.position > x1_) {
        return std::nullopt;
    }
    const QRect main = Layout(width(), height()).main;
    return QPoint(static_cast<int>(std::lround(PixelOf(peak.position))), main.top() + 20);
}

int PatternPlot::MarkerAt(const QPoint& point) const {
    const QRect main = Layout(width(), height()).main;
    if (!main.adjusted(0, -kTopMargin, 0, 0).contains(point)) {
        return 0;
    }
    int best = 0;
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
                         .arg(shown.label)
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
    Render(painter, width(), height());
    if (drag_ == Drag::kBox) {
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.setBrush(QColor(30, 90, 200, 40));
        painter.drawRect(QRect(pressed_, current_).normalized());
    }
}

void PatternPlot::Render(QPainter& painter, int width, int height) const {
    painter.save();
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    const Frame frame = Layout(width, height);
    const QRect& main = frame.main;
    const double xScale = main.width() / (x1_ - x0_);
    const double yScale = main.height() / (y1_ - y0_);
    auto px = [&](double x) { return main.left() + (x - x0_) * xScale; };
    auto py = [&](double counts) { return main.bottom() - (Transform(counts) - y0_) * yScale; };

    // Axes and ticks.
    painter.setPen(Qt::black);
    painter.drawRect(main);
    painter.drawRect(frame.residual);
    const QFontMetrics metrics = painter.fontMetrics();
    const double xStep = TickStep(x1_ - x0_, std::max(2, main.width() / 80));
    for (double t = std::ceil(x0_ / xStep) * xStep; t <= x1_ + 1e-9; t += xStep) {
        const int x = static_cast<int>(std::lround(px(t)));
        painter.drawLine(x, frame.residual.bottom(), x, frame.residual.bottom() + 4);
        const QString label = TickText(t, xStep);
        painter.drawText(x - metrics.horizontalAdvance(label) / 2,
                         frame.residual.bottom() + 6 + metrics.ascent(), label);
        if (dAxis_ && pattern_ != nullptr) {
            const double s = std::sin(t * M_PI / 360.0);
            if (s > 0) {
                const QString d = Text(FormatDecimal(pattern_->radiation.alpha1 / (2 * s), 'f', 2));
                painter.drawLine(x, main.top(), x, main.top() - 4);
                painter.drawText(x - metrics.horizontalAdvance(d) / 2, main.top() - 6, d);
            }
        }
    }
    painter.drawText(main.right() - metrics.horizontalAdvance(QStringLiteral("°2θ")), height - 4,
                     QStringLiteral("°2θ"));
    if (dAxis_) {
        painter.drawText(4, main.top() - 6, QStringLiteral("d (Å)"));
    }
    const double yStep = TickStep(y1_ - y0_, std::max(2, main.height() / 50));
    for (double t = std::ceil(y0_ / yStep) * yStep; t <= y1_ + 1e-9; t += yStep) {
        const int y = static_cast<int>(std::lround(main.bottom() - (t - y0_) * yScale));
        painter.drawLine(main.left() - 4, y, main.left(), y);
        QString label = TickText(t, yStep);
        if (scale_ == IntensityScale::kLog) {
            label = QStringLiteral("1e") + label;
        }
        painter.drawText(main.left() - 6 - metrics.horizontalAdvance(label),
                         y + metrics.ascent() / 2, label);
    }
    const QString yTitle = scale_ == IntensityScale::kLinear       ? QStringLiteral("counts")
                           : scale_ == IntensityScale::kSquareRoot ? QStringLiteral("√counts")
                                                                   : QStringLiteral("log counts");
    painter.drawText(4, 14, yTitle);

    painter.setClipRect(main);
    // Tick marks of the components' orders, in two colours.
    if (pattern_ != nullptr && d1_ > 0 && d2_ > 0) {
        const double lambda = pattern_->radiation.alpha1;
        auto tick = [&](double d, const QColor& colour, int row) {
            const double s = lambda / (2 * d);
            if (!(s > 0 && s <= 1)) {
                return;
            }
            const double x = px(360.0 / M_PI * std::asin(s));
            painter.setPen(QPen(colour, 2));
            painter.drawLine(QPointF(x, main.bottom() - 2 - 10 * row),
                             QPointF(x, main.bottom() - 10 - 10 * row));
        };
        const int mMax = static_cast<int>(std::lround(kOrderCount * d2_ / d1_)) + 1;
        for (int l = 1; l <= kOrderCount; ++l) {
            tick(d1_ / l, kMainColour, 1);
        }
        for (int m = 1; m <= mMax; ++m) {
            tick(d2_ / m, kSecondColour, 0);
        }
    }

    // The counts: every point while there are few in view, else the envelope of
    // each pixel column.
    if (pattern_ != nullptr && !pattern_->x.empty()) {
        painter.setPen(QPen(kDataColour, 1));
        const auto& x = pattern_->x;
        const auto& y = pattern_->y;
        const auto begin = std::lower_bound(x.begin(), x.end(), x0_);
        const auto end = std::upper_bound(begin, x.end(), x1_);
        const std::size_t first =
            begin == x.begin() ? 0 : static_cast<std::size_t>(begin - x.begin()) - 1;
        const std::size_t last = std::min(x.size(), static_cast<std::size_t>(end - x.begin()) + 1);
        const int columns = main.width();
        if (last - first <= static_cast<std::size_t>(3 * columns)) {
            QPolygonF line;
            line.reserve(static_cast<int>(last - first));
            for (std::size_t i = first; i < last; ++i) {
                line << QPointF(px(x[i]), py(y[i]));
            }
            painter.drawPolyline(line);
        } else {
            ComputeColumnEnvelope(x, y, x0_, x1_, columns, spans_);
            QVector<QLineF> strokes;
            strokes.reserve(2 * columns);
            bool havePrevious = false;
            QPointF previous;
            for (int c = 0; c < columns; ++c) {
                const ColumnSpan& span = spans_[static_cast<std::size_t>(c)];
                if (span.count == 0) {
                    continue;
                }
                const double cx = main.left() + c + 0.5;
                if (havePrevious) {
                    strokes << QLineF(previous, QPointF(cx, py(span.first)));
                }
                strokes << QLineF(QPointF(cx, py(span.low)), QPointF(cx, py(span.high)));
                previous = QPointF(cx, py(span.last));
                havePrevious = true;
            }
            painter.drawLines(strokes);
        }
    }

    // The fits: background and profile over each fit window, and the markers.
    if (pattern_ != nullptr) {
        for (const Shown& shown : shown_) {
            const FittedPeak& peak = *shown.peak;
            const double low = std::max(peak.group.low, x0_);
            const double high = std::min(peak.group.high, x1_);
            if (!(high > low)) {
                continue;
            }
            const int steps = std::max(2, static_cast<int>((high - low) * xScale / 2));
            QPolygonF model, background;
            for (int i = 0; i <= steps; ++i) {
                const double t = low + (high - low) * i / steps;
                model << QPointF(px(t), py(EvaluateFittedModel(peak, t)));
                background << QPointF(px(t), py(EvaluateBackground(peak.group, t)));
            }
            painter.setPen(QPen(kBackgroundColour, 1, Qt::DashLine));
            painter.drawPolyline(background);
            painter.setPen(
                QPen(kFitColour, shown.used ? 2 : 1, shown.used ? Qt::SolidLine : Qt::DotLine));
            painter.drawPolyline(model);
        }
        for (const Shown& shown : shown_) {
            double where = shown.peak->position;
            if (drag_ == Drag::kMarker && shown.order != 0 && dragOrder_ == shown.order) {
                where = TwoThetaAt(current_.x());
            }
            const double x = px(where);
            painter.setPen(QPen(kMarkerColour, 1, Qt::DashLine));
            painter.drawLine(QPointF(x, main.top() + 24), QPointF(x, main.bottom()));
            painter.setPen(kMarkerColour);
            painter.drawText(
                QPointF(x - metrics.horizontalAdvance(shown.label) / 2.0, main.top() + 20),
                shown.label);
        }
    }
    painter.setClipping(false);

    // The residual: counts minus the fitted model where a fit covers them, as a
    // stroke from the zero line per point, or per pixel column when they crowd.
    if (!shown_.empty() && pattern_ != nullptr) {
        const QRect& r = frame.residual;
        const double mid = r.center().y();
        const double rScale = (r.height() / 2.0 - 1) / residualLargest_;
        painter.setPen(QPen(kBackgroundColour, 1));
        painter.drawLine(QPointF(r.left(), mid), QPointF(r.right(), mid));
        painter.setClipRect(r);
        painter.setPen(QPen(kFitColour, 1));
        QVector<QLineF> strokes;
        const auto begin = std::lower_bound(residualX_.begin(), residualX_.end(), x0_);
        const auto end = std::upper_bound(begin, residualX_.end(), x1_);
        if (end - begin <= 3 * r.width()) {
            for (auto it = begin; it != end; ++it) {
                const double value = residualY_[static_cast<std::size_t>(it - residualX_.begin())];
                const double x = px(*it);
                strokes << QLineF(QPointF(x, mid), QPointF(x, mid - value * rScale));
            }
        } else {
            ComputeColumnEnvelope(residualX_, residualY_, x0_, x1_, r.width(), spans_);
            for (int c = 0; c < r.width(); ++c) {
                const ColumnSpan& span = spans_[static_cast<std::size_t>(c)];
                if (span.count > 0) {
                    const double x = r.left() + c + 0.5;
                    strokes << QLineF(QPointF(x, mid - std::max(span.high, 0.0) * rScale),
                                      QPointF(x, mid - std::min(span.low, 0.0) * rScale));
                }
            }
        }
        painter.drawLines(strokes);
        painter.setClipping(false);
        painter.setPen(Qt::black);
        painter.drawText(4, r.center().y() + metrics.ascent() / 2, QStringLiteral("residual"));
    }

    // Legend of the tick marks.
    if (d1_ > 0 && d2_ > 0) {
        int x = main.left() + 24;
        const int y = 14;
        for (const auto& [colour, text] :
             {std::pair<QColor, QString>{
                  kMainColour, QStringLiteral("D1/l (%1 Å)").arg(Text(FormatDecimal(d1_, 'f', 3)))},
              std::pair<QColor, QString>{
                  kSecondColour,
                  QStringLiteral("D2/m (%1 Å)").arg(Text(FormatDecimal(d2_, 'f', 3)))}}) {
            painter.setPen(QPen(colour, 2));
            painter.drawLine(x, y - 8, x, y + 2);
            painter.setPen(Qt::black);
            painter.drawText(x + 6, y, text);
            x += 16 + metrics.horizontalAdvance(text);
        }
    }
    painter.restore();
}

void PatternPlot::ZoomAround(double twoTheta, double factor) {
    if (pattern_ == nullptr || pattern_->x.empty()) {
        return;
    }
    const double full = pattern_->x.back() - pattern_->x.front();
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
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0) {
        ZoomAround(TwoThetaAt(event->position().x()), std::pow(0.8, steps));
    }
    event->accept();
}

void PatternPlot::mousePressEvent(QMouseEvent* event) {
    pressed_ = current_ = event->pos();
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
        const QRect main = Layout(width(), height()).main;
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
    drag_ = Drag::kNone;
    if (was == Drag::kMarker) {
        if ((current_ - pressed_).manhattanLength() > 2) {
            emit markerMoved(dragOrder_, TwoThetaAt(current_.x()));
        }
    } else if (was == Drag::kBox) {
        const QRect box = QRect(pressed_, current_).normalized();
        if (box.width() > 4 && box.height() > 4) {
            const QRect main = Layout(width(), height()).main;
            const double low = TwoThetaAt(box.left());
            const double high = TwoThetaAt(box.right());
            const double top = y0_ + (main.bottom() - box.top()) * (y1_ - y0_) / main.height();
            const double bottom =
                y0_ + (main.bottom() - box.bottom()) * (y1_ - y0_) / main.height();
            x0_ = low;
            x1_ = high;
            y0_ = bottom;
            y1_ = top;
            userY_ = true;
            emit viewChanged();
        }
    } else if (was == Drag::kPan) {
        UpdateDescription();
    }
    UpdateDescription();
    update();
}

void PatternPlot::mouseDoubleClickEvent(QMouseEvent* event) {
    ResetView();
    event->accept();
}

void PatternPlot::keyPressEvent(QKeyEvent* event) {
    const double centre = (x0_ + x1_) / 2;
    const double span = x1_ - x0_;
    switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            ZoomAround(centre, 0.8);
            break;
        case Qt::Key_Minus:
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
            QWidget::keyPressEvent(event);
            return;
    }
    UpdateDescription();
}

}  // namespace lemvo
