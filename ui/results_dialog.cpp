#include "ui/results_dialog.h"

#include <string>
#include <string_view>
#include <utility>

#include "model/dspacing_pair.h"
#include "model/read_number.h"
#include "model/refinement.h"
#include "resources/results_dialog_ids.h"

namespace lemvo {

namespace ids = results_dialog_ids;

namespace {

// The text from `offset` on; empty when the text is shorter.
std::string_view TextFrom(std::string_view text, std::size_t offset) {
    return offset < text.size() ? text.substr(offset) : std::string_view();
}

}  // namespace

TResultsDialog::TResultsDialog(TWindow* parent, std::string templateName)
    : TDialog(parent, std::move(templateName)) {}

TResultsDialog::~TResultsDialog() = default;

void TResultsDialog::SetupWindow() {
    TDialog::SetupWindow();
    ResetContent(ids::kResultList);
    // The list box keeps its entries sorted by their text as well, so the
    // lines come out by ascending 1 - R whatever their order in the log.
    for (const std::string& line : ListRefinementLines(gRefinementLog)) {
        AddString(ids::kResultList, line);
    }
}

void TResultsDialog::HandleCommand(int id, int code) {
    if (id != ids::kResultList || code != LBN_DBLCLK) {
        return;
    }
    const int index = GetCurSel(ids::kResultList);
    if (index < 0) {
        return;
    }
    const std::string text = GetText(ids::kResultList, index);
    // D1 begins after the blanks behind 1 - R, D2 after the blanks behind D1;
    // ReadNumber skips the blanks in front of each number.
    gDSpacingPair.D1 = ReadNumber(TextFrom(text, kD1Offset));
    gDSpacingPair.D2 = ReadNumber(TextFrom(text, kD2Offset));
    EndDialog(0);
}

}  // namespace lemvo
