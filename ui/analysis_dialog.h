#pragma once

#include <string>

#include "platform/dialog.h"

namespace lemvo {

class TPlotWindow;

// The analysis dialog: the measured peaks of orders 1 ... 8, their selection and
// the d-spacings, the breadth-Q plot of the current fit in a child window, and
// the commands that recompute, save and load peak set files, copy the plot and
// refine D1 and D2. All values live in the program-wide model records; the
// dialog itself holds nothing but its plot window.
class TAnalysisDialog : public TDialog {
  public:
    TAnalysisDialog(TWindow* parent, std::string templateName);
    ~TAnalysisDialog() override;

    void SetupWindow() override;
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

  private:
    void RedrawPlot();
    void ShowDSpacings();
    void FillFileList();
    void ToggleOrder(int order);
    void SavePeakFile();
    void PickPeakFile();
    void FineTune();
};

// The action of the main dialog's "Analysis..." button: runs the analysis
// dialog modally on the template "simulier", then shows D1 and D2 of the
// program-wide pair with "%.3f" in the parent's d-spacing edits.
void RunAnalysisDialog(TWindow* parent);

}  // namespace lemvo
