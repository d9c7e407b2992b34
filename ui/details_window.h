#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QWidget>

#include "analysis/peak_origin.h"
#include "model/order_tables.h"
#include "ui/analysis_records.h"
#include "ui/details_text.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QFormLayout;

namespace lemvo {

class FitViewWidget;

// "Details": what stands behind the analysis dialog's plot — the statistics of
// the fit (standard errors, the significance of R, the mean size with its
// interval), the per-order table and an auto-scaled view of the fit, with the
// choice of wavelength and, where breadth standard errors are known, of a
// weighted fit. It reads the program-wide records and follows every recompute
// of the analysis dialog; it changes nothing in them.
class TDetailsWindow : public QWidget {
  public:
    explicit TDetailsWindow(QWidget* parent = nullptr);
    ~TDetailsWindow() override;

    // Shows the current fit again.
    void Refresh();
    // Breadth standard errors in °2θ per order (index = order; not finite or
    // ≤ 0 where there is none), each for the breadth given beside it. The
    // weighted fit is offered only while every order used has one and its
    // breadth is still the one the error came with.
    void SetBreadthStandardErrors(const PerOrder<double>& errors, const OrderFloats& breadths);

    // The wavelength the file of the pattern the peaks came from names, offered
    // as the choice "From the pattern: …" after the anodes (nullopt, or the
    // default wavelength: no such choice). Offering it never changes the
    // wavelength in use; the user picks it.
    void SetPatternWavelength(const std::optional<Wavelength>& wavelength);

    // Where the peaks came from when a pattern's fit handed them over
    // (nullopt: typed or loaded): the orders fitted at an interval's edge, a
    // missing instrument correction and the d-spacings with their σ for the
    // composition, while the orders stay as handed over.
    void SetPeakOrigin(const std::optional<PeakOrigin>& origin);

    // The composition shown, from the orders used.
    const Composition& CurrentComposition() const { return composition_; }
    // The warnings shown under the statistics, one a line.
    const std::vector<std::string>& Warnings() const { return warningLines_; }

    const FitDetails& Details() const { return details_; }

    // Shows the button "Refinement surface…", which calls `open`.
    void SetSurfaceOpener(std::function<void()> open);

    // The buttons "Copy as text" and "Copy as CSV"; Ctrl+C copies the cells
    // selected in the table, or everything as text when none is.
    void CopyAsText();
    void CopyAsCsv();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void WavelengthChosen();
    void ShowComposition();
    void CopySelectionOrText();
    bool WeightsAvailable() const;
    bool ProposalOffered() const { return proposal_.has_value(); }
    double BreadthError(int order) const;

    const AnalysisRecords& records_ = ProgramAnalysisRecords();
    int listener_ = 0;
    FitDetails details_;
    Wavelength wavelength_;
    std::optional<Wavelength> proposal_;  // the pattern's, offered after the anodes
    std::optional<PeakOrigin> origin_;
    Composition composition_;
    std::vector<std::string> warningLines_;
    PerOrder<double> breadthErrors_{};
    OrderFloats errorBreadths_{};
    QComboBox* wavelengthChoice_ = nullptr;
    QLineEdit* typedWavelength_ = nullptr;
    QLabel* wavelengthNote_ = nullptr;
    QLabel* warnings_ = nullptr;  // what a reader must know beside the numbers
    QCheckBox* weighted_ = nullptr;
    QFormLayout* statistics_ = nullptr;
    QFormLayout* compositionLines_ = nullptr;
    QLabel* compositionNote_ = nullptr;
    QTableWidget* compositionTable_ = nullptr;
    QTableWidget* table_ = nullptr;
    FitViewWidget* view_ = nullptr;
    QPushButton* surface_ = nullptr;
    std::function<void()> openSurface_;
};

inline constexpr const char* kDetailsTitle = "Details";

}  // namespace lemvo
