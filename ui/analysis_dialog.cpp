#include "ui/analysis_dialog.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <QTimer>

#include "files/peak_file.h"
#include "model/ascii_case.h"
#include "model/breadth_q_fit.h"
#include "model/dspacing_pair.h"
#include "model/number_text.h"
#include "model/peak_set.h"
#include "model/read_number.h"
#include "model/refinement.h"
#include "platform/application.h"
#include "platform/cursor.h"
#include "platform/message_box.h"
#include "resources/analysis_dialog_ids.h"
#include "resources/main_dialog_ids.h"
#include "resources/results_dialog_ids.h"
#include "ui/analysis_records.h"
#include "ui/copy_plot_to_clipboard.h"
#include "ui/file_drop.h"
#include "ui/fit_notice.h"
#include "ui/input_feedback.h"
#include "ui/pattern_window.h"
#include "ui/peak_block_paste.h"
#include "ui/peak_table_drop.h"
#include "ui/plot_window.h"
#include "ui/program_start.h"
#include "ui/results_dialog.h"

namespace lemvo {

namespace ids = analysis_dialog_ids;

namespace {

constexpr const char* kPeakFilePattern = "*.pks";
constexpr const char* kEmptySaveNameText =
    "Type a name for the peak set file into the field beside \"Save as:\" first.";

// The file name a "Save as:" name stands for, blanks around it dropped: the
// name itself when it already ends in the extension (in any case), else the
// name with it; nothing for a name that is blank or the extension alone, which
// would make a hidden ".pks".
std::optional<std::string> SaveAsFileName(const std::string& typed) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::string_view name = typed;
    while (!name.empty() && blank(name.front())) {
        name.remove_prefix(1);
    }
    while (!name.empty() && blank(name.back())) {
        name.remove_suffix(1);
    }
    constexpr std::string_view kExtension = ".pks";
    const bool hasExtension = EndsWithNoCase(name, kExtension);
    if (name.empty() || (hasExtension && name.size() == kExtension.size())) {
        return std::nullopt;
    }
    return hasExtension ? std::string(name) : ComposePeakFileName(name);
}

bool IsOrderButton(int id) {
    return id >= ids::OrderButton(1) && id <= ids::OrderButton(kOrderCount);
}

// Runs `dialog` modally through the application object, which deletes it
// afterwards; should there be no application object, the run is done here.
void RunModal(TDialog* dialog) {
    if (TApplication* application = GetApplicationObject()) {
        application->ExecDialog(dialog);
    } else {
        dialog->Execute();
        delete dialog;
    }
}

}  // namespace

TAnalysisDialog::TAnalysisDialog(TWindow* parent, std::string templateName)
    : TDialog(parent, std::move(templateName)) {}

// The plot window is a child object of the dialog and goes with it.
TAnalysisDialog::~TAnalysisDialog() = default;

LRESULT TAnalysisDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE && patternWindow_ != nullptr && !patternWindow_->MayClose()) {
        return 0;
    }
    return TDialog::HandleMessage(message, wParam, lParam);
}

