#include "ui/main_dialog.h"

#include <utility>

#include <QString>
#include <QWidget>

#include "files/mineral_file.h"
#include "model/dspacing_pair.h"
#include "model/order_q.h"
#include "model/read_number.h"
#include "platform/application.h"
#include "platform/help_engine.h"
#include "resources/main_dialog_ids.h"
#include "ui/analysis_dialog.h"
#include "ui/input_feedback.h"
#include "ui/mineral_editor.h"

namespace lemvo {

std::int16_t Ready = 0;
HWND MainDialogHandle = 0;

namespace {

namespace ids = main_dialog_ids;

// The default records: the main component and the second component.
constexpr int kDefaultMainSlot = 1;
constexpr int kDefaultSecondSlot = 5;

// The mineral table slot of a list selection (-1, no selection, is slot 0).
const MineralEntry& SlotOfSelection(int selection) {
    const int slot = selection + 1;
    if (slot < 0 || slot >= MineralTable::kSlots) {
        return gMineralTable.slot[0];
    }
    return gMineralTable.slot[static_cast<std::size_t>(slot)];
}

}  // namespace

TMainDialog::TMainDialog(TWindow* parent, std::string templateName)
    : TDialog(parent, std::move(templateName)) {}

TMainDialog::~TMainDialog() {
    // Editor windows destroyed with this dialog send their reload request to
    // no window.
    if (MainDialogHandle != 0 && MainDialogHandle == HWindow) {
        MainDialogHandle = 0;
    }
}

void TMainDialog::SetupWindow() {
    TDialog::SetupWindow();
    // Both edits stand under a "d-spacing" head: their names tell which
    // component each belongs to.
    for (const auto& [editId, name] : {std::pair{ids::kD1Edit, "Main component d-spacing"},
                                       std::pair{ids::kD2Edit, "Second component d-spacing"}}) {
        if (QWidget* edit = Control(editId)) {
            edit->setAccessibleName(QString::fromLatin1(name));
        }
    }
    MainDialogHandle = HWindow;
    LoadMineralList();
    InstallMainDialogFeedback(*this);
}

void TMainDialog::HandleCommand(int id, int code) {
    if (Ready == 1) {
        Ready = 0;
        Act(id, code);
    }
    Ready = 1;
}

void TMainDialog::Act(int id, int code) {
    switch (id) {
        case ids::kMainComponentList:
            ShowComponent(ids::kMainComponentList, ids::kD1Edit, code);
            break;
        case ids::kSecondComponentList:
            ShowComponent(ids::kSecondComponentList, ids::kD2Edit, code);
            break;
        case ids::kD1Edit:
        case ids::kD2Edit:
            RecomputeOrderQ();
            break;
        case ids::kEditButton:
            OpenMineralEditor();
            break;
        case ids::kHelpButton:
            AskHelpEngine(HWindow, "lemvo.hlp", HELP_INDEX, 0);
            break;
        case ids::kAnalysisButton:
            // Modal; afterwards the edits show the pair the analysis left.
            RunAnalysisDialog(this);
            break;
        case ids::kExitButton:
            CloseWindow();
            break;
        default:
            // Everything else, the cancel command of Escape included, does nothing.
            break;
    }
}

void TMainDialog::ShowComponent(int listId, int editId, int code) {
    SetDlgItemText(editId, SlotOfSelection(GetCurSel(listId)).DSpacingText);
    if (code == CBN_SELCHANGE) {
        RecomputeOrderQ();
    }
}

LRESULT TMainDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kReloadMessage:
            LoadMineralList();
            return 0;
        case WM_KEYUP:
            RecomputeOrderQ();
            return 0;
        default:
            return TDialog::HandleMessage(message, wParam, lParam);
    }
}

void TMainDialog::LoadMineralList() {
    Ready = 0;
    ResetContent(ids::kMainComponentList);
    ResetContent(ids::kSecondComponentList);
    const int count = ReadMineralFile(gMineralTable);
    for (int slot = 1; slot <= count; ++slot) {
        AddString(ids::kSecondComponentList, gMineralTable.slot[slot].Name);
        AddString(ids::kMainComponentList, gMineralTable.slot[slot].Name);
    }
    // A list selects its default record only when the file holds it; with fewer
    // records it has no selection, while the edit still shows the slot's text.
    SetCurSel(ids::kMainComponentList, count >= kDefaultMainSlot ? kDefaultMainSlot - 1 : -1);
    SetCurSel(ids::kSecondComponentList, count >= kDefaultSecondSlot ? kDefaultSecondSlot - 1 : -1);
    SetDlgItemText(ids::kD1Edit, gMineralTable.slot[kDefaultMainSlot].DSpacingText);
    SetDlgItemText(ids::kD2Edit, gMineralTable.slot[kDefaultSecondSlot].DSpacingText);
    Ready = 1;
}

void TMainDialog::RecomputeOrderQ() {
    gDSpacingPair.D1 = ReadFieldNumber(GetDlgItemText(ids::kD1Edit, kFieldBufferSize));
    gDSpacingPair.D2 = ReadFieldNumber(GetDlgItemText(ids::kD2Edit, kFieldBufferSize));
    const OrderFloats q = ComputeOrderQ(gDSpacingPair.D1, gDSpacingPair.D2);
    const auto qTexts = FormatQTexts(q);
    for (int order = 1; order <= kOrderCount; ++order) {
        gOrderQTable.Q[Order(order)] = q[Order(order)];
        SetDlgItemText(ids::QLabel(order), qTexts[Order(order)]);
    }
    const OrderNumbers ranking = RankOrders(gOrderQTable.Q);
    const auto rankTexts = FormatRankTexts(gOrderQTable.Q, ranking);
    for (int rank = 1; rank <= kOrderCount; ++rank) {
        SetDlgItemText(ids::RankLabel(rank), rankTexts[rank]);
    }
}

void TMainDialog::OpenMineralEditor() {
    auto* editor = new TMineralEditor(this, "", kMineralFileName);
    editor->Attr.Style = (editor->Attr.Style & ~WS_CHILD) | WS_VISIBLE | WS_POPUP | WS_CAPTION |
                         WS_SYSMENU | WS_THICKFRAME;
    editor->Attr.X = 25;
    editor->Attr.Y = 25;
    editor->Attr.W = 250;
    editor->Attr.H = 450;
    // The application owns the window from here on (and deletes it when it
    // cannot be created).
    if (TWindow* window = GetApplicationObject()->MakeWindow(editor)) {
        window->Show(SW_SHOWNORMAL);
    }
}

}  // namespace lemvo
