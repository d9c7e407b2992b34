#include "model/refinement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/float_store.h"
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
    int count = 0;
    double n = 0.0;
    std::array<int, kOrderCount + 1> order{};
    std::array<double, kOrderCount + 1> dx{};  // x - mean of x
    float sxx = 0.0f;
    bool degenerate = true;  // fewer than two points or all at the same x
};

FixedAbscissae PrepareAbscissae(const PeakSet& peaks) {
    FixedAbscissae a;
    OrderFloats x{};
    for (int l = 1; l <= kOrderCount; ++l) {
        if (peaks.selected[l] == 1) {
            ++a.count;
            a.order[a.count] = l;
            x[a.count] = BetaCosTheta(peaks.position[l], peaks.breadth[l]);
        }
    }
    a.n = static_cast<float>(a.count);
    a.degenerate = a.count < 2 || AllEqual(x, a.count);
    if (a.degenerate) {
        return a;  // no grid point has a correlation
    }
    float sx = 0.0f;
    for (int k = 1; k <= a.count; ++k) {
        sx = StoreFloat(sx + static_cast<double>(x[k]));
    }
    const float x_mean = StoreFloat(sx / a.n);
    for (int k = 1; k <= a.count; ++k) {
        a.dx[k] = static_cast<double>(x[k]) - x_mean;
        a.sxx = StoreFloat(a.sxx + a.dx[k] * a.dx[k]);
    }
    return a;
}

// Grid points whose R is computed side by side: their steps are independent,
// so the processor overlaps the long chains of 32-bit roundings.
constexpr int kBatch = 8;

// R of kBatch grid points of one row, each equal to what RecomputeFit leaves in
// R at that point.
void BatchR(const FixedAbscissae& a, float d1, const float* d2, float* r) {
    if (a.degenerate) {
        for (int p = 0; p < kBatch; ++p) {
            r[p] = kNotANumber;
        }
        return;
    }
    float ratio[kBatch];
    for (int p = 0; p < kBatch; ++p) {
        ratio[p] = OrderRatio(d1, d2[p]);
    }
    // A Q lies in (-1, 0.5005] or is not a number, so the sums, the mean and
    // the squared deviations of the Q values stay far inside the float range
    // and a plain conversion rounds them. Only the sum with the x deviations
    // needs the guarded store.
    float y[kOrderCount + 1][kBatch];
    float sy[kBatch] = {};
    bool differs[kBatch] = {};
    for (int k = 1; k <= a.count; ++k) {
        for (int p = 0; p < kBatch; ++p) {
            y[k][p] = OrderQ(a.order[k], ratio[p]);
            sy[p] = static_cast<float>(sy[p] + static_cast<double>(y[k][p]));
            differs[p] = differs[p] || !(y[k][p] == y[1][p]);
        }
    }
    float y_mean[kBatch];
    for (int p = 0; p < kBatch; ++p) {
        y_mean[p] = static_cast<float>(sy[p] / a.n);
    }
    float sxy[kBatch] = {};
    float syy[kBatch] = {};
    for (int k = 1; k <= a.count; ++k) {
        for (int p = 0; p < kBatch; ++p) {
            const double dy = static_cast<double>(y[k][p]) - y_mean[p];
            sxy[p] = StoreFloat(sxy[p] + a.dx[k] * dy);
            syy[p] = static_cast<float>(syy[p] + dy * dy);
        }
    }
    const double vx = a.sxx / (a.n - 1.0);
    for (int p = 0; p < kBatch; ++p) {
        const double cov = sxy[p] / (a.n - 1.0);
        const double vy = syy[p] / (a.n - 1.0);
        const double product = vx * vy;
        // All Q equal: no correlation (the same test as ComputeR's).
        r[p] = differs[p] && product > 0.0 ? StoreFloat(cov / std::sqrt(product)) : kNotANumber;
    }
}

}  // namespace

bool DSpacingSearchable(float d) {
    return d > 0.0f && d <= kRefineLimit;
}

RefineStatus RefineDSpacings(DSpacingPair& pair, const PeakSet& peaks, OrderQTable& table,
                             BreadthQFit& fit, RefinementLog& log) {
    const float d1_start = pair.D1;
    const float d2_start = pair.D2;
    const float r0 = fit.R;

    log.count = 1;
    log.improvements = 0;
    log.refused = false;
    WriteStartLine(log, r0, d1_start, d2_start);

    // Beyond the limit the grid would grow to millions of points, and from
    // about 524288 Å a step no longer changes a 32-bit coordinate at all. At
    // zero or below (or without a number) the grid is empty and nothing would
    // be searched, which must not pass for a search that found nothing better.
    if (!DSpacingSearchable(d1_start) || !DSpacingSearchable(d2_start)) {
        log.refused = true;
        return RefineStatus::kRefused;
    }

    // The first grid point within 0.1 of R0 is logged even when it is worse.
    // Without a starting correlation the first defined R is logged.
    float best_r = !std::isnan(r0) ? StoreFloat(r0 - 0.1) : -std::numeric_limits<float>::infinity();
    DSpacingPair best = pair;

    const FixedAbscissae abscissae = PrepareAbscissae(peaks);

    // The D2 coordinates are the same in every row. A start of at most 100 Å
    // gives at most 335 of them (a range of 2 * 100 / 30 Å in steps of 0.02 Å,
    // each step at least 0.02 less half an ulp); the bound only guards memory.
    constexpr int kMaxColumns = 400;
    float columns[kMaxColumns + kBatch];
    int column_count = 0;
    const double d2_end = d2_start + d2_start / kHalfWidth;
    for (float d2 = StoreFloat(d2_start - d2_start / kHalfWidth);
         d2 < d2_end && column_count < kMaxColumns; d2 = StoreFloat(d2 + kGridStep)) {
        columns[column_count++] = d2;
    }
    if (column_count == 0) {
        return RefineStatus::kSearched;  // empty grid: the pair stays
    }
    for (int j = column_count; j < column_count + kBatch; ++j) {
        columns[j] = columns[column_count - 1];  // the last batch is padded
    }

    bool visited = false;
    DSpacingPair last{};
    const double d1_end = d1_start + d1_start / kHalfWidth;
    float d1 = StoreFloat(d1_start - d1_start / kHalfWidth);
    while (d1 < d1_end) {
        for (int j = 0; j < column_count; j += kBatch) {
            float r[kBatch];
            BatchR(abscissae, d1, &columns[j], r);
            const int batch_end = std::min(kBatch, column_count - j);
            for (int p = 0; p < batch_end; ++p) {
                // Greater or equal: among equal maxima the last one scanned
                // wins. An R that is not a number never compares.
                if (r[p] >= best_r) {
                    best_r = r[p];
                    best = {d1, columns[j + p]};
                    ++log.improvements;
                    // A full log keeps its lines; the best pair still follows.
                    if (log.count < RefinementLog::kCapacity) {
                        ++log.count;
                        WriteBestLine(log, log.count, r[p], d1, columns[j + p]);
                    }
                }
            }
        }
        visited = true;
        last = {d1, columns[column_count - 1]};
        d1 = StoreFloat(d1 + kGridStep);
    }

    // The Q table and the fit are left as computed for the last grid point.
    if (visited) {
        RecomputeFit(last, peaks, table, fit);
    }
    pair = best;
    return RefineStatus::kSearched;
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

}  // namespace lemvo
