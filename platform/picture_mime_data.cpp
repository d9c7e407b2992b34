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

bool PictureMimeData::hasFormat(const QString& mime_type) const {
    return formats().contains(mime_type);
}

QVariant PictureMimeData::retrieveData(const QString& mime_type, QMetaType /*type*/) const {
    if (!hasFormat(mime_type)) {
        return {};
    }
    const bool svg = mime_type == QLatin1String(kSvgType);
    QByteArray& bytes = svg ? svg_ : png_;
    bool& rendered = svg ? svg_rendered_ : png_rendered_;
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
