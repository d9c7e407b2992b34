// Item access by control id: each call forwards to the control's own
// DialogControl answers.
#include <QString>

#include "platform/dialog.h"
#include "platform/dialog_controls.h"
#include "platform/dialog_impl.h"
#include "platform/dir_list.h"
#include "platform/system_text.h"

namespace lemvo {

namespace {

// The first `count` characters (code points) of `text`.
QString FirstCharacters(const QString& text, int count) {
    if (count <= 0) {
        return QString();
    }
    qsizetype units = 0;
    int characters = 0;
    while (units < text.size() && characters < count) {
        // A surrogate pair is stepped over whole, so the cut never splits one; a lone surrogate
        // counts as one character. With count 2 and a text of "a", a paired character and "b" (4
        // units), units goes 0, 1, 3 and the first 3 units are returned.
        units += (text[units].isHighSurrogate() && units + 1 < text.size() &&
                  text[units + 1].isLowSurrogate())
                     ? 2
                     : 1;
        ++characters;
    }
    return text.left(units);
}

}  // namespace

void TDialog::SetDlgItemText(int id, std::string_view text) {
    if (DialogControl* control = dialog_->Access(id)) {
        control->SetControlText(FromSystemText(text));
    }
}

std::string TDialog::GetDlgItemText(int id, int bufferSize) const {
    const DialogControl* control = dialog_->Access(id);
    // bufferSize counts a terminator as well, as in a C buffer: a size of 1 leaves room for no
    // text, and a size of 10 yields at most 9 characters, counted before the conversion to system
    // text.
    if (control == nullptr || bufferSize <= 1) {
        return std::string();
    }
    return ToSystemText(FirstCharacters(control->ControlText(), bufferSize - 1));
}

void TDialog::CheckDlgButton(int id, int check) {
    if (DialogControl* control = dialog_->Access(id)) {
        // Every value other than BST_UNCHECKED checks the control.
        control->SetChecked(check != BST_UNCHECKED);
    }
}

int TDialog::IsDlgButtonChecked(int id) const {
    const DialogControl* control = dialog_->Access(id);
    // The && binds before the ?:, so an id without a control reads as BST_UNCHECKED.
    return control != nullptr && control->Checked() ? BST_CHECKED : BST_UNCHECKED;
}

void TDialog::ResetContent(int id) {
    if (DialogControl* control = dialog_->Access(id)) {
        control->ResetItems();
    }
}

int TDialog::AddItem(int id, const QString& text, const std::string* bytes) {
    DialogControl* control = dialog_->Access(id);
    // An id without a control gives -1, which cannot be mistaken for the index of an added item.
    return control != nullptr ? control->AddItem(text, bytes) : -1;
}

int TDialog::AddString(int id, std::string_view text) {
    return AddItem(id, FromSystemText(text), nullptr);
}

int TDialog::GetCurSel(int id) const {
    const DialogControl* control = dialog_->Access(id);
    return control != nullptr ? control->Selection() : -1;
}

void TDialog::SetCurSel(int id, int index) {
    if (DialogControl* control = dialog_->Access(id)) {
        control->Select(index);
    }
}

int TDialog::GetCount(int id) const {
    const DialogControl* control = dialog_->Access(id);
    return control != nullptr ? control->ItemCount() : 0;
}

std::string TDialog::ItemBytes(int id, int index) const {
    const DialogControl* control = dialog_->Access(id);
    return control != nullptr ? control->ItemBytes(index) : std::string();
}

std::string TDialog::GetText(int id, int index) const {
    return ItemBytes(id, index);
}

void TDialog::DlgDirList(std::string_view pattern, int id) {
    // Tested before the listing, so an id without a control costs no directory read.
    if (dialog_->Find(id) == nullptr) {
        return;
    }
    ResetContent(id);
    for (const DirListEntry& entry : ListPlainFiles(FromSystemText(pattern))) {
        // Hands over the entry's bytes beside its display text, where AddString passes nullptr.
        // The pointer is into the loop's entry, so it is good only while the listing lives.
        AddItem(id, entry.text, &entry.bytes);
    }
}

std::string TDialog::DlgDirSelect(int id) const {
    // GetCurSel can be -1, for instance when the id has no control; that index goes to ItemBytes
    // unchanged.
    return ItemBytes(id, GetCurSel(id));
}

}  // namespace lemvo
