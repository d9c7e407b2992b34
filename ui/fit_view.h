#pragma once

#include <QWidget>

#include "ui/details_text.h"

namespace lemvo {

// The fit drawn with both axes fitted to the points, so that what the
// analysis plot cuts off (Q near 0.5, breadths beyond its fixed range)
// shows: the orders used as filled discs, the others with a position and a
// breadth as rings, the line of the statistics, labelled axes with units. Its
// accessible description says what it shows in words.
class FitViewWidget : public QWidget {
  public:
    explicit FitViewWidget(QWidget* parent = nullptr);

    void SetDetails(const FitDetails& details);

    // The ranges the axes show, [low, high] (for tests and the description).
    double XLow() const { return xLow_; }
    double XHigh() const { return xHigh_; }
    double QLow() const { return qLow_; }
    double QHigh() const { return qHigh_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    FitDetails details_;
    double xLow_ = 0.0, xHigh_ = 0.04, qLow_ = 0.0, qHigh_ = 0.5;
};

// The axis' range for values from `low` to `high`: a little room on both
// sides, and a sensible span around a single value.
void FitAxisRange(double low, double high, double& rangeLow, double& rangeHigh);

}  // namespace lemvo
