#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/fit_report_document.h"
#include "analysis/fit_report_plot.h"
#include "plot/pattern_picture.h"

class QPainter;
class QRectF;

namespace lemvo {

class Metafile;

// The diffractogram of a report page: the whole pattern with its fitted
// orders, their markers, the two components' order ticks and the residual,
// and the other phases' lines of the content's reference lines where it has
// them (the ticks show the components' orders), recorded at the page's
// picture size (kReportPatternWidth by kReportPatternHeight) with that frame.
// Fewer than two points record nothing. Returns the reference lines drawn,
// for the report's text to name; nullopt where the content has none.
std::optional<std::vector<ReportReferenceLine>> RecordReportDiffractogram(
    Metafile& picture, const PatternInput& pattern, const PatternPictureContent& content);

// Paints the marks of the breadth–Q picture (LayFitPlot, `width` by `height`
// pixels) into `target` as lines and texts, the same picture as its SVG.
void PaintFitPlot(QPainter& painter, const std::vector<FitPlotShape>& shapes, int width, int height,
                  const QRectF& target);

// The recording as SVG to stand inline in an HTML page: the SVG element alone,
// without the XML declaration of a file; empty for a picture without a frame.
std::string InlineSvg(const Metafile& picture);

}  // namespace lemvo
