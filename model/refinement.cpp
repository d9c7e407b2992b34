#include "model/refinement.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "model/float_store.h"
#include "model/grid_rating.h"
#include "model/number_text.h"

namespace lemvo {

RefinementLog gRefinementLog;

namespace {

constexpr double kGridStep = 0.02;   // Å between neighbouring grid coordinates
constexpr double kHalfWidth = 30.0;  // the range reaches D/30 to either side

// 1 - R of a correlation, which lies in [0, 2]. A 32-bit R can come out a few
// ulps beyond +-1; its 1 - R is held to the range so that the text keeps its
// five characters ("0.000" rather than "-0.000") and the columns stay put.
double Deviation(float r) {
    const double deviation = 1.0 - r;
    if (deviation < 0.0) {
        return 0.0;
    }
    if (deviation > 2.0) {
        return 2.0;
    }
    return deviation;
}

// A log line put together piece by piece as snprintf would write it into the
// line's slot (cut to its 39 characters), with the numbers in the "C" locale's
// form whatever the process's locale.
class LogLine {
  public:
    explicit LogLine(char* slot) : slot_(slot) { slot_[0] = '\0'; }
    LogLine& Text(const char* text) {
        for (; *text != '\0' && used_ < kRoom; ++text) {
            slot_[used_++] = *text;
        }
        slot_[used_] = '\0';
        return *this;
    }
    LogLine& Number(double value, char form, int width) {
        used_ += std::min(FormatDecimalTo(slot_ + used_, kRoom - used_ + 1, value, form, 3, width),
                          kRoom - used_);
        return *this;
    }

