// The module of SVG writing and drawing (platform/svg_module.h), built on its
// own with the toolkit's SVG library and loaded on first use.

#include <QPainter>
#include <QRect>
#include <QSvgGenerator>
#include <QSvgRenderer>

#include "platform/svg_module.h"

namespace {

// Puts QSvgRenderer behind the SvgDrawing interface, so callers draw through virtual functions
// without linking to the SVG library. The file is read in the constructor; if that fails, the
// default size is empty.
class RendererDrawing final : public lemvo::SvgDrawing {
  public:
    explicit RendererDrawing(const QString& fileName) : renderer_(fileName) {}

    QSize DefaultSize() const override { return renderer_.defaultSize(); }

    void Render(QPainter& painter, const QRectF* target) override {
        if (target != nullptr) {
            renderer_.render(&painter, *target);
        } else {
            renderer_.render(&painter);
        }
    }

  private:
    QSvgRenderer renderer_;
};

}  // namespace

// The caller owns the returned device. `output` is only referred to, so it must outlive the
// painting. Size, view box and title are set here because they have to be known before painting
// begins.
extern "C" __attribute__((visibility("default"))) QPaintDevice* LemvoSvgModuleNewWriter(
    QIODevice& output, const QSize& size, const QString& title) {
    auto* svg = new QSvgGenerator;
    svg->setOutputDevice(&output);
    svg->setSize(size);
    svg->setViewBox(QRect(QPoint(0, 0), size));
    svg->setTitle(title);
    return svg;
}

// Never returns null for an unreadable file. The caller owns the drawing.
extern "C" __attribute__((visibility("default"))) lemvo::SvgDrawing* LemvoSvgModuleReadDrawing(
    const QString& fileName) {
    return new RendererDrawing(fileName);
}

extern "C" __attribute__((visibility("default"))) int LemvoSvgModuleVersion() {
    return lemvo::kSvgModuleVersion;
}
