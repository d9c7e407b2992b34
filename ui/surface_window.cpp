/*
 * Computes the refinement surface around the current pair and shows it as a heat map beside a
 * table of the search's last improvements. TSurfaceWindow::Recompute drives this: it fills
 * surface_, picks the candidates, writes table and summary, and finally hands the map a pointer to
 * surface_, of which the map keeps no copy. A grid point travels as one flat index, column times
 * the number of D2 values plus row; painting, table and Adopt all split it the same way. Adopt
 * sends a chosen pair back to the analysis through the link.
 */
#include "ui/surface_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <string>

#include "model/dspacing_pair.h"
#include "model/field_reading.h"
#include "model/number_text.h"
#include "model/peak_set.h"
#include "model/refinement.h"
#include "platform/system_text.h"
#include "ui/analysis_link.h"

namespace lemvo {

namespace {

// Margins in pixels around the heat map; the left and bottom ones hold the axis numbers and
// titles.
constexpr int kLeft = 64;
constexpr int kRight = 72;  // room for the colour bar
constexpr int kTop = 10;
constexpr int kBottom = 44;
constexpr int kCandidateCount = 12;

// A perceptually even scale from dark blue (worst) to yellow (best).
QColor ScaleColour(double t) {
    static const QColor stops[] = {QColor(68, 1, 84), QColor(59, 82, 139), QColor(33, 145, 140),
                                   QColor(94, 201, 98), QColor(253, 231, 37)};
    // Spreads 0 to 1 over the four gaps between the five stops: t = 0.6 becomes 2.4, that is 0.4
    // of the way from the third stop to the fourth. A NaN would pass through the clamp, so callers
    // must keep it out.
    t = std::clamp(t, 0.0, 1.0) * 4.0;
    // At t = 1 the product is 4; the limit of 3 keeps stops[i + 1] inside the array, and f = 1
    // then gives the last colour exactly.
    const int i = std::min(3, static_cast<int>(t));
    const double f = t - i;
    const QColor& a = stops[i];
    const QColor& b = stops[i + 1];
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * f),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * f),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * f));
}

std::string Five(double value) {
    // Infinite and NaN values show the "not available" text instead of a number.
    return std::isfinite(value) ? FormatDecimal(value, 'f', 5) : kNotAvailableText;
}

QString Text(const std::string& text) {
    return FromSystemText(text);
}

}  // namespace

