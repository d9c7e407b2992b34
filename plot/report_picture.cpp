/*
 * Makes the pictures of the report. RecordReportDiffractogram builds a Diffractogram from the
 * pattern, its fit and the reference lines, staggers the marker labels, records it at the report's
 * fixed size and tells which lines it drew. PaintFitPlot paints shapes that were laid out
 * beforehand onto a QPainter, and InlineSvg turns a recording into SVG text for an HTML page. They
 * share no state; the frame set at the end of the recording is what the PDF page scales by.
 */
#include "plot/report_picture.h"

#include <QBrush>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <array>
#include <iterator>

#include "analysis/fit_report_document.h"
#include "drawing/diffractogram.h"
#include "drawing/metafile.h"
#include "platform/picture_export.h"

namespace lemvo {

namespace {

// The widest a label of `characters` characters is in the diffractogram's
// 14-unit sans-serif font, with room to spare.
double MarkerLabelWidth(std::size_t characters) {
    // Five characters give 0.68 * 14 * 5 + 4 = 51.6 units.
    return 0.68 * 14.0 * static_cast<double>(characters) + 4.0;
}

// Moves the label of a marker down a row where it would meet the label
// before it on its row: three rows hold orders a few pixels apart.
void StaggerMarkerLabels(Diffractogram& picture, const DiffractogramView& view, int width,
                         int height) {
    // Labels are compared in picture units, so the size and the view must be those the
    // diffractogram is drawn with. A main box 600 wide over 60 degrees gives 10 units per degree.
    const DiffractogramBox main = DiffractogramLayout(width, height).main;
    const double scale = main.width / (view.x1 - view.x0);
    std::vector<DiffractogramMarker*> markers;
    // Sorting pointers leaves the markers themselves in their order; nothing may be added to
    // picture.markers while the pointers are in use.
    for (DiffractogramMarker& marker : picture.markers) {
        markers.push_back(&marker);
    }
    std::sort(markers.begin(), markers.end(),
              [](const auto* a, const auto* b) { return a->position < b->position; });
    constexpr int kRows = 3;
    std::array<double, kRows> rightEnd;
    // Far to the left of the picture, so the first label on each row fits.
    rightEnd.fill(-1e9);
    for (DiffractogramMarker* marker : markers) {
        const double x = main.left + (marker->position - view.x0) * scale;
        const double half = MarkerLabelWidth(marker->label.size()) / 2;
        int row = 0;
        // Takes the first row whose last label ends at or before this one's left edge; the last
        // row is taken without a test. With labels 51.6 wide at 100, 110, 120 and 130, the first
        // ends at 125.8 on row 0, the second starts at 84.2 and goes to row 1, the third to row 2,
        // and the fourth, starting at 104.2, meets rows 0 and 1 and stays on row 2.
        while (row + 1 < kRows && x - half < rightEnd[static_cast<std::size_t>(row)]) {
            ++row;
        }
        marker->labelRow = row;
        rightEnd[static_cast<std::size_t>(row)] = x + half;
    }
}

}  // namespace

std::optional<std::vector<ReportReferenceLine>> RecordReportDiffractogram(
    Metafile& picture, const PatternInput& pattern, const PatternPictureContent& content) {
    // Two kinds of nothing are told apart: nullopt means the content has no reference lines, an
    // empty vector that it has them but none was drawn.
    std::optional<std::vector<ReportReferenceLine>> drawn;
    if (content.referenceLines != nullptr) {
        drawn.emplace();
    }
    // Returning here leaves the picture without a frame, by which report_pdf.cpp knows to leave it
    // out.
    if (pattern.twoTheta.size() < 2 || pattern.twoTheta.size() != pattern.counts.size()) {
        return drawn;
    }
    const std::vector<PatternPicturePeak> peaks =
        content.fit != nullptr ? PicturePeaks(*content.fit) : std::vector<PatternPicturePeak>();
    Diffractogram diffractogram =
        PatternDiffractogram(pattern.twoTheta, pattern.counts, pattern.wavelength1, content.title,
                             content.d1, content.d2, peaks);
    // One view serves the staggering, the placing of the lines and the drawing; with different
    // ones the labels would be tested at other places than they are drawn.
    const DiffractogramView view = WholePatternView(pattern.twoTheta, pattern.counts);
    StaggerMarkerLabels(diffractogram, view, kReportPatternWidth, kReportPatternHeight);
    if (content.referenceLines != nullptr) {
        // The order ticks show the components' orders already; the lines are
        // the other phases'.
        std::vector<PhaseReflection> phases;
        std::copy_if(content.referenceLines->begin(), content.referenceLines->end(),
                     std::back_inserter(phases),
                     [](const PhaseReflection& line) { return !line.component; });
        diffractogram.lines = ReferenceLineMarks(phases, pattern.wavelength1);
        // The page's picture is small: a label with no room is left off, and
        // the report's text names it.
        diffractogram.lineLabelsApart = true;
        // Placed only after the lines and lineLabelsApart are set, since the placing works from
        // the diffractogram as it will be drawn.
        for (const PlacedReferenceLine& placed :
             PlaceReferenceLines(kReportPatternWidth, kReportPatternHeight, diffractogram, view)) {
            // placed.line is an index into diffractogram.lines. The vector exists here because it
            // was made under the same condition above.
            drawn->push_back({diffractogram.lines[placed.line].label, placed.labelled});
        }
    }
    DrawDiffractogram(picture, kReportPatternWidth, kReportPatternHeight, diffractogram, view);
    picture.SetFrame(kReportPatternWidth, kReportPatternHeight);
    return drawn;
}

namespace {

// An empty name and "none" both mean that nothing is painted.
QColor ShapeColour(const std::string& name) {
    return name.empty() || name == "none" ? QColor(Qt::transparent)
                                          : QColor(QString::fromStdString(name));
}

}  // namespace

void PaintFitPlot(QPainter& painter, const std::vector<FitPlotShape>& shapes, int width, int height,
                  const QRectF& target) {
    // Both are divisors in the scaling below.
    if (width <= 0 || height <= 0) {
        return;
    }
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / width, target.height() / height);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
    // Qt takes whole pixels here, so a fraction is cut off. The size is in the picture's own units
    // and grows or shrinks with the scaling set above.
    font.setPixelSize(static_cast<int>(kPlotFontSize));
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    for (const FitPlotShape& shape : shapes) {
        QPen pen(ShapeColour(shape.stroke));
        pen.setWidthF(shape.strokeWidth);
        // Pen and brush are set anew for each shape, so nothing carries over from the one before,
        // such as the black pen of a text.
        painter.setPen(shape.stroke.empty() || shape.stroke == "none" ? QPen(Qt::NoPen) : pen);
        painter.setBrush(shape.fill.empty() || shape.fill == "none"
                             ? QBrush(Qt::NoBrush)
                             : QBrush(ShapeColour(shape.fill)));
        // The meaning of x2 and y2 depends on the kind: width and height of a rectangle, the end
        // point of a line; for a circle x2 is the radius and y2 is not used.
        switch (shape.kind) {
            case FitPlotShape::Kind::kRect:
                painter.drawRect(QRectF(shape.x1, shape.y1, shape.x2, shape.y2));
                break;
            case FitPlotShape::Kind::kLine:
                painter.drawLine(QPointF(shape.x1, shape.y1), QPointF(shape.x2, shape.y2));
                break;
            case FitPlotShape::Kind::kCircle:
                painter.drawEllipse(QPointF(shape.x1, shape.y1), shape.x2, shape.x2);
                break;
            case FitPlotShape::Kind::kText: {
                const QString text = QString::fromStdString(shape.text);
                const double advance = metrics.horizontalAdvance(text);
                // How far the text starts before its anchor point: for a text 40 wide, 20 when
                // centred, 40 when it ends there, 0 otherwise.
                const double shift = shape.anchor == FitPlotShape::Anchor::kMiddle ? advance / 2
                                     : shape.anchor == FitPlotShape::Anchor::kEnd  ? advance
                                                                                   : 0.0;
                painter.setPen(Qt::black);
                painter.save();
                // The origin moves to the anchor before the turn, so the shift runs along the
                // text; a vertical one reads upwards.
                painter.translate(shape.x1, shape.y1);
                if (shape.vertical) {
                    painter.rotate(-90);
                }
                painter.drawText(QPointF(-shift, 0), text);
                painter.restore();
                break;
            }
        }
    }
    painter.restore();
}

std::string InlineSvg(const Metafile& picture) {
    const QByteArray svg = RenderPicture(picture, PictureFormat::kSvg);
    // Whatever stands before the element, such as the XML declaration, is cut off. Where there is
    // no such element, as in an empty rendering, the result is an empty string.
    const qsizetype start = svg.indexOf("<svg");
    if (start < 0) {
        return {};
    }
    return svg.mid(start).toStdString() + "\n";
}

}  // namespace lemvo
