#pragma once

#include <memory>

#include <QIconEngine>
#include <QString>

namespace lemvo {

class SvgDrawing;

// An icon drawn from an SVG file at whatever size is asked, keeping the
// drawing's proportions, centred. It does what the toolkit's SVG icon plugin
// does for a window icon without that plugin being looked for and loaded at
// the program's start; the drawing is read, through the SVG module
// (platform/svg_module.h), the first time a size is asked for. Without the
// module the icon draws nothing.
class ScalableIconEngine : public QIconEngine {
  public:
    explicit ScalableIconEngine(QString fileName);
    ~ScalableIconEngine() override;

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;
    bool isNull() override;

  private:
    // The drawing, read on the first call; null without the SVG module.
    SvgDrawing* Drawing();

    QString fileName_;
    bool read_ = false;
    std::unique_ptr<SvgDrawing> drawing_;
};

}  // namespace lemvo
