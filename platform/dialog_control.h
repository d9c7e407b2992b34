#pragma once

#include <string>

#include <QString>

namespace lemvo {

// What a dialog's item access asks of each of its controls. Every control
// answers what it holds and keeps the rest of the defaults: an edit or a text
// has a text, a radio button a check, a list its items; asked for anything else
// a control does nothing and reads as empty, -1 or unchecked.
class DialogControl {
  public:
    virtual ~DialogControl() = default;

    // The control's text as the program sets it (an edit notifies; a static
    // text fits its box to it); as read: an edit's or a label's text, a
    // drop-down list's selected item.
    virtual void SetControlText(const QString&) {}
    virtual QString ControlText() const { return QString(); }

    // The check of a button that has one.
    virtual void SetChecked(bool) {}
    virtual bool Checked() const { return false; }

    // The items of a list box or drop-down list; indexes count from 0, -1 is
    // no selection. AddItem keeps `bytes` (when given) as the item's own bytes
    // and returns the new item's index.
    virtual void ResetItems() {}
    virtual int AddItem(const QString&, const std::string*) { return -1; }
    virtual int Selection() const { return -1; }
    virtual void Select(int) {}
    virtual int ItemCount() const { return 0; }
    // The bytes of item `index` (its text's, unless it was added with bytes of
    // its own); empty when out of range.
    virtual std::string ItemBytes(int) const { return std::string(); }

    // The dialog's window goes: no more notifications from here on.
    virtual void StopNotifying() {}
};

}  // namespace lemvo
