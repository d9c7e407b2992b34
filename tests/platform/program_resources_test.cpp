// The program's resource script: its templates as the dialogs are built from
// them (ids, layout, tab order), the menu and the icon.
#include "platform/program_resources.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QSvgRenderer>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.h"
#include "platform/platform_types.h"
#include "platform/program_environment.h"
#include "platform/shade_control.h"
#include "resources/analysis_dialog_ids.h"
#include "resources/file_window_menu_ids.h"
#include "resources/main_dialog_ids.h"
#include "resources/results_dialog_ids.h"
#include "tests/support/scripted_environment.h"
#include "tests/support/user_actions.h"

namespace lemvo {
namespace {

using Kind = ControlTemplate::Kind;

// Checks the program's resource set from several sides. The parameterized fixture builds each
// dialog named here through TDialog and pairs template controls with the widgets made from them,
// so ids, geometry and tab order can be compared. Further tests hold the id constants against the
// templates, look up the menu and the icon, and compare the compiled table with a fresh parse of
// the embedded script. The active set is global, so the test that replaces it also restores it.
const char* const kDialogNames[] = {main_dialog_ids::kTemplateName,
                                    analysis_dialog_ids::kTemplateName,
                                    results_dialog_ids::kTemplateName};

// Gives both id and text for failure messages, since controls may share the id -1.
std::string Describe(const ControlTemplate& control) {
    return "control " + std::to_string(control.id) + " \"" + control.text + "\"";
}

// Each program dialog as the platform builds it from its template.
class ProgramDialogTest : public ::testing::TestWithParam<const char*> {
  protected:
    // Leaves `controls_[i]` and `widgets_[i]` describing the same control, which the tests rely on
    // when they index both. A fatal failure here keeps the test body from running but not
    // TearDown.
    void SetUp() override {
        dialogTemplate_ = ProgramResources().FindDialog(GetParam());
        ASSERT_NE(dialogTemplate_, nullptr);
        dialog_ = std::make_unique<TDialog>(nullptr, GetParam());
        ASSERT_TRUE(dialog_->Create());
        // The controls that are not panels or lines, in template order (which
        // their order among the dialog's children keeps; the panels and lines
        // were moved behind them).
        for (const ControlTemplate& control : dialogTemplate_->controls) {
            if (control.kind != Kind::kShade) {
                controls_.push_back(&control);
            }
        }
        // Three filters apply: the cast drops children that are not widgets, the ShadeControl test
        // drops panels and lines, and the name prefix drops helper widgets that do not come from
        // the template.
        for (QObject* child : dialog_->Widget()->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget != nullptr && dynamic_cast<ShadeControl*>(widget) == nullptr &&
                widget->objectName().startsWith(QStringLiteral("control_"))) {
                widgets_.push_back(widget);
            }
        }
        // Equal counts alone would let two swapped controls through, so the names are compared
        // pair by pair as well.
        ASSERT_EQ(widgets_.size(), controls_.size());
        for (std::size_t i = 0; i < controls_.size(); ++i) {
            ASSERT_EQ(widgets_[i]->objectName(),
                      QStringLiteral("control_%1").arg(controls_[i]->id));
        }
    }
    void TearDown() override {
        // The dialog can be missing here, because TearDown also runs when SetUp stopped before
        // creating it.
        if (dialog_) {
            dialog_->Destroy();
        }
        // Deletions still waiting are carried out now, so widgets of this dialog are gone before
        // the next one is built.
        ProcessPendingDeletes();
    }

    // Points into the resource set, as the entries of `controls_` do; the fixture owns neither,
    // and the set must stay in place while a test runs.
    const DialogTemplate* dialogTemplate_ = nullptr;
    std::unique_ptr<TDialog> dialog_;
    std::vector<const ControlTemplate*> controls_;
    std::vector<QWidget*> widgets_;
};

// The dialog addresses a control by the first one with its id: two controls
// that take input or show a text must not share one. (The shaded panels and
// lines carry ids nothing addresses.)
TEST_P(ProgramDialogTest, NoTwoControlsShareAnId) {
    std::vector<const ControlTemplate*> seen;
    for (const ControlTemplate& control : dialogTemplate_->controls) {
        // The id -1 may occur many times, so it is left out together with the panels and lines.
        if (control.kind == Kind::kShade || control.id == -1) {
            continue;
        }
        // Compares with each earlier control so that the message can name both. Three controls
        // with one id give three failures, one for each pair.
        for (const ControlTemplate* other : seen) {
            EXPECT_NE(other->id, control.id) << Describe(*other) << " and " << Describe(control);
        }
        seen.push_back(&control);
    }
}

// As built, with the fonts' real sizes (a text widened to fit, a drop-down
// list as high as its field), no control covers another, and each lies inside
// the dialog. The shaded panels and lines lie behind the others by design.
TEST_P(ProgramDialogTest, NoTwoControlsOverlapAndAllLieInsideTheDialog) {
    // rect() starts at (0, 0) and a child's geometry() is relative to its parent, so both are in
    // the same coordinates.
    const QRect client = dialog_->Widget()->rect();
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const QRect box = widgets_[i]->geometry();
        EXPECT_TRUE(client.contains(box)) << Describe(*controls_[i]) << " leaves the dialog";
        // Starting at i + 1 takes each pair once and never compares a control with itself; four
        // controls make six comparisons.
        for (std::size_t j = i + 1; j < controls_.size(); ++j) {
            // Touching is allowed: a box 10 wide at x 0 covers pixels 0 to 9 and does not
            // intersect one that starts at x 10.
            EXPECT_FALSE(box.intersects(widgets_[j]->geometry()))
                << Describe(*controls_[i]) << " overlaps " << Describe(*controls_[j]);
        }
    }
}

