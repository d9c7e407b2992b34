#pragma once

#include <cstddef>
#include <string>

#include "platform/dialog.h"

namespace lemvo {

// The refinement results: the lines of the latest refinement log, sorted by
// their text (so by ascending 1 - R), and a double click on a line that makes
// its D1 and D2 the current d-spacings.
class TResultsDialog : public TDialog {
  public:
    TResultsDialog(TWindow* parent, std::string templateName);
    ~TResultsDialog() override;

    void SetupWindow() override;
    // Only a double click in the result list acts; every other command
    // (Enter and Escape among them) is ignored.
    void HandleCommand(int id, int code) override;

    // Where D1 and D2 are read from in a result line.
    static constexpr std::size_t kD1Offset = 10;
    static constexpr std::size_t kD2Offset = 19;
};

}  // namespace lemvo
