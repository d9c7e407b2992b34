/*
 * Scales two axes to a set of points and paints the points with their fitted line. SetDetails
 * keeps a copy of the details, derives the ranges and the spoken description from it and asks for
 * a repaint; paintEvent only reads that state. Drawn picks the rows for both, so a row without a
 * finite x and q neither stretches an axis nor is painted. FitAxisRange widens a single value to a
 * span, since the mapping to pixels divides by the width of the range.
 */
#include "ui/fit_view.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

#include "model/number_text.h"
#include "platform/system_text.h"

namespace lemvo {

namespace {

// Margins in pixels. The left one holds the tick labels and the turned Q caption, the bottom one
// the tick labels with the caption below them.
constexpr int kLeftMargin = 70;
constexpr int kRightMargin = 16;
constexpr int kTopMargin = 12;
constexpr int kBottomMargin = 48;

// Ticks at 1, 2 or 5 times a power of ten, about five over the range.
std::vector<double> Ticks(double low, double high) {
    std::vector<double> ticks;
    const double span = high - low;
    // Written as a negation so that NaN ends here too.
    if (!(span > 0.0) || !std::isfinite(span)) {
        return ticks;
    }
    const double raw = span / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    // For 0 to 0.04, raw is 0.008 and power 0.001. The steps 0.001, 0.002 and 0.005 are too small,
    // so 0.01 is taken and gives the ticks 0, 0.01, 0.02, 0.03 and 0.04. The factor 10 serves a
    // raw step above 5 times the power.
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * power;
        if (step >= raw) {
            break;
        }
    }
    // Starts at the first multiple of the step inside the range. The sum gathers rounding errors:
    // the slack keeps a last tick that lands just past high, and a tick next to zero is set to 0
    // so that its label is not a tiny number.
    for (double t = std::ceil(low / step) * step; t <= high + step * 1e-9; t += step) {
        ticks.push_back(std::abs(t) < step * 1e-9 ? 0.0 : t);
    }
    return ticks;
}

bool Drawn(const OrderRow& row) {
    return std::isfinite(row.x) && std::isfinite(row.q);
}

}  // namespace

void FitAxisRange(double low, double high, double& rangeLow, double& rangeHigh) {
    if (!std::isfinite(low) || !std::isfinite(high)) {
        rangeLow = 0.0;
        rangeHigh = 1.0;
        return;
    }
    double span = high - low;
    // A single value gets a span of a fifth of its size, or 1 at zero. For 5 that is 4.5 to 5.5,
    // and with the 8 percent added on each side the axis runs from 4.42 to 5.58.
    if (!(span > 0.0)) {
        span = std::abs(low) > 0.0 ? std::abs(low) * 0.2 : 1.0;
        low -= span / 2.0;
        high += span / 2.0;
    }
    rangeLow = low - span * 0.08;
    rangeHigh = high + span * 0.08;
}

