/*
 * Turns a dialog template into Qt widgets. For each template entry BuildControls converts the
 * rectangle to pixels, lets the builder for its kind make the widget and apply the styles special
 * to that kind, then sets what the kinds share: name, enabled state, focus policy and visibility.
 * The result is recorded as a PlacedControl. Stacking, the tab chain and the names taken from
 * labels follow after the loop, since they depend on more than one control.
 */
#include "platform/dialog_builder.h"

#include <QAbstractButton>
#include <QPushButton>

#include "platform/accessible_names.h"
#include "platform/dialog_controls.h"
#include "platform/dialog_units.h"
#include "platform/platform_types.h"
#include "platform/shade_control.h"
#include "platform/system_text.h"

namespace lemvo {

namespace {

using Kind = ControlTemplate::Kind;

// One control seen from two sides: as the widget Qt handles and as the DialogControl that item
// access talks to. Neither pointer owns it; the Qt parent does.
struct Built {
    QWidget* widget = nullptr;
    DialogControl* access = nullptr;
};

// Both conversions happen here, while the concrete type is known. QWidget and DialogControl are
// unrelated bases, so the two addresses can differ and one must not be cast statically to the
// other.
template <typename Control>
Built Make(Control* control) {
    return Built{control, control};
}

Built BuildEdit(QWidget* parent, const ControlTemplate& item, const QRect& pixels,
                const ControlNotify& notify) {
    const std::uint32_t low = item.style & 0xFFFFu;
    const bool multiLine = (low & ES_MULTILINE) != 0;
    // A multi-line edit is never limited to its width, whatever its ES_AUTOHSCROLL bit says.
    auto* edit = new DialogEdit(parent, !multiLine && (low & ES_AUTOHSCROLL) == 0);
    edit->blockSignals(true);
    edit->setText(FromSystemText(item.text));
    edit->setCursorPosition(0);
    edit->blockSignals(false);
    edit->setFrame((item.style & WS_BORDER) != 0);
    edit->setReadOnly((low & ES_READONLY) != 0);
    // Centring is tested first, so it wins when both bits are set; with neither, the edit keeps
    // its default alignment.
    if ((low & ES_CENTER) != 0) {
        edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    } else if ((low & ES_RIGHT) != 0) {
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    edit->SetNotify(notify);
    edit->setGeometry(pixels);
    return Make(edit);
}

Built BuildStatic(QWidget* parent, const ControlTemplate& item, const QRect& pixels) {
    const std::uint32_t low = item.style & 0xFFFFu;
    Qt::Alignment alignment = Qt::AlignLeft;
    // The low four bits hold one type number, not separate flags, so they are masked and compared
    // as a whole. Other types stay left-aligned.
    if ((low & 0x000Fu) == SS_CENTER) {
        alignment = Qt::AlignHCenter;
    } else if ((low & 0x000Fu) == SS_RIGHT) {
        alignment = Qt::AlignRight;
    }
    auto* label = new DialogStatic(parent, pixels, alignment);
    // May move or widen the label past its box. For a one-line box at x 100, 60 pixels wide, whose
    // text needs 80, a left-aligned label stays at 100, a centred one starts at 90 and a
    // right-aligned one at 80.
    label->SetTextFitted(FromSystemText(item.text));
    return Make(label);
}

Built BuildPushButton(QWidget* parent, const ControlTemplate& item, const QRect& pixels,
                      bool& defaultMarked, const ControlWiring& wiring) {
    const std::uint32_t low = item.style & 0xFFFFu;
    auto* button = new DialogPushButton(FromSystemText(item.text), parent);
    // With auto-default on, Qt may hand the default role to whichever button has the focus; here
    // it stays with the button marked below.
    button->setAutoDefault(false);
    // The first default push button of the template is the default one.
    if ((low & BS_TYPEMASK) == BS_DEFPUSHBUTTON && !defaultMarked) {
        button->setDefault(true);
        defaultMarked = true;
    }
    // The callback and the id are captured by value, because the connection outlives both the
    // caller's wiring and this pass over the template.
    QObject::connect(button, &QPushButton::clicked, wiring.connections,
                     [notify = wiring.notify, id = item.id] { notify(id, BN_CLICKED); });
    button->setGeometry(pixels);
    return Make(button);
}

Built BuildRadioButton(QWidget* parent, const ControlTemplate& item, const QRect& pixels,
                       const ControlWiring& wiring) {
    auto* radio = new DialogRadioButton(FromSystemText(item.text), parent);
    QObject::connect(radio, &QAbstractButton::clicked, wiring.connections,
                     [notify = wiring.notify, id = item.id] { notify(id, BN_CLICKED); });
    radio->setGeometry(pixels);
    return Make(radio);
}

Built BuildListBox(QWidget* parent, const ControlTemplate& item, const QRect& pixels,
                   const ControlNotify& notify) {
    const std::uint32_t low = item.style & 0xFFFFu;
    auto* list = new DialogListBox(parent);
    list->setFrameShape((item.style & WS_BORDER) != 0 ? QFrame::StyledPanel : QFrame::NoFrame);
    list->setVerticalScrollBarPolicy((item.style & WS_VSCROLL) != 0 ? Qt::ScrollBarAsNeeded
                                                                    : Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy((item.style & WS_HSCROLL) != 0 ? Qt::ScrollBarAsNeeded
                                                                      : Qt::ScrollBarAlwaysOff);
    // Set while the list is still empty: AddItem finds the place in a sorted list by halving it,
    // which works only if the earlier items went in sorted too.
    list->SetSorted((low & LBS_SORT) != 0);
    // Without LBS_NOTIFY the callback stays empty and the list's Notify does nothing.
    if ((low & LBS_NOTIFY) != 0) {
        list->SetNotify(notify);
    }
    list->setGeometry(pixels);
    return Make(list);
}

Built BuildComboBox(QWidget* parent, const ControlTemplate& item, const QRect& pixels,
                    const ControlNotify& notify) {
    const std::uint32_t low = item.style & 0xFFFFu;
    auto* combo = new DialogComboBox(parent);
    // The template's height includes the dropped-down list; the closed field
    // is as high as the font asks.
    const int closedHeight = combo->sizeHint().height();
    combo->SetSorted((low & CBS_SORT) != 0);
    combo->SetNotify(notify);
    combo->setGeometry(pixels.x(), pixels.y(), pixels.width(), closedHeight);
    // Must follow setGeometry, since the number of visible items is worked out from the field's
    // current height. A template height of 100 with a closed field of 20 and items of 16 leaves
    // (100 - 20) / 16 = 5 items.
    combo->SetDroppedHeight(pixels.height());
    return Make(combo);
}

Built BuildShade(QWidget* parent, const ControlTemplate& item, const QRect& pixels) {
    auto* shade = new ShadeControl(parent, item.style);
    shade->setGeometry(pixels);
    return Make(shade);
}

}  // namespace

bool IsFocusable(Kind kind) {
    return kind == Kind::kEdit || kind == Kind::kPushButton || kind == Kind::kRadioButton ||
           kind == Kind::kListBox || kind == Kind::kComboBox;
}

bool IsButton(Kind kind) {
    return kind == Kind::kPushButton || kind == Kind::kRadioButton;
}

std::vector<PlacedControl> BuildControls(QWidget* parent, const DialogTemplate& dialogTemplate,
                                         int baseX, int baseY, const ControlWiring& wiring) {
    std::vector<PlacedControl> controls;
    // Kept across the whole loop, so a second default push button in the template is built as an
    // ordinary one.
    bool defaultMarked = false;
    for (const ControlTemplate& item : dialogTemplate.controls) {
        const QRect pixels(DialogUnitsToPixelsX(item.x, baseX), DialogUnitsToPixelsY(item.y, baseY),
                           DialogUnitsToPixelsX(item.w, baseX),
                           DialogUnitsToPixelsY(item.h, baseY));
        const int id = item.id;
        const ControlNotify notify = [notify = wiring.notify, id](int code) { notify(id, code); };
        Built built;
        // A new kind needs a case here: without one, built.widget stays null and is used right
        // after the switch.
        switch (item.kind) {
            case Kind::kEdit:
                built = BuildEdit(parent, item, pixels, notify);
                break;
            case Kind::kStatic:
                built = BuildStatic(parent, item, pixels);
                break;
            case Kind::kPushButton:
                built = BuildPushButton(parent, item, pixels, defaultMarked, wiring);
                break;
            case Kind::kRadioButton:
                built = BuildRadioButton(parent, item, pixels, wiring);
                break;
            case Kind::kListBox:
                built = BuildListBox(parent, item, pixels, notify);
                break;
            case Kind::kComboBox:
                built = BuildComboBox(parent, item, pixels, notify);
                break;
            case Kind::kShade:
                built = BuildShade(parent, item, pixels);
                break;
        }
        QWidget* widget = built.widget;
        widget->setObjectName(QStringLiteral("control_%1").arg(id));
        widget->setEnabled((item.style & WS_DISABLED) == 0);
        if (IsFocusable(item.kind)) {
            // Without WS_TABSTOP the control can still be focused with the mouse, so it gets the
            // key filter as well.
            widget->setFocusPolicy((item.style & WS_TABSTOP) != 0 ? Qt::StrongFocus
                                                                  : Qt::ClickFocus);
            widget->installEventFilter(wiring.keyFilter);
        } else {
            widget->setFocusPolicy(Qt::NoFocus);
        }
        widget->setVisible((item.style & WS_VISIBLE) != 0);

        PlacedControl control;
        control.kind = item.kind;
        control.id = id;
        control.style = item.style;
        // Stays in dialog units, unlike the pixel rectangle given to the widget.
        control.units = QRect(item.x, item.y, item.w, item.h);
        control.widget = widget;
        control.access = built.access;
        // One entry per template item and no later reordering, so an index in this list is also
        // the control's place in the template.
        controls.push_back(control);
    }

    // Panels and lines lie behind every other control, in template order.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        // Each lower() sends its widget to the very bottom, hence the backward walk: with shades A
        // and B, B goes down first and A then lands beneath it.
        if (it->kind == Kind::kShade) {
            it->widget->lower();
        }
    }
    // Qt's own focus chain follows the tab order too (for assistive tools).
    QWidget* previous = nullptr;
    // Links neighbouring tab stops in pairs: stops A, B and C give A to B, then B to C. Controls
    // in between that are no tab stops are passed over.
    for (const PlacedControl& control : controls) {
        if (IsFocusable(control.kind) && (control.style & WS_TABSTOP) != 0) {
            if (previous != nullptr) {
                QWidget::setTabOrder(previous, control.widget);
            }
            previous = control.widget;
        }
    }
    // A label and its field are separate entries, so naming waits until the list is complete.
    NameControlsAfterLabels(controls);
    return controls;
}

}  // namespace lemvo
