/*
 * Gives controls without text of their own a name for assistive tools, worked out from where the
 * controls lie. NameControlsAfterLabels walks the controls and asks NearestLabel for the texts on
 * chosen sides; that relies on NearestLabelControl, which compares rectangles in dialog units and
 * returns the closest candidate. Drop-down lists also ask NearestLabelControl directly, since they
 * need the label's widget and not just its text.
 */
#include "platform/accessible_names.h"

#include <algorithm>
#include <limits>

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>

namespace lemvo {

namespace {

using Kind = ControlTemplate::Kind;

// The height of one line of a control, in dialog units: a label beside a
// control sits on this first line.
constexpr int kLabelLineUnits = 12;

// Goes by the widget's class, not the control's kind: anything but a label or push button gives an
// empty text, which rules it out as a label. simplified() trims the ends and turns line breaks and
// runs of spaces into single spaces.
QString TextOf(const PlacedControl& control) {
    if (auto* label = qobject_cast<QLabel*>(control.widget.data())) {
        return label->text().simplified();
    }
    if (auto* button = qobject_cast<QPushButton*>(control.widget.data())) {
        return button->text().simplified();
    }
    return QString();
}

}  // namespace

QString NearestLabel(const std::vector<PlacedControl>& controls, const PlacedControl& target,
                     LabelSide side, bool buttons) {
    const PlacedControl* label = NearestLabelControl(controls, target, side, buttons);
    return label != nullptr ? TextOf(*label) : QString();
}

// The result points into `controls`, so it holds only while that vector is unchanged. `target`
// should be an element of it, because it is told apart from the others by address.
const PlacedControl* NearestLabelControl(const std::vector<PlacedControl>& controls,
                                         const PlacedControl& target, LabelSide side,
                                         bool buttons) {
    const QRect t = target.units;
    int bestGap = std::numeric_limits<int>::max();
    const PlacedControl* best = nullptr;
    for (const PlacedControl& other : controls) {
        const bool candidate =
            other.kind == Kind::kStatic || (buttons && other.kind == Kind::kPushButton);
        if (!candidate || &other == &target) {
            continue;
        }
        const QString text = TextOf(other);
        if (text.isEmpty()) {
            continue;
        }
        const QRect o = other.units;
        // A label beside the control sits on its first line.
        const int firstLine = std::min(t.height(), kLabelLineUnits);
        // Only the target's first line counts: for a list at y 20 and 40 high, a label starting at
        // y 31 still shares the row, one starting at y 32 does not.
        const bool rowOverlap = o.y() < t.y() + firstLine && o.y() + o.height() > t.y();
        const bool columnOverlap = o.x() < t.x() + t.width() && o.x() + o.width() > t.x();
        int gap = 0;
        bool placed = false;
        switch (side) {
            case LabelSide::kLeft:
                // Labels may run one unit into the control. One at x 10 and 41 wide ends at 51 and
                // still counts for a control at x 50, with a gap of -1.
                if (rowOverlap && o.x() + o.width() <= t.x() + 1) {
                    gap = t.x() - (o.x() + o.width());
                    placed = true;
                }
                break;
            case LabelSide::kAbove:
                if (columnOverlap && o.y() + o.height() <= t.y() + 1) {
                    gap = t.y() - (o.y() + o.height());
                    placed = true;
                }
                break;
            case LabelSide::kRight:
                if (rowOverlap && o.x() >= t.x() + t.width() - 1) {
                    gap = o.x() - (t.x() + t.width());
                    placed = true;
                }
                break;
        }
        // Strictly smaller, so that of equally near labels the first in the vector wins.
        if (placed && gap < bestGap) {
            bestGap = gap;
            best = &other;
        }
    }
    return best;
}

void NameControlsAfterLabels(const std::vector<PlacedControl>& controls) {
    for (const PlacedControl& control : controls) {
        // The kind is tested before the cast, which is valid only for a button widget. A radio
        // button with a text of its own needs no other name.
        const bool needsName =
            control.kind == Kind::kEdit || control.kind == Kind::kListBox ||
            control.kind == Kind::kComboBox ||
            (control.kind == Kind::kRadioButton &&
             static_cast<QAbstractButton*>(control.widget.data())->text().isEmpty());
        if (!needsName) {
            continue;
        }
        QString name = control.kind == Kind::kRadioButton
                           ? NearestLabel(controls, control, LabelSide::kRight, false)
                           : QString();
        // A radio button with no label on its right falls through to the same search as the
        // fields.
        if (name.isEmpty()) {
            const QString above = NearestLabel(controls, control, LabelSide::kAbove, false);
            QString left = NearestLabel(controls, control, LabelSide::kLeft, false);
            if (above.isEmpty() && left.isEmpty()) {
                // Push buttons are tried last, so that a button beside a field never displaces a
                // real label.
                left = NearestLabel(controls, control, LabelSide::kLeft, true);
            }
            name = above;
            if (!left.isEmpty()) {
                // The column head comes first: "Width" above and "Layer 2" on the left give "Width
                // Layer 2".
                name = name.isEmpty() ? left : name + u' ' + left;
            }
        }
        // With nothing found, an accessible name set earlier is left as it is.
        if (!name.isEmpty()) {
            control.widget->setAccessibleName(name);
        }
        // A drop-down list's own name is the item it shows, as assistive
        // tools expect of one; its label is tied to it instead, so that they
        // read the label as what labels the list.
        if (control.kind == Kind::kComboBox) {
            // The same order as for the name, but one label only: the left one is used just when
            // there is none above. Push buttons stay out, as only a QLabel can have a buddy.
            const PlacedControl* label =
                NearestLabelControl(controls, control, LabelSide::kAbove, false);
            if (label == nullptr) {
                label = NearestLabelControl(controls, control, LabelSide::kLeft, false);
            }
            if (auto* labelWidget =
                    label != nullptr ? qobject_cast<QLabel*>(label->widget.data()) : nullptr) {
                labelWidget->setBuddy(control.widget);
            }
        }
    }
}

}  // namespace lemvo
