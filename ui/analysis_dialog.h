#pragma once

#include <string>
#include <vector>

#include <QPointer>

#include "platform/dialog.h"
#include "ui/analysis_link.h"

namespace lemvo {

class TPatternWindow;
class TPlotWindow;

// The analysis dialog: the measured peaks of orders 1 ... 8, their selection and
// the d-spacings, the breadth-Q plot of the current fit in a child window, and
// the commands that recompute, save and load peak set files, copy the plot and
// refine D1 and D2. All values live in the program-wide model records; the
// dialog itself holds nothing but its plot window.
//
// Beside that, "Pattern..." (and a pattern file dropped onto the dialog) opens
// the pattern window, which hands fitted peaks back through AnalysisLink.
class TAnalysisDialog : public TDialog, public AnalysisLink {
  public:
    TAnalysisDialog(TWindow* parent, std::string templateName);
    ~TAnalysisDialog() override;

    void SetupWindow() override;
    // The close command asks the pattern window about unsaved work first; the
    // rest as the framework's dialog.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Every command of the dialog: one dispatch on the control id (and, for the
    // file list, on the notification code). The framework's OK and Cancel
    // handling never runs, so Escape does nothing.
    void HandleCommand(int id, int code) override;
    // The selection buttons and the position, breadth, D1 and D2 fields into
    // the model.
    virtual void ReadInputs();

    // The plot child window, from set-up until the dialog ends; nullptr when
    // it could not be created.
    TPlotWindow* PlotWindow = nullptr;

    // AnalysisLink: the D1 and D2 field texts, and a peak set from another view.
    std::string D1Text() const override;
    std::string D2Text() const override;
    void SetPeakFields(const OrderTexts& positions, const OrderTexts& breadths) override;
    void SetDSpacingFields(const std::string& d1, const std::string& d2) override;
    void SetBreadthStandardErrors(const PerOrder<double>& errors) override;
    void SetPatternWavelength(const std::optional<Wavelength>& wavelength) override;
    void SetPeakOrigin(const std::optional<PeakOrigin>& origin) override;
    std::optional<PeakOrigin> HeldPeakOrigin() const override;
    SessionAnalysis AnalysisState() const override;
    void RestoreAnalysisState(const SessionAnalysis& state) override;
    void ShowFitDetails() override;
    void ShowRefinementSurface() override;
    void ExportFitReport() override;

    // The pattern window, opened on `path` (empty: the window asks for a file);
    // nullptr until it is opened.
    TPatternWindow* OpenPatternWindow(const std::string& path);
    TPatternWindow* PatternWindow() const;
    // The files of the program's command line: patterns open in the pattern
    // window as one treatment series, a session restores its windows.
    void OpenStartFiles(const std::vector<std::string>& files);

  private:
    // The pattern window, made when there is none, shown and in front.
    TPatternWindow* ShowPatternWindow();
    void RedrawPlot();
    void ShowDSpacings();
    void FillFileList();
    void ToggleOrder(int order);
    void SavePeakFile();
    void PickPeakFile();
    void FineTune();

    QPointer<TPatternWindow> patternWindow_;
};

// The action of the main dialog's "Analysis..." button: runs the analysis
// dialog modally on the template "simulier", then shows D1 and D2 of the
// program-wide pair with "%.3f" in the parent's d-spacing edits.
void RunAnalysisDialog(TWindow* parent);

}  // namespace lemvo