  private:
    static constexpr std::size_t kRoom = RefinementLog::kLineSize - 1;
    char* slot_;
    std::size_t used_ = 0;
};

void WriteStartLine(RefinementLog& log, float r0, float d1, float d2) {
    LogLine line(log.lines[1].data());
    if (!std::isnan(r0)) {
        // "  %1.3f      %2.3f      %2.3f"
        line.Text("  ").Number(Deviation(r0), 'f', 1).Text("      ");
    } else {
        // No starting correlation: its five characters read " n/a ", so the
        // columns of D1 and D2 stay where the results list reads them.
        line.Text("   n/a       ");
    }
    line.Number(d1, 'f', 2).Text("      ").Number(d2, 'f', 2);
}

void WriteBestLine(RefinementLog& log, int k, float r, float d1, float d2) {
    // "  %1.3f      %3.3g      %2.3f"
    LogLine(log.lines[k].data())
        .Text("  ")
        .Number(Deviation(r), 'f', 1)
        .Text("      ")
        .Number(d1, 'g', 3)
        .Text("      ")
        .Number(d2, 'f', 2);
}

// What the correlation of a grid point takes from the peak set. The points'
// x values, and every sum that depends on x alone, are the same at every grid
// point, so they are computed once, by the same steps and in the same order as
// ComputeR does; only the Q values change from point to point. The results are
// therefore bit for bit those of a full RecomputeFit per point.
struct FixedAbscissae {
    GridRatingInput rating;
    bool degenerate = true;  // fewer than two points or all at the same x
};

FixedAbscissae PrepareAbscissae(const PeakSet& peaks) {
    FixedAbscissae a;
    GridRatingInput& in = a.rating;
    PointFloats x{};
    for (const Order l : kOrders) {
        if (peaks.selected[l] == 1) {
            ++in.count;
            in.order[in.count - 1] = l.Number();
            x[in.count] = BetaCosTheta(peaks.position[l], peaks.breadth[l]);
        }
    }
    in.n = static_cast<float>(in.count);
    a.degenerate = in.count < 2 || AllEqual(x, in.count);
    if (a.degenerate) {
        return a;  // no grid point has a correlation
    }
    float sx = 0.0f;
    for (int k = 1; k <= in.count; ++k) {
        sx = StoreFloat(sx + static_cast<double>(x[k]));
    }
    const float xMean = StoreFloat(sx / in.n);
    float sxx = 0.0f;
    for (int k = 1; k <= in.count; ++k) {
        in.dx[k - 1] = static_cast<double>(x[k]) - xMean;
        sxx = StoreFloat(sxx + in.dx[k - 1] * in.dx[k - 1]);
    }
    in.vx = sxx / (in.n - 1.0);
    return a;
}

// Whether every grid point keeps l * D2/D1 of all eight orders inside the
// 16-bit integer part, the condition of the vector rating. The 32-bit ratio
// rounds monotonically, so no ratio of the grid exceeds that of its largest
// |D2| over its smallest D1; 8 * ratio < 32768 then holds for all of them.
bool GridFitsVectorRating(const GridRatingInput& grid) {
    const float smallestD1 = grid.rows[0];  // the rows ascend
    if (!(smallestD1 > 0.0f)) {
        return false;
    }
    const float largestD2 =
        std::fmax(std::fabs(grid.columns[0]), std::fabs(grid.columns[grid.columnCount - 1]));
    return OrderRatio(smallestD1, largestD2) < 4096.0f;
}

GridRater ChooseRater(InstructionSet set, const GridRatingInput& grid) {
    if (set != InstructionSet::kScalar && InstructionSetAvailable(set) &&
        GridFitsVectorRating(grid)) {
        return GridRaterFor(set);
    }
    return RateGridBlockScalar;
}

}  // namespace

bool DSpacingSearchable(float d) {
    return d > 0.0f && d <= kRefineLimit;
}

RefineStatus RefineDSpacings(InstructionSet set, DSpacingPair& pair, const PeakSet& peaks,
                             OrderQTable& table, BreadthQFit& fit, RefinementLog& log) {
    const float d1Start = pair.D1;
    const float d2Start = pair.D2;
    const float r0 = fit.R;

    log.count = 1;
    log.improvements = 0;
    log.refused = false;
    WriteStartLine(log, r0, d1Start, d2Start);

    // Beyond the limit the grid would grow to millions of points, and from
    // about 524288 Å a step no longer changes a 32-bit coordinate at all. At
    // zero or below (or without a number) the grid is empty and nothing would
    // be searched, which must not pass for a search that found nothing better.
    if (!DSpacingSearchable(d1Start) || !DSpacingSearchable(d2Start)) {
        log.refused = true;
        return RefineStatus::kRefused;
    }

    // The first grid point within 0.1 of R0 is logged even when it is worse.
    // Without a starting correlation the first defined R is logged.
    float bestR = !std::isnan(r0) ? StoreFloat(r0 - 0.1) : -std::numeric_limits<float>::infinity();
    DSpacingPair best = pair;

    float rows[kMaxGridCoordinates];
    float columns[kMaxGridCoordinates];
    const int columnCount = GridCoordinates(d2Start, columns);
    if (columnCount == 0) {
        return RefineStatus::kSearched;  // empty grid: the pair stays
    }
    const int rowCount = GridCoordinates(d1Start, rows);
    if (rowCount == 0) {
        return RefineStatus::kSearched;
    }

    FixedAbscissae abscissae = PrepareAbscissae(peaks);
    GridRatingInput& grid = abscissae.rating;
    grid.rows = rows;
    grid.rowCount = rowCount;
    grid.columns = columns;
    grid.columnCount = columnCount;
    // Without a correlation at any grid point nothing is logged.
    if (!abscissae.degenerate) {
        const GridRater rate = ChooseRater(set, grid);
        const int total = rowCount * columnCount;
        for (int first = 0; first < total; first += kGridBlock) {
            float r[kGridBlock];
            std::uint64_t reached = rate(grid, first, bestR, r);
            if (total - first < kGridBlock) {
                reached &= (std::uint64_t{1} << (total - first)) - 1;
            }
            // The points that reach the best R as it stood when the block was
            // rated, in scan order; each is checked against the best as it
            // stands now.
            while (reached != 0) {
                const int p = std::countr_zero(reached);
                reached &= reached - 1;
                // Greater or equal: among equal maxima the last one scanned
                // wins. An R that is not a number never compares.
                if (r[p] >= bestR) {
                    const int point = first + p;
                    const int row = point / columnCount;
                    bestR = r[p];
                    best = {rows[row], columns[point - row * columnCount]};
                    ++log.improvements;
                    // A full log keeps its lines; the best pair still follows.
                    if (log.count < RefinementLog::kCapacity) {
                        ++log.count;
                        WriteBestLine(log, log.count, bestR, best.D1, best.D2);
                    }
                }
            }
        }
    }

    // The Q table and the fit are left as computed for the last grid point.
    RecomputeFit({rows[rowCount - 1], columns[columnCount - 1]}, peaks, table, fit);
    pair = best;
    return RefineStatus::kSearched;
}

RefineStatus RefineDSpacings(DSpacingPair& pair, const PeakSet& peaks, OrderQTable& table,
                             BreadthQFit& fit, RefinementLog& log) {
    return RefineDSpacings(FastestInstructionSet(), pair, peaks, table, fit, log);
}

RefineStatus RefineDSpacings() {
    return RefineDSpacings(gDSpacingPair, gPeakSet, gOrderQTable, gBreadthQFit, gRefinementLog);
}

namespace {

unsigned char FoldCase(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return FoldCase(x) < FoldCase(y); });
}

}  // namespace

std::vector<std::string> ListRefinementLines(const RefinementLog& log) {
    std::vector<std::string> lines;
    const int shown =
        std::min<int>(std::min<int>(log.count, RefinementLog::kCapacity), kListedLineLimit);
    for (int k = 1; k <= shown; ++k) {
        lines.emplace_back(log.Line(k));
    }
    std::stable_sort(lines.begin(), lines.end(), LessIgnoringCase);
    return lines;
}

int GridCoordinates(float start, float* coordinates) {
    int count = 0;
    const double end = start + start / kHalfWidth;
    for (float d = StoreFloat(start - start / kHalfWidth); d < end && count < kMaxGridCoordinates;
         d = StoreFloat(d + kGridStep)) {
        coordinates[count++] = d;
    }
    return count;
}

}  // namespace lemvo
