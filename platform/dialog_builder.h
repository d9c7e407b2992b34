#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QPointer>
#include <QRect>
#include <QWidget>

#include "platform/placed_control.h"
#include "platform/resource_script.h"

class QObject;

namespace lemvo {

// Whether controls of `kind` take the keyboard focus / are buttons.
bool IsFocusable(ControlTemplate::Kind kind);
bool IsButton(ControlTemplate::Kind kind);

// What the controls of a dialog are connected to while they are built.
struct ControlWiring {
    // Receives every notification: (control id, notification code).
    std::function<void(int id, int code)> notify;
    // Context of the button connections: deleting it disconnects them.
    QObject* connections = nullptr;
    // Installed on each control that takes the focus (the dialog's keyboard).
    QObject* keyFilter = nullptr;
};

// Builds the controls of `dialogTemplate` on `parent`, in template order (the
// creation and tab order), placed with the dialog base units `baseX`, `baseY`:
// panels and lines lie behind the other controls, Qt's focus chain follows the
// tab stops, and the fields are named for assistive tools after their labels.
std::vector<PlacedControl> BuildControls(QWidget* parent, const DialogTemplate& dialogTemplate,
                                         int baseX, int baseY, const ControlWiring& wiring);

}  // namespace lemvo
