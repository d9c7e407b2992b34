#pragma once

// The analysis dialog driven by a test (header only: the window tests link the
// windows, the support library does not).

#include <gtest/gtest.h>

#include <functional>

#include "resources/analysis_dialog_ids.h"
#include "tests/support/scripted_environment.h"
#include "tests/support/user_actions.h"
#include "ui/analysis_dialog.h"

namespace lemvo::testing {

// Scripts the next modal dialog, which must be the analysis dialog: `script`
// drives it, then a click on "Close" ends it (with `close`; otherwise the
// script ends it itself). `ran` becomes true once the dialog has opened.
inline void ScriptAnalysisDialog(bool& ran, std::function<void(TAnalysisDialog&)> script,
                                 bool close = true) {
    PushModalScript([&ran, script = std::move(script), close](TDialog& dialog) {
        ran = true;
        auto* analysis = dynamic_cast<TAnalysisDialog*>(&dialog);
        ASSERT_NE(analysis, nullptr);
        script(*analysis);
        if (close) {
            ClickButton(dialog, analysis_dialog_ids::kCloseButton);
        }
    });
}

// Opens the analysis dialog as "Analysis..." does, lets `script` drive it and
// closes it.
inline void InAnalysisDialog(const std::function<void(TAnalysisDialog&)>& script) {
    bool ran = false;
    ScriptAnalysisDialog(ran, script);
    RunAnalysisDialog(nullptr);
    EXPECT_TRUE(ran);
}

}  // namespace lemvo::testing
