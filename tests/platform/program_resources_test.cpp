// The program's resource script (every template, the menu, the icon) and the
// parser of the resource-script subset (syntax errors, strings, styles).
#include "platform/program_resources.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSvgRenderer>

#include <cstdint>
#include <string>
#include <vector>

#include "resources/analysis_dialog_ids.h"
#include "resources/file_window_menu_ids.h"
#include "resources/main_dialog_ids.h"
#include "resources/results_dialog_ids.h"
#include "tests/support/scripted_environment.h"

namespace lemvo {
namespace {

using Kind = ControlTemplate::Kind;

struct Row {
    int id;
    Kind kind;
    const char* className;
    std::string text;
    int x, y, w, h;
    std::uint32_t style;
};

constexpr std::uint32_t kDialogStyle = 0x80C80080;  // popup, caption, system menu, modal frame

// Style words of the controls.
constexpr std::uint32_t E = 0x50810000;  // edit: child, visible, border, tab stop
constexpr std::uint32_t L = 0x50020000;  // static: child, visible, group, left
constexpr std::uint32_t C = 0x50020001;  // static, centred
constexpr std::uint32_t B = 0x50010000;  // push button, tab stop
constexpr std::uint32_t D = 0x50010001;  // default push button, tab stop
constexpr std::uint32_t R = 0x50010004;  // radio button, tab stop
constexpr std::uint32_t F = 0x50A00003;  // list box: border, scroll bar, notify, sorted
constexpr std::uint32_t P = 0x50000001;  // shaded group panel
constexpr std::uint32_t H = 0x50000002;  // horizontal line
constexpr std::uint32_t V = 0x50000003;  // vertical line
constexpr std::uint32_t K = 0x50210003;  // drop-down list: scroll bar, tab stop

const char* const kEdit = "EDIT";
const char* const kStatic = "STATIC";
const char* const kButton = "BUTTON";
const char* const kShade = "BorShade";
const char* const kCombo = "COMBOBOX";
const char* const kList = "LISTBOX";

const std::vector<Row> kMainDialogRows = {
    {201, Kind::kComboBox, kCombo, "", 13, 17, 102, 45, K},
    {-1, Kind::kStatic, kStatic, "Main component", 16, 8, 72, 8, L},
    {-1, Kind::kShade, kShade, "", 7, 6, 171, 54, P},
    {203, Kind::kEdit, kEdit, "", 129, 17, 39, 12, E},
    {-1, Kind::kStatic, kStatic, "d-spacing", 132, 8, 38, 8, L},
    {202, Kind::kComboBox, kCombo, "", 13, 42, 102, 45, K},
    {-1, Kind::kStatic, kStatic, "Second component", 16, 33, 72, 8, L},
    {204, Kind::kEdit, kEdit, "", 129, 42, 39, 12, E},
    {-1, Kind::kStatic, kStatic, "d-spacing", 132, 33, 34, 8, L},
    {-1, Kind::kStatic, kStatic, "001:", 14, 81, 18, 8, L},
    {-1, Kind::kStatic, kStatic, "002:", 14, 89, 18, 8, L},
    {-1, Kind::kStatic, kStatic, "003:", 14, 97, 18, 8, L},
    {-1, Kind::kStatic, kStatic, "004:", 14, 105, 18, 8, L},
    {-1, Kind::kStatic, kStatic, "005:", 14, 113, 18, 8, L},
    {-1, Kind::kStatic, kStatic, "006:", 14, 121, 18, 8, L},
    {-1, Kind::kStatic, kStatic, "007:", 14, 129, 18, 8, L},
    {-1, Kind::kStatic, kStatic, "008:", 14, 137, 18, 8, L},
    {104, Kind::kShade, kShade, "", 5, 66, 60, 84, P},
    {210, Kind::kStatic, kStatic, "001:", 39, 81, 21, 8, L},
    {211, Kind::kStatic, kStatic, "002:", 39, 89, 21, 8, L},
    {212, Kind::kStatic, kStatic, "003:", 39, 97, 21, 8, L},
    {213, Kind::kStatic, kStatic, "004:", 39, 105, 21, 8, L},
    {214, Kind::kStatic, kStatic, "005:", 39, 113, 21, 8, L},
    {215, Kind::kStatic, kStatic, "006:", 39, 121, 21, 8, L},
    {216, Kind::kStatic, kStatic, "007:", 39, 129, 21, 8, L},
    {217, Kind::kStatic, kStatic, "008:", 39, 137, 21, 8, L},
    {-1, Kind::kStatic, kStatic, "Order", 11, 69, 24, 8, L},
    {-1, Kind::kStatic, kStatic, "Q", 43, 69, 16, 8, L},
    {104, Kind::kShade, kShade, "", 73, 66, 60, 84, P},
    {311, Kind::kStatic, kStatic, "001:", 93, 76, 18, 8, L},
    {312, Kind::kStatic, kStatic, "002:", 93, 84, 18, 8, L},
    {313, Kind::kStatic, kStatic, "003:", 93, 92, 18, 8, L},
    {314, Kind::kStatic, kStatic, "004:", 93, 100, 18, 8, L},
    {315, Kind::kStatic, kStatic, "005:", 93, 108, 18, 8, L},
    {316, Kind::kStatic, kStatic, "006:", 93, 116, 18, 8, L},
    {317, Kind::kStatic, kStatic, "007:", 93, 124, 18, 8, L},
    {318, Kind::kStatic, kStatic, "008:", 93, 132, 18, 8, L},
    {-1, Kind::kStatic, kStatic, "Max. broadening", 75, 67, 57, 8, L},
    {105, Kind::kShade, kShade, "", 6, 78, 57, 1, H},
    {106, Kind::kShade, kShade, "", 34, 67, 1, 81, V},
    {-1, Kind::kStatic, kStatic, "Min. broadening", 75, 140, 57, 8, L},
    {301, Kind::kPushButton, kButton, "Edit...", 137, 69, 41, 14, D},
    {1, Kind::kPushButton, kButton, "Exit", 137, 90, 41, 14, D},
    {302, Kind::kPushButton, kButton, "Help...", 137, 132, 41, 14, B},
    {305, Kind::kPushButton, kButton, "Analysis...", 137, 111, 41, 14, D},
};

const std::vector<Row> kAnalysisDialogRows = {
    {101, Kind::kEdit, kEdit, "123.45", 30, 32, 24, 12, E},
    {109, Kind::kEdit, kEdit, "123.45", 56, 32, 24, 12, E},
    {102, Kind::kEdit, kEdit, "", 30, 45, 24, 12, E},
    {110, Kind::kEdit, kEdit, "", 56, 45, 24, 12, E},
    {103, Kind::kEdit, kEdit, "", 30, 58, 24, 12, E},
    {111, Kind::kEdit, kEdit, "", 56, 58, 24, 12, E},
    {104, Kind::kEdit, kEdit, "", 30, 71, 24, 12, E},
    {112, Kind::kEdit, kEdit, "", 56, 71, 24, 12, E},
    {105, Kind::kEdit, kEdit, "", 30, 84, 24, 12, E},
    {113, Kind::kEdit, kEdit, "", 56, 84, 24, 12, E},
    {106, Kind::kEdit, kEdit, "", 30, 97, 24, 12, E},
    {114, Kind::kEdit, kEdit, "", 56, 97, 24, 12, E},
    {107, Kind::kEdit, kEdit, "", 30, 110, 24, 12, E},
    {115, Kind::kEdit, kEdit, "", 56, 110, 24, 12, E},
    {108, Kind::kEdit, kEdit, "", 30, 123, 24, 12, E},
    {116, Kind::kEdit, kEdit, "", 56, 123, 24, 12, E},
    {101, Kind::kShade, kShade, "", 1, 1, 323, 217, P},
    {-1, Kind::kStatic, kStatic, "001", 15, 34, 13, 8, L},
    {-1, Kind::kStatic, kStatic, "002", 15, 47, 13, 8, L},
    {-1, Kind::kStatic, kStatic, "003", 15, 60, 13, 8, L},
    {-1, Kind::kStatic, kStatic, "005", 15, 86, 13, 8, L},
    {-1, Kind::kStatic, kStatic, "004", 15, 73, 13, 8, L},
    {-1, Kind::kStatic, kStatic, "006", 15, 99, 13, 8, L},
    {-1, Kind::kStatic, kStatic, "007", 15, 112, 13, 8, L},
    {-1, Kind::kStatic, kStatic, "008", 15, 125, 13, 8, L},
    {130, Kind::kEdit, kEdit, "", 247, 198, 28, 12, E},
    {-1, Kind::kStatic, kStatic, "D1", 257, 190, 14, 8, L},
    {131, Kind::kEdit, kEdit, "", 287, 198, 27, 12, E},
    {-1, Kind::kStatic, kStatic, "D2", 296, 190, 10, 8, L},
    {-1, Kind::kShade, kShade, "", 241, 189, 78, 23, P},
    {191, Kind::kPushButton, kButton, "Copy to clipboard", 151, 174, 78, 10, B},
    {198, Kind::kPushButton, kButton, "Fine-tune d-spacings", 241, 174, 78, 10, B},
    {195, Kind::kPushButton, kButton, "Update!", 90, 172, 52, 13, D},
    {-1, Kind::kShade, kShade, "", 4, 6, 79, 132, P},
    {-1, Kind::kShade, kShade, "", 4, 144, 79, 69, P},
    {-1, Kind::kStatic, kStatic, "Pos.:", 33, 23, 18, 8, L},
    {-1, Kind::kStatic, kStatic, "Breadth:", 54, 23, 27, 8, L},
    {200, Kind::kListBox, kList, "Files:", 10, 155, 66, 57, F},
    {-1, Kind::kShade, kShade, "", 11, 10, 66, 10, P},
    {122, Kind::kStatic, kStatic, "Text", 17, 11, 54, 8, C},
    {-1, Kind::kStatic, kStatic, "Another file?", 10, 145, 64, 8, L},
    {114, Kind::kShade, kShade, "", 89, 189, 89, 23, P},
    {120, Kind::kPushButton, kButton, "Save as:", 95, 195, 38, 11, B},
    {121, Kind::kEdit, kEdit, "", 140, 194, 34, 12, E},
    {192, Kind::kPushButton, kButton, "Close", 192, 192, 30, 17, B},
    {310, Kind::kRadioButton, kButton, "", 7, 32, 7, 12, R},
    {311, Kind::kRadioButton, kButton, "", 7, 45, 7, 12, R},
    {312, Kind::kRadioButton, kButton, "", 7, 58, 7, 12, R},
    {313, Kind::kRadioButton, kButton, "", 7, 71, 7, 12, R},
    {314, Kind::kRadioButton, kButton, "", 7, 84, 7, 12, R},
    {315, Kind::kRadioButton, kButton, "", 7, 97, 7, 12, R},
    {316, Kind::kRadioButton, kButton, "", 7, 110, 7, 12, R},
    {317, Kind::kRadioButton, kButton, "", 7, 123, 7, 12, R},
};

const std::vector<Row> kResultsDialogRows = {
    {101, Kind::kListBox, kList, "", 17, 42, 116, 125, 0x50A20043},
    {102, Kind::kShade, kShade, "", 8, 9, 135, 158, P},
    {-1, Kind::kStatic, kStatic,
     std::string(5, ' ') + "1-R" + std::string(10, ' ') + "D1" + std::string(14, ' ') + "D2", 14,
     30, 119, 8, L},
    {-1, Kind::kShade, kShade, "", 12, 13, 126, 12, P},
    {-1, Kind::kStatic, kStatic, "Select a result by double click", 26, 15, 102, 8, L},
};

struct DialogHead {
    const char* name;
    const char* caption;
    int x, y, w, h;
    const std::vector<Row>* rows;
};

const DialogHead kDialogs[] = {
    {"DIALOG_1", "Lemvo V.1.0   Release 2", 18, 18, 184, 153, &kMainDialogRows},
    {"SIMULIER", "Lemvo refinement", 8, 17, 325, 218, &kAnalysisDialogRows},
    {"DIALOG_2", "Refinement Results", 18, 18, 152, 179, &kResultsDialogRows},
};

TEST(ProgramResources, EveryDialogTemplateIsAsDesigned) {
    const ResourceScript& script = ProgramResources();
    ASSERT_EQ(script.dialogs.size(), 3u);
    for (const DialogHead& head : kDialogs) {
        SCOPED_TRACE(head.name);
        const DialogTemplate* dialog = script.FindDialog(head.name);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->name, head.name);
        EXPECT_EQ(dialog->caption, head.caption);
        EXPECT_EQ(dialog->className, "bordlg");
        EXPECT_EQ(dialog->x, head.x);
        EXPECT_EQ(dialog->y, head.y);
        EXPECT_EQ(dialog->w, head.w);
        EXPECT_EQ(dialog->h, head.h);
        EXPECT_EQ(dialog->style, kDialogStyle);
        EXPECT_EQ(dialog->fontName, "");
        EXPECT_EQ(dialog->fontSize, 0);
        const std::vector<Row>& rows = *head.rows;
        ASSERT_EQ(dialog->controls.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE("control " + std::to_string(i + 1));
            const ControlTemplate& control = dialog->controls[i];
            const Row& row = rows[i];
            EXPECT_EQ(control.id, row.id);
            EXPECT_EQ(control.kind, row.kind);
            EXPECT_EQ(control.className, row.className);
            EXPECT_EQ(control.text, row.text);
            EXPECT_EQ(control.x, row.x);
            EXPECT_EQ(control.y, row.y);
            EXPECT_EQ(control.w, row.w);
            EXPECT_EQ(control.h, row.h);
            EXPECT_EQ(control.style, row.style);
        }
    }
}

// The first control with `id` in template order, as the dialogs address them.
const ControlTemplate* FirstWithId(const DialogTemplate& dialog, int id) {
    for (const ControlTemplate& control : dialog.controls) {
        if (control.id == id) {
            return &control;
        }
    }
    return nullptr;
}

struct NamedId {
    const char* name;
    int id;
    Kind kind;
};

void ExpectIds(const char* dialogName, const std::vector<NamedId>& ids) {
    const DialogTemplate* dialog = ProgramResources().FindDialog(dialogName);
    ASSERT_NE(dialog, nullptr);
    for (const NamedId& named : ids) {
        SCOPED_TRACE(std::string(dialogName) + " " + named.name);
        const ControlTemplate* control = FirstWithId(*dialog, named.id);
        ASSERT_NE(control, nullptr);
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
    const MenuItemTemplate& popup = menu->items[0];
    EXPECT_TRUE(popup.popup);
    EXPECT_EQ(popup.text, "After editing click here ...");
    ASSERT_EQ(popup.items.size(), 1u);
    EXPECT_FALSE(popup.items[0].popup);
    EXPECT_EQ(popup.items[0].text, "Save and Quit");
    EXPECT_EQ(popup.items[0].id, file_window_menu_ids::kSaveAndQuit);
    EXPECT_EQ(popup.items[0].id, 101);
}

TEST(ProgramResources, TheOnlyIconIsIcon2AndItsImagesAreEmbedded) {
    const ResourceScript& script = ProgramResources();
    ASSERT_EQ(script.icons.size(), 1u);
    const IconResource* icon = script.FindIcon("ICON_2");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->fileName, "lemvo.svg");
    EXPECT_EQ(script.FindIcon("ICON_1"), nullptr);  // the main dialog's class icon lookup

    const QString svgPath = QString::fromStdString(ProgramResourcePath(icon->fileName));
    EXPECT_EQ(svgPath, ":/lemvo/resources/lemvo.svg");
    QSvgRenderer svg(svgPath);
    EXPECT_TRUE(svg.isValid());
    const QImage png(QString::fromStdString(ProgramResourcePath("lemvo.png")));
    EXPECT_FALSE(png.isNull());
    EXPECT_EQ(png.width(), png.height());
}

TEST(ProgramResources, NamesMatchWithoutRegardToCase) {
    const ResourceScript& script = ProgramResources();
    EXPECT_EQ(script.FindDialog("simulier"), script.FindDialog("SIMULIER"));
    EXPECT_NE(script.FindDialog("simulier"), nullptr);
    EXPECT_EQ(script.FindDialog("Dialog_1"), script.FindDialog("DIALOG_1"));
    EXPECT_EQ(script.FindMenu("fwMenu"), script.FindMenu("FWMENU"));
    EXPECT_EQ(script.FindIcon("icon_2"), script.FindIcon("ICON_2"));
    EXPECT_EQ(script.FindDialog("DIALOG_3"), nullptr);
    EXPECT_EQ(script.FindDialog("DIALOG_"), nullptr);
    EXPECT_EQ(script.FindMenu("SIMULIER"), nullptr);  // names are per resource type
}

TEST(ProgramResources, EmbeddedScriptIsTheSourceFile) {
    QFile source(QStringLiteral(LEMVO_SOURCE_DIR "/resources/lemvo.rc"));
    QFile embedded(QString::fromStdString(ProgramResourcePath("lemvo.rc")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    ASSERT_TRUE(embedded.open(QIODevice::ReadOnly));
    EXPECT_EQ(source.readAll(), embedded.readAll());
}

TEST(ProgramResources, ReplacementSetStandsInUntilRestored) {
    const ResourceScript empty;
    const ResourceScript* own = &ProgramResources();
    ReplaceProgramResources(&empty);
    EXPECT_EQ(&ProgramResources(), &empty);
    EXPECT_EQ(ProgramResources().FindDialog("DIALOG_1"), nullptr);
    ReplaceProgramResources(nullptr);
    EXPECT_EQ(&ProgramResources(), own);
}

}  // namespace
}  // namespace lemvo
