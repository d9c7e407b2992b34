#pragma once

#include <memory>

#include <QIconEngine>
#include <QString>

class QSvgRenderer;

namespace lemvo {

// An icon drawn from an SVG file at whatever size is asked, keeping the
// drawing's proportions, centred. It does what the toolkit's SVG icon plugin
// does for a window icon without that plugin being looked for and loaded at
// the program's start; the drawing is read the first time a size is asked for.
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
    QSvgRenderer& Renderer();

    QString fileName_;
    std::unique_ptr<QSvgRenderer> renderer_;
};

}  // namespace lemvo
