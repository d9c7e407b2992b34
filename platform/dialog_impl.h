#pragma once

// The inner state of a TDialog, shared by the files that implement it:
// dialog.cpp (creation and commands), dialog_keyboard.cpp, dialog_modal_run.cpp
// and dialog_items.cpp.

#include <cstddef>
#include <memory>
#include <vector>

#include <QEventLoop>
#include <QObject>

#include "platform/dialog.h"
#include "platform/dialog_builder.h"
#include "platform/dialog_control.h"
#include "platform/dialog_keyboard.h"
#include "platform/platform_types.h"

namespace lemvo {

// A modal run under way: its loop, and the result once it has ended.
struct ModalRun {
    QEventLoop* loop = nullptr;
    int result = IDCANCEL;
    bool ended = false;
};

struct TDialog::DialogImpl {
    std::vector<PlacedControl> controls;
    // Context of the button connections: deleting it disconnects them.
    std::unique_ptr<QObject> connections;
    std::unique_ptr<DialogKeyFilter> keyFilter;
    int baseX = 8;
    int baseY = 16;
    bool modal = false;
    std::shared_ptr<ModalRun> run;

    // The first control with `id` whose widget lives; nullptr when none.
    const PlacedControl* Find(int id) const {
        for (const PlacedControl& control : controls) {
            if (control.id == id && control.widget) {
                return &control;
            }
        }
        return nullptr;
    }

    // The item access of control `id`; nullptr when there is no such control.
    DialogControl* Access(int id) const {
        const PlacedControl* control = Find(id);
        return control != nullptr ? control->access : nullptr;
    }

    // The index of the control behind `widget` (or one of its parts); -1 when none.
    int IndexOf(const QWidget* widget) const {
        if (widget == nullptr) {
            return -1;
        }
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const QWidget* own = controls[i].widget;
            if (own != nullptr && (own == widget || own->isAncestorOf(widget))) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    bool CanFocus(std::size_t index) const {
        const PlacedControl& control = controls[index];
        return IsFocusable(control.kind) && control.widget && !control.widget->isHidden() &&
               control.widget->isEnabled();
    }
};

}  // namespace lemvo
