#pragma once

#include <functional>
#include <optional>
#include <string>

#include <array>

#include <QPointer>

#include "analysis/peak_origin.h"
#include "model/anode.h"
#include "model/order_tables.h"

#include "platform/window.h"

class QPoint;
class QWidget;

namespace lemvo {

class TDetailsWindow;
class TSurfaceWindow;

// The child window of the analysis dialog that shows the breadth-Q plot. Each
// paint draws the whole picture from the model at the window's recorded width.
// Its context menu saves the picture to a file ("Save picture as…": SVG, PNG or
// PDF by the file's extension) or copies it to the clipboard ("Copy picture",
// the same as the dialog's "Copy to clipboard"), and opens the details view of
// the fit ("Details…").
//
// The keyboard: F6 in the dialog moves the focus onto the plot (a click does
// too); there the Menu key or Shift+F10 opens the context menu, and Tab,
// Shift+Tab, F6 or Escape give the focus back to the control that had it. The
// plot stays out of the dialog's own tab order.
class TPlotWindow : public TWindow {
  public:
    explicit TPlotWindow(TWindow* parent);

    void Paint(DrawingSurface& surface) override;

    // The context menu's commands.
    void SavePictureAs();
    void CopyPicture();
    // Opens the details view, or brings the one already open to the front. It
    // closes with the plot window.
    TDetailsWindow* ShowDetails();
    // Opens the refinement surface (computed afresh), or brings the one open
    // to the front.
    TSurfaceWindow* ShowSurface();
    // Breadth errors for the details view's weighted fit (see
    // TDetailsWindow::SetBreadthStandardErrors), kept for a view opened later.
    void SetBreadthStandardErrors(const PerOrder<double>& errors, const OrderFloats& breadths);
    // The wavelength the details view proposes from a pattern's file (see
    // TDetailsWindow::SetPatternWavelength), kept for a view opened later.
    void SetPatternWavelength(const std::optional<Wavelength>& wavelength);
    // Where the peaks came from (see TDetailsWindow::SetPeakOrigin), kept for
    // a view opened later and for the report.
    void SetPeakOrigin(const std::optional<PeakOrigin>& origin);
    const std::optional<PeakOrigin>& Origin() const { return origin_; }

    // Asks for a file and writes the report of the current analysis there.
    void ExportReport();

    // Puts the keyboard focus on the plot, as F6 in the dialog does.
    void TakeFocus();

  protected:
    void SetupWindow() override;
    bool KeyPressed(QKeyEvent& event) override;

  private:
    void ShowContextMenu(const QPoint& position);
    void GiveFocusBack();
    std::optional<std::string> AskForPictureFile();

    QPointer<TDetailsWindow> details_;
    PerOrder<double> breadthErrors_{};
    OrderFloats errorBreadths_{};
    std::optional<Wavelength> patternWavelength_;
    std::optional<PeakOrigin> origin_;
    QPointer<TSurfaceWindow> surface_;
    QPointer<QWidget> focusBefore_;  // where the focus goes back to
};

// The texts of the context menu.
inline constexpr const char* kSavePictureMenuText = "Save picture as…";
inline constexpr const char* kCopyPictureMenuText = "Copy picture";
inline constexpr const char* kDetailsMenuText = "Details…";
inline constexpr const char* kSurfaceMenuText = "Refinement surface…";
inline constexpr const char* kExportReportMenuText = "Export report…";

}  // namespace lemvo
