#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include "platform/picture_mime_data.h"

namespace lemvo {

namespace {

struct ClipboardState {
    bool open = false;
    std::unique_ptr<MetafilePict> picture;
    // What the system clipboard offers of the picture, while Qt keeps it.
    QPointer<PictureMimeData> offered;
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

// The picture as other programs read it, rendered when one of them asks.
void OfferToOtherPrograms(ClipboardState& state) {
    QClipboard* clipboard = SystemClipboard();
    if (clipboard == nullptr) {
        return;
    }
    auto* data = new PictureMimeData(*state.picture->hMF);
    state.offered = data;
    clipboard->setMimeData(data);  // Qt owns it from here
}

// Drops the picture of record; what the system clipboard may still hold of it
// no longer refers to it.
void DropPicture(ClipboardState& state) {
    if (state.offered != nullptr) {
        state.offered->Detach();
        state.offered = nullptr;
    }
    state.picture.reset();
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
    DropPicture(state);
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
    DropPicture(state);
    state.picture = std::move(picture);
    OfferToOtherPrograms(state);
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
    DropPicture(state);
    state.faults = {};
}

}  // namespace lemvo
