/*
 * Writes the fit report as PDF or HTML, both from the HTML that ComposeFitReportHtml makes. For
 * PDF, that HTML carries two image names, a QTextDocument lays it out, and ReportPictureHandler
 * paints vectors where the layout meets those names; for HTML, the pattern goes in as inline SVG.
 * WriteReport picks the format by extension, and RunFitReportCommand lends the PDF writer to the
 * fit command. Either format is built whole in memory before WriteFileAtomically gets it.
 */
#include "plot/report_pdf.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextImageFormat>
#include <QTextObjectInterface>
#include <string>
#include <utility>
#include <vector>

#include "cli/fit_command.h"
#include "drawing/metafile.h"
#include "model/ascii_case.h"
#include "platform/painter_surface.h"
#include "platform/picture_export.h"
#include "plot/report_picture.h"

namespace lemvo {

namespace {

// These names tie the page to the painter: WritePdfReport puts them into the HTML, and drawObject
// compares each image's name with them. They must differ from each other.
constexpr const char* kPlotResource = "lemvo-report-plot";
constexpr const char* kPatternResource = "lemvo-report-pattern";

// Draws the report's pictures where the page's <img> elements stand, as
// vectors: the text layout would otherwise take them as images.
class ReportPictureHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

  public:
    // Takes over the shapes but only points at the recording, which must outlive the handler.
    ReportPictureHandler(std::vector<FitPlotShape> plot, const Metafile* diffractogram)
        : plot_(std::move(plot)), diffractogram_(diffractogram) {}

    QSizeF intrinsicSize(QTextDocument* /*document*/, int /*position*/,
                         const QTextFormat& format) override {
        // The layout reserves this much room for the image, and drawObject later gets that place
        // as its rect.
        const QTextImageFormat image = format.toImageFormat();
        return QSizeF(image.width(), image.height());
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* /*document*/,
                    int /*position*/, const QTextFormat& format) override {
        const QString name = format.toImageFormat().name();
        // Saved and restored around the drawing, so that the clip and the scaling do not reach the
        // text painted after the picture.
        painter->save();
        painter->setClipRect(rect);
        if (name == QLatin1String(kPlotResource)) {
            // The size must be the one LayFitPlot was given, since the shapes' coordinates are in
            // those units.
            PaintFitPlot(*painter, plot_, kReportPlotWidth, kReportPlotHeight, rect);
        } else if (name == QLatin1String(kPatternResource) && diffractogram_ != nullptr &&
                   diffractogram_->FrameWidth() > 0 && diffractogram_->FrameHeight() > 0) {
            // Moved first and scaled second, so the offset itself is not scaled. A frame 600 wide
            // in a place 300 wide is drawn at a factor of 0.5; the test above keeps both divisors
            // above zero.
            painter->translate(rect.topLeft());
            painter->scale(rect.width() / diffractogram_->FrameWidth(),
                           rect.height() / diffractogram_->FrameHeight());
            ReplayOnPainter(*diffractogram_, *painter);
        }
        painter->restore();
    }

  private:
    std::vector<FitPlotShape> plot_;
    const Metafile* diffractogram_;
};

// A recording without a frame counts as no picture: RecordReportDiffractogram leaves it so when
// the pattern is too short to draw.
bool HasFrame(const Metafile* picture) {
    return picture != nullptr && picture->FrameWidth() > 0 && picture->FrameHeight() > 0;
}

}  // namespace

WriteResult WritePdfReport(const FitReportContent& content, const std::string& path,
                           const Metafile* diffractogram) {
    // Declared before the document, so it is destroyed after it: the document's layout keeps a
    // pointer to this handler.
    ReportPictureHandler pictures(LayFitPlot(content.analysis.rows, content.analysis.statistics,
                                             kReportPlotWidth, kReportPlotHeight),
                                  diffractogram);
    QTextDocument document;
    QFont font = document.defaultFont();
    font.setPointSizeF(8.0);
    document.setDefaultFont(font);
    // Takes the place of Qt's own handler for images in this document, so an image under another
    // name draws nothing. It is registered before setHtml, so that the layout asks it for the
    // sizes.
    document.documentLayout()->registerHandler(QTextFormat::ImageObject, &pictures);
    ReportPictures names;
    names.plot = kPlotResource;
    if (HasFrame(diffractogram)) {
        names.diffractogram = kPatternResource;
    }
    document.setHtml(QString::fromStdString(ComposeFitReportHtml(content, names)));

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the writer before the buffer is read, so the bytes below are the
        // finished PDF.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setTitle(QString::fromStdString("Breadth-Q analysis of " + content.file));
        writer.setCreator(QStringLiteral("Lemvo"));
        // Laid out on the printable part of the page at screen resolution, so
        // the page holds the tables at their natural width on one sheet.
        writer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
        writer.setResolution(96);
        // A4 less 12 mm on each side is 186 by 273 mm, about 703 by 1032 pixels at 96 per inch.
        // With a page size set, print keeps this layout; without one it would lay out a copy with
        // margins of its own.
        document.setPageSize(writer.pageLayout().paintRectPixels(96).size());
        document.print(&writer);
    }
    const QByteArray& bytes = buffer.data();
    // The size is passed along because a PDF may hold zero bytes, at which a plain C string would
    // end.
    return WriteFileAtomically(
        path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

std::string ComposeReportHtmlWithPattern(const FitReportContent& content,
                                         const Metafile* diffractogram) {
    ReportPictures pictures;
    if (HasFrame(diffractogram)) {
        pictures.diffractogramSvg = InlineSvg(*diffractogram);
    }
    return ComposeFitReportHtml(content, pictures);
}

WriteResult WriteReport(const FitReportContent& content, const std::string& path,
                        const Metafile* diffractogram) {
    if (EndsWithNoCase(path, ".pdf")) {
        return WritePdfReport(content, path, diffractogram);
    }
    if (EndsWithNoCase(path, ".html") || EndsWithNoCase(path, ".htm")) {
        // The pattern is drawn into the page as SVG: a report without it
        // would look whole.
        if (HasFrame(diffractogram)) {
            if (std::string problem = SvgWriteProblem(); !problem.empty()) {
                return WriteResult{false, std::move(problem)};
            }
        }
        return WriteFileAtomically(path, ComposeReportHtmlWithPattern(content, diffractogram));
    }
    // Reached before anything is composed or written.
    return WriteResult{false, "a report's name must end in .pdf or .html"};
}

int RunFitReportCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
    // The lambda leaves out the third argument, so this command's report has no diffractogram.
    return RunFitCommandWithReports(args, out, err,
                                    [](const FitReportContent& content, const std::string& path) {
                                        return WritePdfReport(content, path);
                                    });
}

}  // namespace lemvo

#include "report_pdf.moc"
