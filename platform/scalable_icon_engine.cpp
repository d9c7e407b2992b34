/*
 * Draws an icon from an SVG file at the size asked for. Both paint() and pixmap() first call
 * actualSize(), which reads the drawing through Drawing() on first use and returns an empty size
 * when there is nothing to draw. That empty size is their only guard, so Render must stay behind
 * the check.
 */
#include "platform/scalable_icon_engine.h"

#include <utility>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include "platform/svg_module.h"

namespace lemvo {

ScalableIconEngine::ScalableIconEngine(QString fileName) : fileName_(std::move(fileName)) {}

ScalableIconEngine::~ScalableIconEngine() = default;

SvgDrawing* ScalableIconEngine::Drawing() {
    if (!read_) {
        // Set before the attempt, so a failed read is not repeated by this engine.
        read_ = true;
        if (const ModuleReadSvgDrawing read = LoadedSvgModule().readDrawing) {
            drawing_.reset(read(fileName_));
        }
    }
    return drawing_.get();
}

QSize ScalableIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State) {
    SvgDrawing* drawing = Drawing();
    if (drawing == nullptr) {
        return QSize();
    }
    QSize actual = drawing->DefaultSize();
    if (!actual.isEmpty()) {
        // A 32x16 drawing asked for at 48x48 becomes 48x24. A drawing without a size of its own
        // skips this and stays empty.
        actual.scale(size, Qt::KeepAspectRatio);
    }
    return actual;
}

void ScalableIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                               QIcon::State state) {
    QRect target(QPoint(), actualSize(rect.size(), mode, state));
    if (target.isEmpty()) {
        return;
    }
    target.moveCenter(rect.center());
    const QRectF bounds(target);
    Drawing()->Render(*painter, &bounds);
}

QPixmap ScalableIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    const QSize actual = actualSize(size, mode, state);
    if (actual.isEmpty()) {
        return QPixmap();
    }
    QImage image(actual, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without this they would show around the drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Drawing()->Render(painter, nullptr);
    painter.end();
    QPixmap drawn = QPixmap::fromImage(image);
    // Disabled, active and selected icons as the style makes them of the
    // normal one, as for every icon of the toolkit's.
    if (mode != QIcon::Normal && QApplication::instance() != nullptr) {
        QStyleOption option;
        option.palette = QApplication::palette();
        const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, drawn, &option);
        if (!generated.isNull()) {
            drawn = generated;
        }
    }
    return drawn;
}

QIconEngine* ScalableIconEngine::clone() const {
    // The copy gets only the file name and reads the drawing again when first used, since drawing_
    // has a single owner.
    return new ScalableIconEngine(fileName_);
}

QString ScalableIconEngine::key() const {
    return QStringLiteral("lemvo-scalable");
}

bool ScalableIconEngine::isNull() {
    // Looks only for the file, without loading the module, so an icon that is not null may still
    // draw nothing.
    return !QFile::exists(fileName_);
}

}  // namespace lemvo