// Tab walks the tab stops in template order and comes round to the first;
// Shift+Tab walks them back.
TEST_P(ProgramDialogTest, TabFollowsTheTemplateOrder) {
    // The expected order comes from the template styles. Disabled controls cannot take the focus,
    // and static texts and shades are left out whatever their style says.
    std::vector<int> stops;
    for (const ControlTemplate& control : dialogTemplate_->controls) {
        if ((control.style & WS_TABSTOP) != 0 && (control.style & WS_DISABLED) == 0 &&
            control.kind != Kind::kStatic && control.kind != Kind::kShade) {
            stops.push_back(control.id);
        }
    }
    if (stops.empty()) {
        GTEST_SKIP() << "no tab stops";
    }
    // Key presses and focus need an active window, so the walk cannot start without it.
    ASSERT_TRUE(ActivateWindow(*dialog_));
    ASSERT_TRUE(FocusControl(*dialog_, stops.front()));
    // Begins with the control that has the focus now and adds one id per key press, so n stops
    // give n + 1 ids. Stops 1, 2, 3 must read 1, 2, 3, 1.
    std::vector<int> forward{FocusedControlId(*dialog_)};
    for (std::size_t step = 0; step < stops.size(); ++step) {
        PressKey(*dialog_, Qt::Key_Tab);
        forward.push_back(FocusedControlId(*dialog_));
    }
    std::vector<int> expected = stops;
    expected.push_back(stops.front());
    EXPECT_EQ(forward, expected);

    // The forward walk ended on the first stop, and the backward one begins there. For stops 1, 2,
    // 3 it must read 1, 3, 2, 1, which is the forward list reversed.
    std::vector<int> backward{FocusedControlId(*dialog_)};
    for (std::size_t step = 0; step < stops.size(); ++step) {
        PressKey(*dialog_, Qt::Key_Tab, Qt::ShiftModifier);
        backward.push_back(FocusedControlId(*dialog_));
    }
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(backward, expected);
}

INSTANTIATE_TEST_SUITE_P(EveryDialog, ProgramDialogTest, ::testing::ValuesIn(kDialogNames));

// The first control with `id` in template order, as the dialogs address them.
const ControlTemplate* FirstWithId(const DialogTemplate& dialog, int id) {
    for (const ControlTemplate& control : dialog.controls) {
        if (control.id == id) {
            return &control;
        }
    }
    // A null result lets the caller tell a missing id from a control of the wrong kind.
    return nullptr;
}

struct NamedId {
    // Used only in the failure trace; the lookup goes by `id`.
    const char* name;
    int id;
    Kind kind;
};

// Returns void because the fatal assertions need it. Such a failure ends this function only, so
// the first id without a control stops the remaining checks of that dialog.
void ExpectIds(const char* dialogName, const std::vector<NamedId>& ids) {
    const DialogTemplate* dialog = ProgramResources().FindDialog(dialogName);
    ASSERT_NE(dialog, nullptr);
    for (const NamedId& named : ids) {
        SCOPED_TRACE(std::string(dialogName) + " " + named.name);
        const ControlTemplate* control = FirstWithId(*dialog, named.id);
        ASSERT_NE(control, nullptr);
        // Existence alone is not enough: if an earlier control had the same id, the lookup would
        // find that one, and a different kind gives it away.
        EXPECT_EQ(control->kind, named.kind);
    }
}

