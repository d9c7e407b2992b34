/*
 * Records the plot as a metafile, then opens, empties, fills and closes the clipboard, the order
 * its calls need.
 */
#include "ui/copy_plot_to_clipboard.h"

#include <memory>

#include "drawing/draw_plot.h"
#include "drawing/metafile.h"
#include "platform/clipboard.h"
#include "platform/message_box.h"

namespace lemvo {

void CopyPlotToClipboard() {
    auto picture = std::make_unique<Metafile>();
    RecordPlot(*picture, kClipboardPlotWidth);

    auto block = std::make_unique<MetafilePict>();
    // Anisotropic mapping lets the picture stretch independently in width and height; extents of 0
    // suggest no size or aspect ratio to the pasting program.
    block->mm = MM_ANISOTROPIC;
    block->xExt = 0;
    block->yExt = 0;
    block->hMF = std::move(picture);

    if (!OpenClipboard(0)) {
        MessageBox(0, "Could´nt open clipboard!", "ERROR", MB_OK);
    }
    if (!EmptyClipboard()) {
        MessageBox(0, "Could´nt empty clipboard!", "ERROR", MB_OK);
    }
    // A refused block and its picture are released by the clipboard.
    if (!SetClipboardData(CF_METAFILEPICT, std::move(block))) {
        MessageBox(0, "Could´nt write to clipboard!", "ERROR", MB_OK);
    }
    CloseClipboard();
}

}  // namespace lemvo
