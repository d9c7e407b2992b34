#pragma once

#include <cstdint>

#include <QFrame>

#include "platform/dialog_control.h"

namespace lemvo {

// The shaded control of the dialogs: a shaded group panel (SHADE_PANEL), a
// horizontal (SHADE_HLINE) or a vertical (SHADE_VLINE) dividing line. It lies
// behind the other controls and lets the mouse through to them.
class ShadeControl : public QFrame, public DialogControl {
  public:
    // `style`: the control's style word; its low four bits choose the kind
    // (anything else draws a panel).
    ShadeControl(QWidget* parent, std::uint32_t style);

    std::uint32_t Kind() const { return kind_; }

  private:
    std::uint32_t kind_;
};

}  // namespace lemvo