SurfaceMapWidget::SurfaceMapWidget(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Heat map of 1 − R over D1 and D2"));
    setMinimumSize(360, 300);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize SurfaceMapWidget::sizeHint() const {
    return {520, 420};
}

void SurfaceMapWidget::SetSurface(const RefinementSurface* surface) {
    // Borrowed, not copied: the surface must live as long as the widget may paint it. A null
    // pointer is allowed and shows the "No surface" text.
    surface_ = surface;
    std::string text = "No surface: the d-spacings are outside the range the search takes.";
    if (surface_ != nullptr && !surface_->refused && !surface_->d1.empty() &&
        !surface_->d2.empty()) {
        const RefinementSurface& s = *surface_;
        text = "1 − R over D1 from " + FormatDecimal(s.d1.front(), 'f', 2) + " to " +
               FormatDecimal(s.d1.back(), 'f', 2) + " Å and D2 from " +
               FormatDecimal(s.d2.front(), 'f', 2) + " to " + FormatDecimal(s.d2.back(), 'f', 2) +
               " Å, " + std::to_string(s.d1.size()) + " by " + std::to_string(s.d2.size()) +
               " points; " + std::to_string(s.improvements.size()) +
               " running improvements; best pair D1 = " + Five(s.best.D1) +
               " Å, D2 = " + Five(s.best.D2) + " Å. R depends on D2/D1 alone, so it is constant " +
               "along each line through the origin.";
    }
    // The description gives a screen reader in words what the picture shows, so it has to be
    // renewed with each surface.
    setAccessibleDescription(Text(text));
    update();
}

void SurfaceMapWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const QColor ink = palette().color(QPalette::Text);
    painter.setPen(ink);
    // The same test as in SetSurface, so picture and description agree. It also guards the front()
    // and back() calls further down.
    if (surface_ == nullptr || surface_->refused || surface_->d1.empty() || surface_->d2.empty()) {
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("No surface: the d-spacings are outside the range the "
                                        "search takes."));
        return;
    }
    const RefinementSurface& s = *surface_;
    const QRectF area(kLeft, kTop, width() - kLeft - kRight, height() - kTop - kBottom);
    // A very small widget leaves no room between the margins.
    if (area.width() <= 0 || area.height() <= 0) {
        return;
    }
    double low = INFINITY, high = -INFINITY;
    for (float r : s.R) {
        // Points without a finite R are left out of the range; they are painted grey below.
        if (std::isfinite(r)) {
            low = std::min(low, 1.0 - r);
            high = std::max(high, 1.0 - r);
        }
    }
    // When all values are equal the span would be 0; 1 avoids the division by zero and gives every
    // finite cell the best colour.
    const double span = high > low ? high - low : 1.0;
    const std::size_t columns = s.d1.size();
    const std::size_t rows = s.d2.size();
    const double cellW = area.width() / static_cast<double>(columns);
    const double cellH = area.height() / static_cast<double>(rows);
    const auto cellCentre = [&](std::size_t i, std::size_t j) {
        // Screen y grows downwards, so rows are counted up from the bottom edge and D2 rises
        // upwards. With cells of 10 by 10 pixels, cell (0, 0) has its centre 5 pixels right of and
        // 5 above the lower left corner.
        return QPointF(area.left() + (i + 0.5) * cellW, area.bottom() - (j + 0.5) * cellH);
    };
    for (std::size_t i = 0; i < columns; ++i) {
        for (std::size_t j = 0; j < rows; ++j) {
            const float r = s.At(i, j);
            // The lowest 1 − R maps to 1, the bright end. With a range from 0.02 to 0.10, R = 0.94
            // gives 1 − (0.06 − 0.02) / 0.08 = 0.5, the middle stop.
            const QColor colour = std::isfinite(r) ? ScaleColour(1.0 - ((1.0 - r) - low) / span)
                                                   : QColor(160, 160, 160);
            // The extra half pixel lets neighbours overlap, so fractional cell edges leave no
            // gaps.
            painter.fillRect(QRectF(area.left() + i * cellW, area.bottom() - (j + 1) * cellH,
                                    cellW + 0.5, cellH + 0.5),
                             colour);
        }
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // The best pair's ratio: every pair on this line has the best R too.
    const double ratio = static_cast<double>(s.best.D2) / s.best.D1;
    // Maps the first and last grid values to the centres of the outer cells, not to the edges of
    // the area, to agree with cellCentre on an even grid. With ten columns on 100 pixels they land
    // at 5 and 95.
    const auto mapX = [&](double d1) {
        return area.left() +
               (d1 - s.d1.front()) / (s.d1.back() - s.d1.front()) * (area.width() - cellW) +
               cellW / 2;
    };
    const auto mapY = [&](double d2) {
        return area.bottom() -
               (d2 - s.d2.front()) / (s.d2.back() - s.d2.front()) * (area.height() - cellH) -
               cellH / 2;
    };
    // With a single column or row, mapX or mapY would divide by zero, so no line is drawn.
    if (columns > 1 && rows > 1) {
        painter.save();
        // The line can leave the D2 range within the D1 range shown. The clip cuts it at the
        // area's edge, and the restore lifts the clip again for the labels outside.
        painter.setClipRect(area);
        painter.setPen(QPen(Qt::white, 1.5, Qt::DashLine));
        painter.drawLine(QPointF(mapX(s.d1.front()), mapY(ratio * s.d1.front())),
                         QPointF(mapX(s.d1.back()), mapY(ratio * s.d1.back())));
        painter.restore();
    }
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    for (std::size_t index : s.improvements) {
        // Splits the flat index: with 40 rows, index 85 is column 2, row 5.
        painter.drawEllipse(cellCentre(index / rows, index % rows), 2.5, 2.5);
    }
    if (!s.improvements.empty()) {
        // The improvements stand in the order of the search, each better than the one before, so
        // the last is the best pair. Its ring is drawn after the dots and stays on top.
        const std::size_t best = s.improvements.back();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(220, 0, 0), 2.5));
        painter.drawEllipse(cellCentre(best / rows, best % rows), 7, 7);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(ink);
    // With no improvements the white brush of the dots is still set, and the frame would be filled
    // over the map.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
    const QFontMetrics metrics = painter.fontMetrics();
    for (int k = 0; k <= 4; ++k) {
        // Five labels at even steps through the grid, both ends included: 41 columns give 0, 10,
        // 20, 30 and 40. Below five columns the whole-number division repeats some, as 0, 0, 1, 1,
        // 2 for three.
        const std::size_t i = (columns - 1) * static_cast<std::size_t>(k) / 4;
        const QPointF c = cellCentre(i, 0);
        painter.drawText(QRectF(c.x() - 30, area.bottom() + 2, 60, metrics.height()),
                         Qt::AlignCenter, QString::fromStdString(FormatDecimal(s.d1[i], 'f', 2)));
        const std::size_t j = (rows - 1) * static_cast<std::size_t>(k) / 4;
        const QPointF r = cellCentre(0, j);
        painter.drawText(QRectF(0, r.y() - metrics.height() / 2.0, kLeft - 6, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter,
                         QString::fromStdString(FormatDecimal(s.d2[j], 'f', 2)));
    }
    painter.drawText(
        QRectF(area.left(), height() - metrics.height() - 2, area.width(), metrics.height()),
        Qt::AlignCenter, QStringLiteral("D1 (Å)"));
    // After the turn by -90 degrees the text runs upwards, so the area's height serves as the
    // width of the text box. The restore brings back the upright axes for what follows.
    painter.save();
    painter.translate(2, area.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-area.height() / 2, 0, area.height(), metrics.height()),
                     Qt::AlignCenter, QStringLiteral("D2 (Å)"));
    painter.restore();
    // The colour bar: best (lowest 1 − R) at the top.
    const QRectF bar(area.right() + 14, area.top(), 14, area.height());
    // One stripe a pixel, through the same ScaleColour as the cells, so bar and map match. The top
    // stripe has t = 1 and is labelled with low, the bottom with high.
    for (int y = 0; y < static_cast<int>(bar.height()); ++y) {
        painter.fillRect(QRectF(bar.left(), bar.top() + y, bar.width(), 1),
                         ScaleColour(1.0 - y / bar.height()));
    }
    painter.drawRect(bar);
    painter.drawText(QPointF(bar.right() + 3, bar.top() + metrics.ascent()),
                     QString::fromStdString(FormatDecimal(low, 'f', 3)));
    painter.drawText(QPointF(bar.right() + 3, bar.bottom()),
                     QString::fromStdString(FormatDecimal(high, 'f', 3)));
    painter.save();
    painter.translate(bar.right() + 16, bar.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-bar.height() / 2, -metrics.height(), bar.height(), metrics.height()),
                     Qt::AlignCenter, QStringLiteral("1 − R"));
    painter.restore();
}

