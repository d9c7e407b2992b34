// The marks and notes on fields whose text does not read wholly as a number,
// on d-spacings of 0 or less and on measured orders switched off, in the main
// and the analysis window. This executable runs under a decimal-comma locale
// (LC_ALL=de_DE.UTF-8), where typing "14,2" is most likely.
#include "ui/input_feedback.h"

#include <functional>
#include <string>
#include <vector>

#include <QLineEdit>

#include "main_window_fixture.h"
#include "model/breadth_q_fit.h"
#include "model/peak_set.h"
#include "resources/analysis_dialog_ids.h"
#include "tests/model/worked_example.h"
#include "tests/support/analysis_dialog_script.h"
#include "ui/analysis_dialog.h"

namespace lemvo::testing {
namespace {

namespace analysis = analysis_dialog_ids;

const std::string kWorkedPeaks = test::WorkedPksText();

class InputFeedbackTest : public ProgramFixture {
  protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        WriteMinerals(kSixRecords);
    }

    void InAnalysis(TMainDialog& dialog, const std::function<void(TAnalysisDialog&)>& script) {
        bool ran = false;
        ScriptAnalysisDialog(ran, script);
        Click(dialog, ids::kAnalysisButton);
        ClearModalScripts();
        EXPECT_TRUE(ran);
    }

    // The note as a user's tools meet it: tooltip and accessible description
    // agree, and a mark stands in the field exactly when there is a note.
    static std::string Note(TDialog& dialog, int id) {
        QWidget* control = dialog.Control(id);
        const std::string note = FeedbackNote(control);
        EXPECT_EQ(ToSystemText(control->toolTip()), note) << id;
        EXPECT_EQ(ToSystemText(control->accessibleDescription()), note) << id;
        if (qobject_cast<QLineEdit*>(control) != nullptr) {
            EXPECT_EQ(HasFeedbackMark(control), !note.empty()) << id;
        }
        return note;
    }
};

struct TypedCase {
    const char* text;
    const char* note;
};

// The field keeps its text and the model reads it as it always did.
TEST_F(InputFeedbackTest, AnalysisFieldsSayWhatTheyReadAs) {
    dir_.Write("standard.pks", kWorkedPeaks);
    TMainDialog& main = Start();
    const std::vector<TypedCase> positions = {
        {"14,2", "reads as 14: the decimal separator is '.'"},
        {"abc", "reads as 0: \"abc\" is not a number"},
        {"1e40", "reads as 3.4028235e+38: the number is beyond the largest a field holds"},
        {"6.5", ""},
    };
    const std::vector<TypedCase> dSpacings = {
        {"0", "reads as 0: a d-spacing must be above 0 Å"},
        {"-3", "reads as -3: a d-spacing must be above 0 Å"},
        {"14,2", "reads as 14: the decimal separator is '.'"},
        {"x", "reads as 0: \"x\" is not a number; a d-spacing must be above 0 Å"},
        {"14.2", ""},
    };
    InAnalysis(main, [&](TAnalysisDialog& dialog) {
        for (const TypedCase& c : positions) {
            Retype(dialog, analysis::PositionEdit(1), c.text);
            EXPECT_EQ(Note(dialog, analysis::PositionEdit(1)), c.note) << c.text;
            EXPECT_EQ(Text(dialog, analysis::PositionEdit(1)), c.text);
        }
        Retype(dialog, analysis::PositionEdit(1), "14,2");
        Click(dialog, analysis::kUpdateButton);
        EXPECT_EQ(gPeakSet.position[Order(1)], 14.0f);
        for (const TypedCase& c : dSpacings) {
            Retype(dialog, analysis::kD1Edit, c.text);
            EXPECT_EQ(Note(dialog, analysis::kD1Edit), c.note) << c.text;
        }
        EXPECT_EQ(Note(dialog, analysis::BreadthEdit(1)), "");
    });
}

// An order measured but switched off is left out of the fit: its position
// field says so, and its switch carries the same description.
TEST_F(InputFeedbackTest, MeasuredOrderSwitchedOffIsPointedOut) {
    TMainDialog& main = Start();
    const std::string off =
        "order 2 is switched off: its position and breadth are left out of the fit";
    InAnalysis(main, [&](TAnalysisDialog& dialog) {
        // Without standard.pks every field shows 0.000 and no order is on.
        EXPECT_EQ(Note(dialog, analysis::PositionEdit(2)), "");
        Retype(dialog, analysis::PositionEdit(2), "12.46");
        EXPECT_EQ(Note(dialog, analysis::PositionEdit(2)), "");
        Retype(dialog, analysis::BreadthEdit(2), "0.55");
        EXPECT_EQ(Note(dialog, analysis::PositionEdit(2)), off);
        EXPECT_EQ(Note(dialog, analysis::OrderButton(2)), off);
        Click(dialog, analysis::kUpdateButton);
        EXPECT_EQ(gPeakSet.selected[Order(2)], 0);

        Click(dialog, analysis::OrderButton(2));
        EXPECT_EQ(Note(dialog, analysis::PositionEdit(2)), "");
        EXPECT_EQ(Note(dialog, analysis::OrderButton(2)), "");
        // Both notes at once: a misread position of an order switched off.
        Click(dialog, analysis::OrderButton(2));
        Retype(dialog, analysis::PositionEdit(2), "12,46");
        EXPECT_EQ(Note(dialog, analysis::PositionEdit(2)),
                  "reads as 12: the decimal separator is '.'; " + off);
    });
}

// In the main window too, and the field's own description comes back once
// the text reads wholly.
TEST_F(InputFeedbackTest, MainDialogDSpacingsSayWhatTheyReadAs) {
    TMainDialog& main = Start();
    const std::string ownDescription =
        ToSystemText(main.Control(ids::kD1Edit)->accessibleDescription());
    Retype(main, ids::kD1Edit, "14,2");
    EXPECT_EQ(Note(main, ids::kD1Edit), "reads as 14: the decimal separator is '.'");
    EXPECT_EQ(gDSpacingPair.D1, 14.0f);
    ClearEdit(main, ids::kD2Edit);
    EXPECT_EQ(Note(main, ids::kD2Edit), "reads as 0: a d-spacing must be above 0 Å");
    Retype(main, ids::kD1Edit, "14.2");
    EXPECT_EQ(FeedbackNote(main.Control(ids::kD1Edit)), "");
    EXPECT_FALSE(HasFeedbackMark(main.Control(ids::kD1Edit)));
    EXPECT_EQ(ToSystemText(main.Control(ids::kD1Edit)->accessibleDescription()), ownDescription);
}

}  // namespace
}  // namespace lemvo::testing