FitViewWidget::FitViewWidget(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Fit of Q against β cos θ, auto-scaled"));
    setMinimumSize(320, 220);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize FitViewWidget::sizeHint() const {
    return {480, 300};
}

void FitViewWidget::SetDetails(const FitDetails& details) {
    details_ = details;
    // Starting from the infinities, the first drawn row sets all four limits.
    double xMin = INFINITY, xMax = -INFINITY, qMin = INFINITY, qMax = -INFINITY;
    int points = 0;
    for (const OrderRow& row : details_.rows) {
        if (Drawn(row)) {
            xMin = std::min(xMin, row.x);
            xMax = std::max(xMax, row.x);
            qMin = std::min(qMin, row.q);
            qMax = std::max(qMax, row.q);
            ++points;
        }
    }
    // FitAxisRange would turn the untouched infinities into 0 to 1; without points the axes keep
    // their starting ranges instead.
    if (points == 0) {
        xLow_ = 0.0, xHigh_ = 0.04, qLow_ = 0.0, qHigh_ = 0.5;
    } else {
        FitAxisRange(xMin, xMax, xLow_, xHigh_);
        FitAxisRange(qMin, qMax, qLow_, qHigh_);
    }
    const LineStatistics& s = details_.statistics;
    std::string text = "Q (dimensionless) against β cos θ (rad): " + std::to_string(points) +
                       (points == 1 ? " point" : " points");
    if (points > 0) {
        text += ", β cos θ from " + FormatDecimal(xMin, 'g', 4) + " to " +
                FormatDecimal(xMax, 'g', 4) + " rad, Q from " + FormatDecimal(qMin, 'g', 4) +
                " to " + FormatDecimal(qMax, 'g', 4);
    }
    if (std::isfinite(s.slope) && std::isfinite(s.intercept)) {
        // The sign is written apart from the size, so an intercept of -0.1 reads as "− 0.1" and
        // not as "+ -0.1".
        text += "; fitted line Q = " + FormatDecimal(s.slope, 'g', 5) + " · β cos θ " +
                (s.intercept < 0 ? "− " : "+ ") + FormatDecimal(std::abs(s.intercept), 'g', 5);
    } else {
        text += "; no fitted line";
    }
    setAccessibleDescription(FromSystemText(text));
    update();
}

void FitViewWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().base());
    const QRectF area(kLeftMargin, kTopMargin, width() - kLeftMargin - kRightMargin,
                      height() - kTopMargin - kBottomMargin);
    if (area.width() <= 0 || area.height() <= 0) {
        return;
    }
    const auto px = [&](double x) {
        return area.left() + (x - xLow_) / (xHigh_ - xLow_) * area.width();
    };
    // Pixels count downwards, so q is measured up from the bottom edge: qLow_ falls on it and
    // qHigh_ on the top edge.
    const auto py = [&](double q) {
        return area.bottom() - (q - qLow_) / (qHigh_ - qLow_) * area.height();
    };
    const QColor text = palette().color(QPalette::Text);
    painter.setPen(QPen(text, 1));
    painter.drawRect(area);

    const QFontMetrics metrics = painter.fontMetrics();
    for (double t : Ticks(xLow_, xHigh_)) {
        const double x = px(t);
        painter.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DotLine));
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        painter.setPen(QPen(text, 1));
        const QString label = QString::fromStdString(FormatDecimal(t, 'g', 4));
        painter.drawText(QRectF(x - 40, area.bottom() + 3, 80, metrics.height()), Qt::AlignCenter,
                         label);
    }
    for (double t : Ticks(qLow_, qHigh_)) {
        const double y = py(t);
        painter.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DotLine));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(QPen(text, 1));
        const QString label = QString::fromStdString(FormatDecimal(t, 'g', 4));
        // The labels end 22 pixels left of the frame, at x = 48, aligned to the right.
        painter.drawText(QRectF(0, y - metrics.height() / 2.0, kLeftMargin - 22, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, label);
    }
    painter.drawText(
        QRectF(area.left(), height() - metrics.height() - 2, area.width(), metrics.height()),
        Qt::AlignCenter, QStringLiteral("β cos θ (rad)"));
    painter.save();
    // After the quarter turn x runs up the screen from the middle of the plot, so the caption's
    // box starts at minus half the height.
    painter.translate(4, area.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-area.height() / 2, 0, area.height(), metrics.height()),
                     Qt::AlignCenter, QStringLiteral("Q (dimensionless)"));
    painter.restore();

    // The ranges follow the points alone, so the line can leave them; the clip keeps it, and the
    // order labels, inside the frame.
    painter.setClipRect(area);
    const LineStatistics& s = details_.statistics;
    if (std::isfinite(s.slope) && std::isfinite(s.intercept)) {
        painter.setPen(QPen(QColor(0, 0, 255), 2));
        painter.drawLine(QPointF(px(xLow_), py(s.slope * xLow_ + s.intercept)),
                         QPointF(px(xHigh_), py(s.slope * xHigh_ + s.intercept)));
    }
    for (const OrderRow& row : details_.rows) {
        if (!Drawn(row)) {
            continue;
        }
        const QPointF centre(px(row.x), py(row.q));
        painter.setPen(QPen(text, 1));
        // Set for each row, or a ring after a disc would be filled as well.
        painter.setBrush(row.used ? QBrush(QColor(255, 0, 0)) : QBrush(Qt::NoBrush));
        painter.drawEllipse(centre, 4.5, 4.5);
        painter.drawText(centre + QPointF(8, -4),
                         QString::fromStdString(FormatOrderLabel(row.order)));
    }
}

}  // namespace lemvo
