#include "platform/accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>

#include "platform/dialog_controls.h"
#include "platform/platform_types.h"
#include "platform/shade_control.h"
#include "platform/window_widget.h"

namespace lemvo {

namespace {

// A drop-down list: its name and value the item it shows (its accessible name,
// the label, while it shows none); its one child is the list it drops down.
class AccessibleDropDown : public QAccessibleWidget {
  public:
    explicit AccessibleDropDown(QComboBox* combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    int childCount() const override { return Combo()->view() != nullptr ? 1 : 0; }

    QAccessibleInterface* child(int index) const override {
        if (index != 0 || Combo()->view() == nullptr) {
            return nullptr;
        }
        return QAccessible::queryAccessibleInterface(Combo()->view());
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && Combo()->view() != nullptr && child->object() == Combo()->view()
                   ? 0
                   : -1;
    }

    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name: {
                // The item shown, as assistive tools expect of a drop-down
                // list (they announce a change of pick as a change of name);
                // its label labels it through the label's buddy. With no item
                // shown, the label.
                const QString shown = Combo()->currentText();
                return shown.isEmpty() ? QAccessibleWidget::text(t) : shown;
            }
            case QAccessible::Value:
                return Combo()->currentText();
            default:
                return QAccessibleWidget::text(t);
        }
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override {
        if (actionName == showMenuAction() || actionName == pressAction()) {
            if (Combo()->view() != nullptr && Combo()->view()->isVisible()) {
                Combo()->hidePopup();
            } else {
                Combo()->showPopup();
            }
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

  private:
    QComboBox* Combo() const { return static_cast<QComboBox*>(object()); }
};

// The platform's widget classes declare no meta-objects of their own, so the
// factory recognises them by type, whatever class name it is asked for.
QAccessibleInterface* PlatformInterface(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    if (auto* window = dynamic_cast<WindowWidget*>(object)) {
        if (!window->isWindow()) {
            return nullptr;
        }
        return new QAccessibleWidget(
            window, window->IsDialog() ? QAccessible::Dialog : QAccessible::Window);
    }
    // A window of plain widgets (the pattern window, the details view) is a
    // window to assistive tools, not a filler.
    if (auto* widget = static_cast<QWidget*>(object);
        widget->windowType() == Qt::Window && dynamic_cast<WindowWidget*>(object) == nullptr &&
        widget->metaObject()->className() == className) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    if (auto* shade = dynamic_cast<ShadeControl*>(object)) {
        return new QAccessibleWidget(
            shade, shade->Kind() == SHADE_PANEL ? QAccessible::Grouping : QAccessible::Separator);
    }
    if (auto* combo = dynamic_cast<DialogComboBox*>(object)) {
        return new AccessibleDropDown(combo);
    }
    return nullptr;
}

}  // namespace

void InstallAccessibleInterfaces() {
    static const bool installed = [] {
        QAccessible::installFactory(&PlatformInterface);
        return true;
    }();
    static_cast<void>(installed);
}

}  // namespace lemvo