TEST(ProgramResources, MainDialogIdsNameItsControls) {
    namespace ids = main_dialog_ids;
    std::vector<NamedId> named = {
        {"kMainComponentList", ids::kMainComponentList, Kind::kComboBox},
        {"kSecondComponentList", ids::kSecondComponentList, Kind::kComboBox},
        {"kD1Edit", ids::kD1Edit, Kind::kEdit},
        {"kD2Edit", ids::kD2Edit, Kind::kEdit},
        {"kEditButton", ids::kEditButton, Kind::kPushButton},
        {"kExitButton", ids::kExitButton, Kind::kPushButton},
        {"kHelpButton", ids::kHelpButton, Kind::kPushButton},
        {"kAnalysisButton", ids::kAnalysisButton, Kind::kPushButton},
        {"kQPanel", ids::kQPanel, Kind::kShade},
        {"kHeadDivider", ids::kHeadDivider, Kind::kShade},
        {"kColumnDivider", ids::kColumnDivider, Kind::kShade},
    };
    // These ids are computed from a row number, so all eight rows are tried; an error in the step
    // between rows would show at a later row even if the first is right.
    for (int l = 1; l <= 8; ++l) {
        named.push_back({"QLabel", ids::QLabel(l), Kind::kStatic});
        named.push_back({"RankLabel", ids::RankLabel(l), Kind::kStatic});
    }
    ExpectIds("DIALOG_1", named);
}

TEST(ProgramResources, AnalysisDialogIdsNameItsControls) {
    namespace ids = analysis_dialog_ids;
    std::vector<NamedId> named = {
        {"kD1Edit", ids::kD1Edit, Kind::kEdit},
        {"kD2Edit", ids::kD2Edit, Kind::kEdit},
        {"kFileLabel", ids::kFileLabel, Kind::kStatic},
        {"kFileList", ids::kFileList, Kind::kListBox},
        {"kSaveNameEdit", ids::kSaveNameEdit, Kind::kEdit},
        {"kSaveButton", ids::kSaveButton, Kind::kPushButton},
        {"kUpdateButton", ids::kUpdateButton, Kind::kPushButton},
        {"kCopyButton", ids::kCopyButton, Kind::kPushButton},
        {"kFineTuneButton", ids::kFineTuneButton, Kind::kPushButton},
        {"kCloseButton", ids::kCloseButton, Kind::kPushButton},
    };
    // Each order from 1 to 8 has a position field, a breadth field and a radio button, which adds
    // 24 entries to the ten above.
    for (int l = 1; l <= 8; ++l) {
        named.push_back({"PositionEdit", ids::PositionEdit(l), Kind::kEdit});
        named.push_back({"BreadthEdit", ids::BreadthEdit(l), Kind::kEdit});
        named.push_back({"OrderButton", ids::OrderButton(l), Kind::kRadioButton});
    }
    ExpectIds("SIMULIER", named);
}

TEST(ProgramResources, ResultsDialogIdsNameItsControls) {
    ExpectIds("DIALOG_2", {{"kResultList", results_dialog_ids::kResultList, Kind::kListBox}});
}

TEST(ProgramResources, EditorMenuHasOnlySaveAndQuit) {
    const ResourceScript& script = ProgramResources();
    ASSERT_EQ(script.menus.size(), 1u);
    const MenuTemplate* menu = script.FindMenu("FWMENU");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->items.size(), 1u);
    // The menu is two levels deep: the bar holds one popup, and the command with the id sits
    // inside it.
    const MenuItemTemplate& popup = menu->items[0];
    EXPECT_TRUE(popup.popup);
    EXPECT_EQ(popup.text, "After editing click here ...");
    ASSERT_EQ(popup.items.size(), 1u);
    EXPECT_FALSE(popup.items[0].popup);
    EXPECT_EQ(popup.items[0].text, "Save and Quit");
    EXPECT_EQ(popup.items[0].id, file_window_menu_ids::kSaveAndQuit);
    // Pins the number itself. The line above would still pass if the constant and the template
    // were changed together.
    EXPECT_EQ(popup.items[0].id, 101);
}

TEST(ProgramResources, TheOnlyIconIsIcon2AndItsImagesAreEmbedded) {
    const ResourceScript& script = ProgramResources();
    ASSERT_EQ(script.icons.size(), 1u);
    const IconResource* icon = script.FindIcon("ICON_2");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->fileName, "lemvo.svg");
    EXPECT_EQ(script.FindIcon("ICON_1"), nullptr);  // the main dialog's class icon lookup

    // A path that begins with ":/" is read from the Qt resources built into the program, so these
    // checks need no image file on disk.
    const QString svgPath = QString::fromStdString(ProgramResourcePath(icon->fileName));
    EXPECT_EQ(svgPath, ":/lemvo/resources/lemvo.svg");
    QSvgRenderer svg(svgPath);
    EXPECT_TRUE(svg.isValid());
    // The script's icon entry names only the SVG; the PNG is fetched by its own name and must be
    // square.
    const QImage png(QString::fromStdString(ProgramResourcePath("lemvo.png")));
    EXPECT_FALSE(png.isNull());
    EXPECT_EQ(png.width(), png.height());
}