// The guard tells whether the link may still be used; Adopt asks it before each use. A null link
// is allowed and leaves a window that only shows the surface.
TSurfaceWindow::TSurfaceWindow(AnalysisLink* link, std::weak_ptr<void> guard, QWidget* parent)
    : QWidget(parent, Qt::Window), link_(link), guard_(std::move(guard)) {
    setWindowTitle(Text(kSurfaceTitle));
    setAccessibleName(Text(kSurfaceTitle));
    map_ = new SurfaceMapWidget;
    map_->setObjectName("surfaceMap");
    summary_ = new QLabel;
    summary_->setObjectName("surfaceSummary");
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    candidatesTable_ = new QTableWidget(0, 5);
    candidatesTable_->setObjectName("candidates");
    candidatesTable_->setAccessibleName(QStringLiteral("Best candidates"));
    candidatesTable_->setHorizontalHeaderLabels({QStringLiteral("D1 (Å)"), QStringLiteral("D2 (Å)"),
                                                 QStringLiteral("R"), QStringLiteral("1 − R"),
                                                 QStringLiteral("D2/D1")});
    candidatesTable_->verticalHeader()->setVisible(false);
    candidatesTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    candidatesTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    candidatesTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    candidatesTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto* adopt = new QPushButton(QStringLiteral("&Adopt"));
    adopt->setObjectName("adopt");
    // The button alone is disabled; a double click on a row still reaches Adopt, which therefore
    // checks the link itself.
    adopt->setEnabled(link_ != nullptr);
    adopt->setToolTip(
        QStringLiteral("Puts the chosen D1 and D2 into the analysis window's fields "
                       "and recomputes there."));
    auto* recompute = new QPushButton(QStringLiteral("&Recompute"));
    recompute->setObjectName("recompute");
    auto* close = new QPushButton(QStringLiteral("&Close"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(adopt);
    buttons->addWidget(recompute);
    buttons->addStretch();
    buttons->addWidget(close);

    auto* side = new QVBoxLayout;
    side->addWidget(summary_);
    side->addWidget(candidatesTable_, 1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(map_, 3);
    middle->addLayout(side, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);

    // Without a current row the table reports -1, which becomes 0, the best candidate. In an empty
    // table Adopt refuses row 0 too.
    connect(adopt, &QPushButton::clicked, this,
            [this] { Adopt(std::max(0, candidatesTable_->currentRow())); });
    connect(candidatesTable_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { Adopt(row); });
    connect(recompute, &QPushButton::clicked, this, [this] { Recompute(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Needs the map, the summary and the table, so it runs after they are made.
    Recompute();
    resize(900, 520);
}

void TSurfaceWindow::Recompute() {
    // The computation runs in the window's own thread and blocks it meanwhile, hence the wait
    // cursor; each set needs its restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    surface_ = ComputeRefinementSurface(records_.Pair(), records_.Peaks());
    QApplication::restoreOverrideCursor();
    candidates_.clear();
    // Walks backwards, so the best pair comes first: of 30 improvements, numbers 29 down to 18 are
    // taken. Table row k always stands for candidates_[k], which Adopt relies on.
    for (auto it = surface_.improvements.rbegin();
         it != surface_.improvements.rend() && candidates_.size() < kCandidateCount; ++it) {
        candidates_.push_back(*it);
    }
    const std::size_t rows = surface_.d2.size();
    candidatesTable_->setRowCount(static_cast<int>(candidates_.size()));
    for (std::size_t k = 0; k < candidates_.size(); ++k) {
        const float d1 = surface_.d1[candidates_[k] / rows];
        const float d2 = surface_.d2[candidates_[k] % rows];
        const float r = surface_.R[candidates_[k]];
        const std::string cells[] = {Five(d1), Five(d2), Five(r), Five(1.0 - r),
                                     Five(static_cast<double>(d2) / d1)};
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(cells[c]));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes the one it replaces, so a repeated
            // Recompute does not pile up items.
            candidatesTable_->setItem(static_cast<int>(k), c, item);
        }
    }
    if (!candidates_.empty()) {
        // Makes the best pair the one Adopt takes when the user chooses no other.
        candidatesTable_->setCurrentCell(0, 0);
    }
    std::string summary;
    if (surface_.refused) {
        summary = "D1 = " + Five(records_.Pair().D1) + " Å, D2 = " + Five(records_.Pair().D2) +
                  " Å. " + std::string(kRefusedText);
    } else {
        summary = "Around D1 = " + Five(records_.Pair().D1) +
                  " Å, D2 = " + Five(records_.Pair().D2) +
                  " Å (the latest recompute), R = " + Five(surface_.startR) +
                  ". The search would end on D1 = " + Five(surface_.best.D1) +
                  " Å, D2 = " + Five(surface_.best.D2) +
                  " Å. R depends on D2/D1 alone: it is constant along each line through the " +
                  "origin (dashed through the best pair), so pairs of one ratio share one 1 − R. " +
                  "Dots: the running improvements of the search; ring: its best pair.";
    }
    summary_->setText(Text(summary));
    // The pointer is the same as before, but the call is still needed: it renews the description
    // and asks for a repaint.
    map_->SetSurface(&surface_);
}

bool TSurfaceWindow::Adopt(int row) {
    // The guard is tested before the link is touched, since this window may outlast the analysis
    // behind it. On any failed test the fields stay as they are.
    if (link_ == nullptr || guard_.expired() || row < 0 ||
        row >= static_cast<int>(candidates_.size())) {
        return false;
    }
    // Goes back to the grid instead of the table's texts, which are rounded to five decimals.
    const std::size_t index = candidates_[static_cast<std::size_t>(row)];
    const std::size_t rows = surface_.d2.size();
    // The shortest texts that read back as the grid's own 32-bit values.
    link_->SetDSpacingFields(ShortestFloatText(surface_.d1[index / rows]),
                             ShortestFloatText(surface_.d2[index % rows]));
    return true;
}

}  // namespace lemvo
