#include "plot/report_pdf.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgRenderer>
#include <QTextDocument>
#include <QUrl>

#include "cli/fit_command.h"

namespace lemvo {

namespace {
constexpr int kPlotWidth = 440;
constexpr int kPlotHeight = 240;
constexpr const char* kPlotResource = "lemvo-report-plot.png";
}  // namespace

WriteResult WritePdfReport(const FitReportContent& content, const std::string& path) {
    // The picture at twice its layout size keeps lines and labels sharp in print.
    QSvgRenderer svg(QByteArray::fromStdString(ComposeFitSvg(content, kPlotWidth, kPlotHeight)));
    QImage plot(2 * kPlotWidth, 2 * kPlotHeight, QImage::Format_ARGB32);
    plot.fill(Qt::white);
    {
        QPainter painter(&plot);
        svg.render(&painter);
    }
    QTextDocument document;
    QFont font = document.defaultFont();
    font.setPointSizeF(8.0);
    document.setDefaultFont(font);
    document.addResource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(kPlotResource)),
                         plot);
    document.setHtml(QString::fromStdString(ComposeFitReportHtml(content, kPlotResource)));

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setTitle(QString::fromStdString("Breadth-Q analysis of " + content.file));
        writer.setCreator(QStringLiteral("Lemvo"));
        // Laid out on the printable part of the page at screen resolution, so
        // the page holds the tables at their natural width on one sheet.
        writer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
        writer.setResolution(96);
        document.setPageSize(writer.pageLayout().paintRectPixels(96).size());
        document.print(&writer);
    }
    const QByteArray& bytes = buffer.data();
    return WriteFileAtomically(
        path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

int RunFitReportCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
    return RunFitCommandWithReports(args, out, err, WritePdfReport);
}

}  // namespace lemvo
