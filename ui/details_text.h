#pragma once

#include <span>
#include <string>
#include <vector>

#include "model/anode.h"
#include "model/breadth_q_fit.h"
#include "model/order_q.h"
#include "model/peak_set.h"
#include "statistics/composition.h"
#include "statistics/line_statistics.h"
#include "statistics/order_table.h"

namespace lemvo {

// What the details view shows of the current fit: the statistics beside the
// 32-bit fit, with the chosen wavelength, and the per-order table.
struct FitDetails {
    Wavelength wavelength;
    LineStatistics statistics;
    OrderTable rows;
};

// From the fit's own points; `xStandardErrors` empty for the ordinary fit, else
// one standard error of β cos θ per point k = 1 ... n at index k − 1.
FitDetails ComputeFitDetails(const PeakSet& peaks, const OrderQTable& table, const BreadthQFit& fit,
                             const Wavelength& wavelength,
                             std::span<const double> xStandardErrors = {});

// The column heads of the table, units in each.
const std::vector<std::string>& OrderTableHeads();
// The cells of one row as the view shows them ("n/a" where a value is not
// defined), decimal point under any locale.
std::vector<std::string> OrderRowTexts(const OrderRow& row);

// One line per statistic, "Slope: 20.13 ± 0.52" and so on, as the view shows
// them; a wavelength other than the default is named in a line of its own.
struct StatisticLine {
    std::string label;
    std::string value;
};
std::vector<StatisticLine> StatisticLines(const FitDetails& details);

// The composition's lines as the view shows them: the fraction of D2's layers
// with its σ, the spread across the orders, the orders it comes from and
// whether they agree; none without an order to give it.
std::vector<StatisticLine> CompositionLines(const Composition& composition);
// The heads and the cells of the composition's per-order table.
const std::vector<std::string>& CompositionTableHeads();
std::vector<std::string> CompositionRowTexts(const OrderComposition& row);

// The table and the statistics as tab-separated text (pastes as cells into a
// spreadsheet, reads as columns in a text editor).
std::string DetailsAsText(const FitDetails& details);
// The table as CSV with the command line's header; every number in the
// shortest text that reads back as the same value.
std::string DetailsAsCsv(const FitDetails& details);

// The shortest text that reads back as `value` (as a double, or as a float
// when `asFloat`), decimal point under any locale; "" when not finite.
std::string ShortestNumberText(double value, bool asFloat);

}  // namespace lemvo
