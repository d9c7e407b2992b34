#pragma once

#include <QByteArray>
#include <QMimeData>
#include <QStringList>

namespace lemvo {

class Metafile;

// The clipboard's picture as other programs read it: "image/svg+xml" and
// "image/png", rendered at the picture's frame only when a program asks for a
// format (each at most once), so that a copy costs nothing until it is pasted.
// The picture stays the clipboard's; the clipboard lets go of it through
// Detach before the picture goes, and from then on nothing is offered.
class PictureMimeData : public QMimeData {
  public:
    explicit PictureMimeData(const Metafile& picture);

    void Detach();

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

  protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

  private:
    const Metafile* picture_;
    mutable QByteArray svg_;
    mutable QByteArray png_;
    mutable bool svgRendered_ = false;
    mutable bool pngRendered_ = false;
};

}  // namespace lemvo
