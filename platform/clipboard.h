#pragma once

#include <cstdint>
#include <memory>

#include "drawing/drawing_surface.h"
#include "drawing/metafile.h"
#include "platform/platform_types.h"

namespace lemvo {

// The picture block handed to the clipboard: mapping mode, suggested size
// (0, 0: none) and the recorded picture.
struct MetafilePict {
    std::int16_t mm = MM_ANISOTROPIC;
    std::int16_t xExt = 0;
    std::int16_t yExt = 0;
    std::unique_ptr<Metafile> hMF;
};

// The program's clipboard. A picture handed over is kept here as the data of
// record and offered to other programs through the system clipboard as
// "image/svg+xml" and "image/png", rendered at the picture's frame.
//
// Opens the clipboard for `owner` (0: no owner window); false when it is
// already open.
bool OpenClipboard(HWND owner);
// Drops what the clipboard holds, here and on the system clipboard; false when
// the clipboard is not open.
bool EmptyClipboard();
// Hands `picture` over in `format`: only CF_METAFILEPICT with a picture is
// taken, and only while the clipboard is open. On success the clipboard owns
// the picture; what it refuses is released before the call returns.
bool SetClipboardData(int format, std::unique_ptr<MetafilePict> picture);
// False when the clipboard is not open.
bool CloseClipboard();

// The picture the clipboard holds, or nullptr.
const MetafilePict* ClipboardPicture();

// Tests make steps fail: a step set here answers false and does nothing.
struct ClipboardFaults {
    bool open = false;
    bool empty = false;
    bool setData = false;
    bool close = false;
};
void SetClipboardFaults(const ClipboardFaults& faults);
// Closes the clipboard, drops its picture and clears the faults.
void ResetClipboard();

}  // namespace lemvo
