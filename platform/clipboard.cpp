#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/picture_export.h"

namespace lemvo {

namespace {

struct ClipboardState {
    bool open = false;
    std::unique_ptr<MetafilePict> picture;
    ClipboardFaults faults;
};

ClipboardState& State() {
    static ClipboardState state;
    return state;
}

QClipboard* SystemClipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
               ? QGuiApplication::clipboard()
               : nullptr;
}

// The picture as other programs read it. A picture without a frame has no
// size to render at and stays with the program only.
void OfferToOtherPrograms(const Metafile& picture) {
    QClipboard* clipboard = SystemClipboard();
    if (clipboard == nullptr) {
        return;
    }
    auto data = std::make_unique<QMimeData>();
    const QByteArray svg = RenderPicture(picture, PictureFormat::kSvg);
    const QByteArray png = RenderPicture(picture, PictureFormat::kPng);
    if (!svg.isEmpty()) {
        data->setData("image/svg+xml", svg);
    }
    if (!png.isEmpty()) {
        data->setData("image/png", png);
    }
    clipboard->setMimeData(data.release());
}

}  // namespace

bool OpenClipboard(HWND /*owner*/) {
    ClipboardState& state = State();
    if (state.faults.open || state.open) {
        return false;
    }
    state.open = true;
    return true;
}

bool EmptyClipboard() {
    ClipboardState& state = State();
    if (state.faults.empty || !state.open) {
        return false;
    }
    state.picture.reset();
    if (QClipboard* clipboard = SystemClipboard()) {
        clipboard->clear();
    }
    return true;
}

bool SetClipboardData(int format, std::unique_ptr<MetafilePict> picture) {
    ClipboardState& state = State();
    if (state.faults.setData || !state.open || format != CF_METAFILEPICT || picture == nullptr ||
        picture->hMF == nullptr) {
        return false;  // `picture` is released here
    }
    state.picture = std::move(picture);
    OfferToOtherPrograms(*state.picture->hMF);
    return true;
}

bool CloseClipboard() {
    ClipboardState& state = State();
    if (state.faults.close || !state.open) {
        return false;
    }
    state.open = false;
    return true;
}

const MetafilePict* ClipboardPicture() {
    return State().picture.get();
}

void SetClipboardFaults(const ClipboardFaults& faults) {
    State().faults = faults;
}

void ResetClipboard() {
    ClipboardState& state = State();
    state.open = false;
    state.picture.reset();
    state.faults = {};
}

}  // namespace lemvo
