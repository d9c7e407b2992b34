/*
 * Offers a picture as SVG and PNG mime data and renders each format only when it is first asked
 * for, keeping the bytes for later requests. The picture is held by address, not copied, so it
 * must outlive this object or be let go with Detach, after which no format is offered, not even
 * one already rendered.
 */
#include "platform/picture_mime_data.h"

#include "drawing/metafile.h"
#include "platform/picture_export.h"

namespace lemvo {

namespace {

constexpr const char* kSvgType = "image/svg+xml";
constexpr const char* kPngType = "image/png";

}  // namespace

PictureMimeData::PictureMimeData(const Metafile& picture) : picture_(&picture) {}

void PictureMimeData::Detach() {
    picture_ = nullptr;
}

QStringList PictureMimeData::formats() const {
    // A picture without a frame has no size to render at and stays with the
    // program only.
    if (picture_ == nullptr || picture_->FrameWidth() <= 0 || picture_->FrameHeight() <= 0) {
        return {};
    }
    return {kSvgType, kPngType};
}

bool PictureMimeData::hasFormat(const QString& mimeType) const {
    return formats().contains(mimeType);
}

QVariant PictureMimeData::retrieveData(const QString& mimeType, QMetaType /*type*/) const {
    // Also keeps a detached picture from being dereferenced below.
    if (!hasFormat(mimeType)) {
        return {};
    }
    const bool svg = mimeType == QLatin1String(kSvgType);
    QByteArray& bytes = svg ? svg_ : png_;
    bool& rendered = svg ? svgRendered_ : pngRendered_;
    // A separate flag, so a rendering that came out empty is not tried again.
    if (!rendered) {
        bytes = RenderPicture(*picture_, svg ? PictureFormat::kSvg : PictureFormat::kPng);
        rendered = true;
    }
    if (bytes.isEmpty()) {
        return {};
    }
    return bytes;
}

}  // namespace lemvo