TEST(ProgramResources, NamesMatchWithoutRegardToCase) {
    const ResourceScript& script = ProgramResources();
    // Compares addresses, so both spellings must lead to the very same template and not merely to
    // an equal one.
    EXPECT_EQ(script.FindDialog("simulier"), script.FindDialog("SIMULIER"));
    // Needed beside the line above, because two failed lookups would both give null and compare
    // equal.
    EXPECT_NE(script.FindDialog("simulier"), nullptr);
    EXPECT_EQ(script.FindDialog("Dialog_1"), script.FindDialog("DIALOG_1"));
    EXPECT_EQ(script.FindMenu("fwMenu"), script.FindMenu("FWMENU"));
    EXPECT_EQ(script.FindIcon("icon_2"), script.FindIcon("ICON_2"));
    EXPECT_EQ(script.FindDialog("DIALOG_3"), nullptr);
    // A name has to match in full; the beginning of an existing one is not enough.
    EXPECT_EQ(script.FindDialog("DIALOG_"), nullptr);
    EXPECT_EQ(script.FindMenu("SIMULIER"), nullptr);  // names are per resource type
}

TEST(ProgramResources, EmbeddedScriptIsTheSourceFile) {
    // Read from the source tree through a path fixed at build time, so the tree must still be
    // there when the test runs. The comparison is byte for byte.
    QFile source(QStringLiteral(LEMVO_SOURCE_DIR "/resources/lemvo.rc"));
    QFile embedded(QString::fromStdString(ProgramResourcePath("lemvo.rc")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    ASSERT_TRUE(embedded.open(QIODevice::ReadOnly));
    EXPECT_EQ(source.readAll(), embedded.readAll());
}

// The program starts from the table the build read the script into: the same
// templates, menus and icons as parsing the embedded script gives, field by
// field, texts with their bytes.
TEST(ProgramResources, TheBuildsTableIsTheParsedScript) {
    QFile embedded(QString::fromStdString(ProgramResourcePath("lemvo.rc")));
    ASSERT_TRUE(embedded.open(QIODevice::ReadOnly));
    const QByteArray bytes = embedded.readAll();
    // The length is passed explicitly, so parsing does not depend on a terminating zero. The view
    // points into `bytes`, which has to stay alive during the call.
    const ResourceScript parsed = ParseResourceScript(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), "lemvo.rc");
    // Keeps the comparisons below from passing on two empty sets.
    ASSERT_EQ(parsed.dialogs.size(), 3u);
    EXPECT_TRUE(CompiledProgramResources() == parsed);
    EXPECT_TRUE(EmbeddedResources() == parsed);
    // Field by field where the two part, so a difference is named.
    const ResourceScript compiled = CompiledProgramResources();
    // Bounded by both sizes, because the comparisons above are not fatal and the two sets may
    // differ in length when this loop runs.
    for (std::size_t d = 0; d < parsed.dialogs.size() && d < compiled.dialogs.size(); ++d) {
        const DialogTemplate& expected = parsed.dialogs[d];
        const DialogTemplate& actual = compiled.dialogs[d];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(actual.caption, expected.caption);
        // Fatal, so that one index is valid in both control lists.
        ASSERT_EQ(actual.controls.size(), expected.controls.size());
        for (std::size_t c = 0; c < expected.controls.size(); ++c) {
            EXPECT_TRUE(actual.controls[c] == expected.controls[c])
                << c << ": " << expected.controls[c].text << " " << expected.controls[c].id;
        }
    }
}

TEST(ProgramResources, ReplacementSetStandsInUntilRestored) {
    const ResourceScript empty;
    // The address is taken before the swap so that the last check can prove the same object is
    // back, not a newly built equal one.
    const ResourceScript* own = &ProgramResources();
    // The set is used in place and not copied, as the address check below shows. `empty` must
    // therefore outlive the replacement, which nullptr ends before the test returns.
    ReplaceProgramResources(&empty);
    EXPECT_EQ(&ProgramResources(), &empty);
    EXPECT_EQ(ProgramResources().FindDialog("DIALOG_1"), nullptr);
    ReplaceProgramResources(nullptr);
    EXPECT_EQ(&ProgramResources(), own);
}

}  // namespace
}  // namespace lemvo
