#pragma once

#include <array>
#include <optional>
#include <string>

#include "analysis/peak_origin.h"
#include "files/session_file.h"
#include "model/anode.h"
#include "model/order_tables.h"

namespace lemvo {

// What a window beside the analysis dialog may do with it: read the d-spacings
// the user is working with and hand over a set of peaks. The analysis dialog
// implements it; the pattern window (and any other view that produces peak
// positions and breadths) talks to the dialog through this alone.
class AnalysisLink {
  public:
    // The eight texts of one column of fields, by order.
    using OrderTexts = PerOrder<std::string>;

    virtual ~AnalysisLink() = default;

    // The texts of the D1 and D2 fields as they stand (possibly typed, not yet
    // applied).
    virtual std::string D1Text() const = 0;
    virtual std::string D2Text() const = 0;

    // Puts the texts into the position and breadth fields of orders 1 ... 8 and
    // applies them as loading a peak set file does: the model takes their
    // numbers, an order is selected exactly when both are above 0 (so an empty
    // text leaves its order out), the fit is recomputed and the plot redrawn.
    // D1 and D2 are not changed.
    virtual void SetPeakFields(const OrderTexts& positions, const OrderTexts& breadths) = 0;

    // Puts the texts into the D1 and D2 fields and applies every field as
    // "Update!" does: the inputs are read, the fit recomputed and the plot
    // redrawn.
    virtual void SetDSpacingFields(const std::string& d1, const std::string& d2) = 0;

    // Standard errors (°2θ) of the breadths just handed over, per order
    // (index = order, NaN where none), for the weighted fit of the details
    // view; they hold while the breadths stay as handed over.
    virtual void SetBreadthStandardErrors(const PerOrder<double>& errors) = 0;

    // The wavelength the file of the peaks just handed over names (nullopt:
    // none, or the peaks came from elsewhere). The details view offers it as
    // one more choice; the wavelength in use stays the one the user chose.
    virtual void SetPatternWavelength(const std::optional<Wavelength>& wavelength) = 0;

    // Where the peaks just handed over came from (nullopt: not from a
    // pattern), for the warnings and the composition of the details view and
    // the report; it holds for the orders that stay as handed over.
    virtual void SetPeakOrigin(const std::optional<PeakOrigin>& origin) = 0;
    // The origin the analysis holds now, as the last SetPeakOrigin left it
    // (nullopt since peaks were typed or loaded), for a session.
    virtual std::optional<PeakOrigin> HeldPeakOrigin() const = 0;

    // The analysis window's state for a session: every field's text as it
    // stands, the order buttons, the file label, and the values the model
    // last applied.
    virtual SessionAnalysis AnalysisState() const = 0;
    // Puts a session's state back exactly: the texts, the buttons and the
    // label as saved, the model's values bit for bit (not read from the
    // texts, which may hold typing not yet applied); the fit is recomputed
    // and the plot redrawn.
    virtual void RestoreAnalysisState(const SessionAnalysis& state) = 0;

    // The views of the fit that the plot's menu opens, for windows that offer
    // them from their own menu: the details view, the refinement surface and
    // the report.
    virtual void ShowFitDetails() = 0;
    virtual void ShowRefinementSurface() = 0;
    virtual void ExportFitReport() = 0;
};

}  // namespace lemvo