void TAnalysisDialog::SetupWindow() {
    for (int l = 1; l <= kOrderCount; ++l) {
        gPeakSet.selected[Order(l)] = 0;
    }
    TDialog::SetupWindow();

    // The plot child window, placed in horizontal dialog base units on both axes.
    const int b = GetDialogBaseUnits() & 0xFFFF;
    PlotWindow = new TPlotWindow(this);
    PlotWindow->Attr.Style |= WS_CHILD | WS_VISIBLE | WS_BORDER;
    PlotWindow->Attr.X = (180 * b) / 8;
    PlotWindow->Attr.Y = (25 * b) / 8;
    PlotWindow->Attr.W = (450 * b) / 8;
    PlotWindow->Attr.H = (300 * b) / 8;
    if (PlotWindow->Create()) {
        PlotWindow->Show(SW_SHOW);
    } else {
        delete PlotWindow;
        PlotWindow = nullptr;
    }

    ReadDefaultPeakValues(kDefaultPeakFileName, gPeakSet);
    for (int l = 1; l <= kOrderCount; ++l) {
        SetDlgItemText(ids::PositionEdit(l), FormatFixed3(gPeakSet.position[Order(l)]));
        SetDlgItemText(ids::BreadthEdit(l), FormatFixed3(gPeakSet.breadth[Order(l)]));
    }
    SetDlgItemText(ids::kFileLabel, CurrentPeakFileName);
    ShowDSpacings();
    DeriveSelection(gPeakSet);
    for (int l = 1; l <= kOrderCount; ++l) {
        if (gPeakSet.selected[Order(l)] == 1) {
            CheckDlgButton(ids::OrderButton(l), BST_CHECKED);
        }
    }
    FillFileList();
    ReadInputs();
    RecomputeFit();
    NotifyFitRecomputed();
    // Files of the program's command line open once the dialog runs.
    if (std::vector<std::string> files = TakeStartFiles(); !files.empty() && Widget()) {
        QTimer::singleShot(0, Widget(),
                           [this, files = std::move(files)] { OpenStartFiles(files); });
    }
    if (QWidget* widget = Widget()) {
        // A peak table fills the fields; any other file opens as a pattern,
        // and several files (or a session) go to the pattern window's series.
        auto* drops = new FileDropFilter(widget, [this](const std::vector<std::string>& paths) {
            if (paths.size() == 1 && IsDroppedPeakTable(paths.front())) {
                FillFromPeakTable(*this, HWindow, paths.front());
            } else if (paths.size() == 1 && !IsSessionFile(paths.front())) {
                OpenPatternWindow(paths.front());
            } else {
                ShowPatternWindow()->DropFiles(paths);
            }
        });
        for (QWidget* control : widget->findChildren<QWidget*>()) {
            drops->AddTarget(control);
        }
    }
    InstallAnalysisDialogFeedback(*this);
    if (Widget() != nullptr) {
        new PeakBlockPaste(*this);
    }
}

std::string TAnalysisDialog::D1Text() const {
    return GetDlgItemText(ids::kD1Edit, kFieldBufferSize);
}

std::string TAnalysisDialog::D2Text() const {
    return GetDlgItemText(ids::kD2Edit, kFieldBufferSize);
}

