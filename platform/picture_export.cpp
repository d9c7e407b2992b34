#include "platform/picture_export.h"

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <memory>
#include <utility>

#include "drawing/metafile.h"
#include "model/ascii_case.h"
#include "platform/application.h"
#include "platform/painter_surface.h"
#include "platform/svg_module.h"

namespace lemvo {

namespace {

// One picture unit is one point on paper, in the SVG file as in the PDF one.
constexpr int kPdfResolution = 72;

// Qt's PNG writer takes a quality q for zlib level (100 - q) * 9 / 91; 60 is
// level 3. Measured on the plot (bench_plot, BM_EncodePlotPng): level 3 costs
// a quarter fewer instructions than the default level 6 for files 5 to 7 %
// larger; levels 1 and 2 save hardly more and level 9 triples the cost. The
// pixels are the same at every level.
constexpr int kPngQuality = 60;

// Plays the picture onto a device that takes a painter; false when it takes none.
bool ReplayOnto(const Metafile& picture, QPaintDevice& device) {
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    ReplayOnPainter(picture, painter);
    return painter.end();
}

// Written by the SVG module (platform/svg_module.h); empty without it.
QByteArray RenderSvg(const Metafile& picture, const QSize& size) {
    const SvgModule& module = LoadedSvgModule();
    if (module.newWriter == nullptr) {
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const std::unique_ptr<QPaintDevice> svg(
        module.newWriter(buffer, size, QStringLiteral("Lemvo breadth-Q plot")));
    if (!ReplayOnto(picture, *svg)) {
        return {};
    }
    return bytes;
}

QByteArray RenderPng(const Metafile& picture, const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) {
        return {};
    }
    image.fill(Qt::white);
    if (!ReplayOnto(picture, image)) {
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG", kPngQuality)) {
        return {};
    }
    return bytes;
}

QByteArray RenderPdf(const Metafile& picture, const QSize& size) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(kPdfResolution);
        pdf.setCreator(kProgramCaption);
        pdf.setTitle(QString(kProgramCaption) + " breadth-Q plot");
        pdf.setPageSize(QPageSize(size, QString(), QPageSize::ExactMatch));  // in points
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        if (!ReplayOnto(picture, pdf)) {
            return {};
        }
    }
    return bytes;
}

}  // namespace

std::optional<PictureFormat> PictureFormatForPath(std::string_view path) {
    if (EndsWithNoCase(path, ".svg")) {
        return PictureFormat::kSvg;
    }
    if (EndsWithNoCase(path, ".png")) {
        return PictureFormat::kPng;
    }
    if (EndsWithNoCase(path, ".pdf")) {
        return PictureFormat::kPdf;
    }
    return std::nullopt;
}

QByteArray RenderPicture(const Metafile& picture, PictureFormat format) {
    const QSize size(picture.FrameWidth(), picture.FrameHeight());
    if (size.width() <= 0 || size.height() <= 0) {
        return {};
    }
    switch (format) {
        case PictureFormat::kSvg:
            return RenderSvg(picture, size);
        case PictureFormat::kPng:
            return RenderPng(picture, size);
        case PictureFormat::kPdf:
            return RenderPdf(picture, size);
    }
    return {};
}

std::string SvgWriteProblem() {
    const SvgModule& module = LoadedSvgModule();
    return module.newWriter != nullptr ? std::string()
                                       : "SVG pictures cannot be written: " + module.failure;
}

WriteResult SavePicture(const Metafile& picture, const std::string& path) {
    const std::optional<PictureFormat> format = PictureFormatForPath(path);
    if (!format) {
        return {false, "unknown picture type: the file name must end in .svg, .png or .pdf"};
    }
    if (picture.FrameWidth() <= 0 || picture.FrameHeight() <= 0) {
        return {false, "the picture has no size"};
    }
    if (*format == PictureFormat::kSvg) {
        if (std::string problem = SvgWriteProblem(); !problem.empty()) {
            return {false, std::move(problem)};
        }
    }
    const QByteArray bytes = RenderPicture(picture, *format);
    if (bytes.isEmpty()) {
        return {false, "the picture could not be rendered"};
    }
    return WriteFileAtomically(
        path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace lemvo
