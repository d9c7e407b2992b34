/*
 * Draws a sunken panel or dividing line as a plain Qt frame, its kind taken from the masked style:
 * 0x50000002 leaves 2, a horizontal line.
 */
#include "platform/shade_control.h"

#include "platform/accessibility.h"
#include "platform/platform_types.h"

namespace lemvo {

ShadeControl::ShadeControl(QWidget* parent, std::uint32_t style)
    : QFrame(parent), kind_(style & SHADE_TYPEMASK) {
    InstallAccessibleInterfaces();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    switch (kind_) {
        case SHADE_HLINE:
            setFrameStyle(QFrame::HLine | QFrame::Sunken);
            break;
        case SHADE_VLINE:
            setFrameStyle(QFrame::VLine | QFrame::Sunken);
            break;
        default:
            // Other values are stored as a panel too, so Kind() returns one of the three known
            // kinds.
            kind_ = SHADE_PANEL;
            setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
            break;
    }
    setLineWidth(1);
}

}  // namespace lemvo
