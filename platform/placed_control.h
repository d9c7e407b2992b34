#pragma once

#include <cstdint>

#include <QPointer>
#include <QRect>
#include <QWidget>

#include "platform/resource_script.h"

namespace lemvo {

class DialogControl;

// One control of a dialog as built from its template line: what the builder
// makes and what the labels' naming reads.
struct PlacedControl {
    ControlTemplate::Kind kind = ControlTemplate::Kind::kStatic;
    int id = -1;
    std::uint32_t style = 0;
    QRect units;  // the template's rectangle, in dialog units
    QPointer<QWidget> widget;
    DialogControl* access = nullptr;  // the same object as `widget`, while that lives
};

}  // namespace lemvo