// As a picked peak set file: the fields show the texts, the model takes their
// numbers and the selection follows from them.
void TAnalysisDialog::SetPeakFields(const OrderTexts& positions, const OrderTexts& breadths) {
    for (int l = 1; l <= kOrderCount; ++l) {
        SetDlgItemText(ids::PositionEdit(l), positions[Order(l)]);
        SetDlgItemText(ids::BreadthEdit(l), breadths[Order(l)]);
    }
    for (int l = 1; l <= kOrderCount; ++l) {
        gPeakSet.position[Order(l)] =
            ReadFieldNumber(GetDlgItemText(ids::PositionEdit(l), kFieldBufferSize));
        gPeakSet.breadth[Order(l)] =
            ReadFieldNumber(GetDlgItemText(ids::BreadthEdit(l), kFieldBufferSize));
    }
    DeriveSelection(gPeakSet);
    for (int l = 1; l <= kOrderCount; ++l) {
        CheckDlgButton(ids::OrderButton(l),
                       gPeakSet.selected[Order(l)] == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    RecomputeFit();
    NotifyFitRecomputed();
    RedrawPlot();
}

void TAnalysisDialog::SetDSpacingFields(const std::string& d1, const std::string& d2) {
    SetDlgItemText(ids::kD1Edit, d1);
    SetDlgItemText(ids::kD2Edit, d2);
    ReadInputs();
    RecomputeFit();
    NotifyFitRecomputed();
    RedrawPlot();
}

void TAnalysisDialog::SetBreadthStandardErrors(const PerOrder<double>& errors) {
    if (PlotWindow != nullptr) {
        PlotWindow->SetBreadthStandardErrors(errors, gPeakSet.breadth);
    }
}

void TAnalysisDialog::SetPatternWavelength(const std::optional<Wavelength>& wavelength) {
    if (PlotWindow != nullptr) {
        PlotWindow->SetPatternWavelength(wavelength);
    }
}

void TAnalysisDialog::SetPeakOrigin(const std::optional<PeakOrigin>& origin) {
    if (PlotWindow != nullptr) {
        PlotWindow->SetPeakOrigin(origin);
    }
}

std::optional<PeakOrigin> TAnalysisDialog::HeldPeakOrigin() const {
    return PlotWindow != nullptr ? PlotWindow->Origin() : std::nullopt;
}

// The whole text of a field, not only what the model reads of it.
constexpr int kWholeFieldText = 4096;

SessionAnalysis TAnalysisDialog::AnalysisState() const {
    SessionAnalysis state;
    for (int l = 1; l <= kOrderCount; ++l) {
        const Order k(l);
        state.positionTexts[k] = GetDlgItemText(ids::PositionEdit(l), kWholeFieldText);
        state.breadthTexts[k] = GetDlgItemText(ids::BreadthEdit(l), kWholeFieldText);
        state.checked[k] = IsDlgButtonChecked(ids::OrderButton(l)) == BST_CHECKED;
    }
    state.d1Text = GetDlgItemText(ids::kD1Edit, kWholeFieldText);
    state.d2Text = GetDlgItemText(ids::kD2Edit, kWholeFieldText);
    state.peakFileName = CurrentPeakFileName;
    state.position = gPeakSet.position;
    state.breadth = gPeakSet.breadth;
    state.selected = gPeakSet.selected;
    state.d1 = gDSpacingPair.D1;
    state.d2 = gDSpacingPair.D2;
    return state;
}

void TAnalysisDialog::RestoreAnalysisState(const SessionAnalysis& state) {
    for (int l = 1; l <= kOrderCount; ++l) {
        const Order k(l);
        SetDlgItemText(ids::PositionEdit(l), state.positionTexts[k]);
        SetDlgItemText(ids::BreadthEdit(l), state.breadthTexts[k]);
        CheckDlgButton(ids::OrderButton(l), state.checked[k] ? BST_CHECKED : BST_UNCHECKED);
    }
    SetDlgItemText(ids::kD1Edit, state.d1Text);
    SetDlgItemText(ids::kD2Edit, state.d2Text);
    CurrentPeakFileName = state.peakFileName;
    SetDlgItemText(ids::kFileLabel, CurrentPeakFileName);
    gPeakSet.position = state.position;
    gPeakSet.breadth = state.breadth;
    gPeakSet.selected = state.selected;
    gDSpacingPair.D1 = state.d1;
    gDSpacingPair.D2 = state.d2;
    RecomputeFit();
    NotifyFitRecomputed();
    RedrawPlot();
}

void TAnalysisDialog::ShowFitDetails() {
    if (PlotWindow != nullptr) {
        PlotWindow->ShowDetails();
    }
}

void TAnalysisDialog::ShowRefinementSurface() {
    if (PlotWindow != nullptr) {
        PlotWindow->ShowSurface();
    }
}

void TAnalysisDialog::ExportFitReport() {
    if (PlotWindow != nullptr) {
        PlotWindow->ExportReport();
    }
}

TPatternWindow* TAnalysisDialog::ShowPatternWindow() {
    if (patternWindow_ == nullptr) {
        // A window of the dialog's own, so that it takes input while the dialog
        // runs modally, and goes when the dialog does.
        patternWindow_ = new TPatternWindow(this, Widget());
        patternWindow_->setAttribute(Qt::WA_DeleteOnClose);
    }
    patternWindow_->show();
    patternWindow_->raise();
    patternWindow_->activateWindow();
    return patternWindow_;
}

TPatternWindow* TAnalysisDialog::OpenPatternWindow(const std::string& path) {
    ShowPatternWindow();
    if (path.empty()) {
        patternWindow_->AskAndOpen();
    } else {
        patternWindow_->OpenPattern(path);
    }
    return patternWindow_;
}

void TAnalysisDialog::OpenStartFiles(const std::vector<std::string>& files) {
    if (files.empty()) {
        return;
    }
    ShowPatternWindow();
    if (files.size() == 1 && IsSessionFile(files.front())) {
        patternWindow_->OpenSession(files.front());
    } else {
        patternWindow_->AddPatterns(files);
    }
}

TPatternWindow* TAnalysisDialog::PatternWindow() const {
    return patternWindow_;
}

void TAnalysisDialog::ReadInputs() {
    for (int l = 1; l <= kOrderCount; ++l) {
        gPeakSet.selected[Order(l)] =
            IsDlgButtonChecked(ids::OrderButton(l)) == BST_CHECKED ? 1 : 0;
    }
    for (int l = 1; l <= kOrderCount; ++l) {
        gPeakSet.position[Order(l)] =
            ReadFieldNumber(GetDlgItemText(ids::PositionEdit(l), kFieldBufferSize));
        gPeakSet.breadth[Order(l)] =
            ReadFieldNumber(GetDlgItemText(ids::BreadthEdit(l), kFieldBufferSize));
    }
    gDSpacingPair.D1 = ReadFieldNumber(GetDlgItemText(ids::kD1Edit, kFieldBufferSize));
    gDSpacingPair.D2 = ReadFieldNumber(GetDlgItemText(ids::kD2Edit, kFieldBufferSize));
}

void TAnalysisDialog::HandleCommand(int id, int code) {
    if (IsOrderButton(id)) {
        ToggleOrder(id - ids::OrderButton(0));
        return;
    }
    switch (id) {
        case ids::kUpdateButton:
            ReadInputs();
            RecomputeFit();
            NotifyFitRecomputed();
            RedrawPlot();
            break;
        case ids::kCloseButton:
            // The pattern window goes with the dialog: its unsaved work is
            // asked about first.
            if (patternWindow_ != nullptr && !patternWindow_->MayClose()) {
                break;
            }
            EndDialog(0);
            break;
        case ids::kCopyButton:
            CopyPlotToClipboard();
            break;
        case ids::kSaveButton:
            SavePeakFile();
            break;
        case ids::kFileList:
            if (code == LBN_SELCHANGE) {
                PickPeakFile();
            }
            break;
        case ids::kFineTuneButton:
            FineTune();
            break;
        case ids::kPatternButton:
            OpenPatternWindow("");
            break;
        default:
            // The edits' notifications, IDOK and IDCANCEL (Escape): nothing.
            break;
    }
}

// Hiding and showing the plot window makes it paint the whole picture afresh
// from the model once the current command has been handled.
void TAnalysisDialog::RedrawPlot() {
    if (PlotWindow != nullptr) {
        PlotWindow->Show(SW_HIDE);
        PlotWindow->Show(SW_SHOWNORMAL);
    }
}

void TAnalysisDialog::ShowDSpacings() {
    SetDlgItemText(ids::kD1Edit, FormatFixed3(gDSpacingPair.D1));
    SetDlgItemText(ids::kD2Edit, FormatFixed3(gDSpacingPair.D2));
}

void TAnalysisDialog::FillFileList() {
    DlgDirList(kPeakFilePattern, ids::kFileList);
}

// The selection buttons are independent switches that only the dialog checks.
// Reading the inputs afterwards applies every value typed so far as well.
void TAnalysisDialog::ToggleOrder(int order) {
    const int button = ids::OrderButton(order);
    if (IsDlgButtonChecked(button) == BST_CHECKED) {
        CheckDlgButton(button, BST_UNCHECKED);
        gPeakSet.selected[Order(order)] = 0;
    } else {
        CheckDlgButton(button, BST_CHECKED);
        gPeakSet.selected[Order(order)] = 1;
    }
    RedrawPlot();
    ReadInputs();
    RecomputeFit();
    NotifyFitRecomputed();
}

// Writes the field texts as they stand and the model's D1 and D2. The file name
// and its label change only once the file has been written; a failed write
// leaves any old file as it was and says so. A name without a stem is refused,
// and a file of that name is replaced only after a Yes.
void TAnalysisDialog::SavePeakFile() {
    const std::optional<std::string> chosen =
        SaveAsFileName(GetDlgItemText(ids::kSaveNameEdit, kFieldBufferSize));
    if (!chosen) {
        MessageBox(HWindow, kEmptySaveNameText, kProgramCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const std::string& fileName = *chosen;
    std::error_code error;
    if (std::filesystem::is_regular_file(fileName, error) && !AskToReplaceFile(HWindow, fileName)) {
        return;
    }
    PeakFieldTexts texts;
    for (int l = 1; l <= kOrderCount; ++l) {
        texts[PositionLine(l)] = GetDlgItemText(ids::PositionEdit(l), kFieldBufferSize);
        texts[BreadthLine(l)] = GetDlgItemText(ids::BreadthEdit(l), kFieldBufferSize);
    }
    const WriteResult written = WritePeakFile(fileName, texts, gDSpacingPair.D1, gDSpacingPair.D2);
    if (written.ok) {
        CurrentPeakFileName = fileName;
        SetPatternWavelength(std::nullopt);  // these peaks are not the pattern's
        SetPeakOrigin(std::nullopt);
        SetDlgItemText(ids::kFileLabel, CurrentPeakFileName);
    } else {
        ShowWriteFailure(HWindow, fileName, kProgramCaption, written.error);
    }
    FillFileList();
}

// Loads the file picked in the list: the fields show its lines as read, the
// model takes their numbers and the selection follows from them.
void TAnalysisDialog::PickPeakFile() {
    const std::string fileName = DlgDirSelect(ids::kFileList);
    if (fileName.empty()) {
        return;
    }
    CurrentPeakFileName = fileName;
    SetPeakOrigin(std::nullopt);  // the file's peaks are not the pattern's
    const PeakFileLines lines = ReadPeakFileLines(CurrentPeakFileName);
    for (int l = 1; l <= kOrderCount; ++l) {
        SetDlgItemText(ids::PositionEdit(l), lines[PositionLine(l)]);
        SetDlgItemText(ids::BreadthEdit(l), lines[BreadthLine(l)]);
    }
    SetDlgItemText(ids::kD1Edit, lines[kD1Line]);
    SetDlgItemText(ids::kD2Edit, lines[kD2Line]);
    ApplyPeakFileLines(lines, gPeakSet, gDSpacingPair);
    SetDlgItemText(ids::kFileLabel, CurrentPeakFileName);
    for (int l = 1; l <= kOrderCount; ++l) {
        CheckDlgButton(ids::OrderButton(l), BST_UNCHECKED);
        if (gPeakSet.selected[Order(l)] == 1) {
            CheckDlgButton(ids::OrderButton(l), BST_CHECKED);
        }
    }
    RecomputeFit();
    NotifyFitRecomputed();
    RedrawPlot();
}

// The refinement starts from the R of the latest recompute. A refused search
// (d-spacings out of range) changes no d-spacing and opens no results; the
// fields and the plot are brought in line with the inputs just read either way.
void TAnalysisDialog::FineTune() {
    ReadInputs();
    const DSpacingPair start = gDSpacingPair;
    ShowWaitCursor();
    const RefineStatus status = RefineDSpacings();
    // The results dialog is worked with the normal cursor.
    RestoreCursor();
    if (status == RefineStatus::kRefused) {
        MessageBox(HWindow, kRefusedText, kProgramCaption, MB_OK | MB_ICONEXCLAMATION);
    } else {
        RunModal(new TResultsDialog(this, results_dialog_ids::kTemplateName));
    }
    ShowDSpacings();
    ReadInputs();
    NoteRefinement({start, gDSpacingPair, status == RefineStatus::kRefused});
    RecomputeFit();
    NotifyFitRecomputed();
    RedrawPlot();
}

void RunAnalysisDialog(TWindow* parent) {
    RunModal(new TAnalysisDialog(parent, ids::kTemplateName));
    auto* parentDialog = dynamic_cast<TDialog*>(parent);
    if (parentDialog == nullptr) {
        return;
    }
    // Both texts are taken before either edit changes: the parent recomputes
    // on the first edit's change and reads the second edit's old text into the
    // pair then.
    const std::string d1 = FormatFixed3(gDSpacingPair.D1);
    const std::string d2 = FormatFixed3(gDSpacingPair.D2);
    parentDialog->SetDlgItemText(main_dialog_ids::kD1Edit, d1);
    parentDialog->SetDlgItemText(main_dialog_ids::kD2Edit, d2);
}

}  // namespace lemvo
