// What the analysis says of peaks a pattern's fit handed over: the orders
// that still stand as handed over, the composition from their d-spacings and
// the warnings the details view and the report list.
#include "analysis/peak_origin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace lemvo {
namespace {

constexpr double kD1 = 17.0;
constexpr double kD2 = 10.0;

// The d of a reflection between D1/l and D2/m for a fraction p of D2's
// layers, by the interpolation 1/d = (1 − p)·l/D1 + p·m/D2.
double DOf(int l, int m, double p) {
    return 1.0 / ((1.0 - p) * l / kD1 + p * m / kD2);
}

// Orders 2 (between D1/2 and D2/1) and 3 (between D1/3 and D2/2), used, at
// the d of 30 % of D2's layers; positions as the analysis holds them.
struct Analysis {
    OrderTable rows;
    PeakSet peaks;
    Analysis() {
        for (const Order l : kOrders) {
            rows[l].order = l.Number();
        }
        for (const auto& [l, m] : {std::pair{2, 1}, std::pair{3, 2}}) {
            rows[Order(l)].used = true;
            rows[Order(l)].d = DOf(l, m, 0.30);
            peaks.selected[Order(l)] = 1;
            peaks.position[Order(l)] = 9.5f * static_cast<float>(l);
        }
    }
};

PeakOrigin HandedOrders2And3(double order2Fraction) {
    PeakOrigin origin;
    origin.reflections = {{2, 19.0f, 19.01, 17.5, 20.5, DOf(2, 1, order2Fraction), 0.002},
                          {3, 28.5f, 28.51, 27.0, 30.0, DOf(3, 2, 0.30), 0.002}};
    return origin;
}

TEST(PeakOrigin, TheCompositionTakesTheFitsDWhereTheOrderStandsAsHandedOver) {
    const Analysis a;
    // Typed peaks: the table's d, no σ.
    const Composition typed = AnalysisComposition(a.rows, a.peaks, nullptr, kD1, kD2);
    ASSERT_EQ(typed.orders.size(), 2u);
    EXPECT_NEAR(typed.fraction, 0.30, 1e-12);
    EXPECT_TRUE(std::isnan(typed.sigma));

    // Handed over with order 2 at 34 % and both σ: the weighted mean of two
    // equal weights, and its σ the textbook 1/√(Σ 1/σ²) of the p's σ.
    const PeakOrigin origin = HandedOrders2And3(0.34);
    const Composition handed = AnalysisComposition(a.rows, a.peaks, &origin, kD1, kD2);
    ASSERT_EQ(handed.orders.size(), 2u);
    EXPECT_NEAR(handed.orders[0].fraction, 0.34, 1e-12);
    EXPECT_TRUE(std::isfinite(handed.sigma));
    const double w0 = 1 / (handed.orders[0].sigma * handed.orders[0].sigma);
    const double w1 = 1 / (handed.orders[1].sigma * handed.orders[1].sigma);
    EXPECT_NEAR(handed.fraction, (0.34 * w0 + 0.30 * w1) / (w0 + w1), 1e-12);
    EXPECT_NEAR(handed.sigma, 1 / std::sqrt(w0 + w1), 1e-15);

    // Order 2 typed anew since: its fit no longer stands, the table's d does.
    Analysis moved;
    moved.peaks.position[Order(2)] = 19.2f;
    EXPECT_EQ(StandingReflections(origin, moved.peaks).size(), 1u);
    const Composition mixed = AnalysisComposition(moved.rows, moved.peaks, &origin, kD1, kD2);
    EXPECT_NEAR(mixed.orders[0].fraction, 0.30, 1e-12);
    EXPECT_TRUE(std::isnan(mixed.sigma));
}

TEST(PeakOrigin, WarningsOfTheHandedOrders) {
    LineStatistics sound;
    sound.n = 3;
    sound.x0 = 0.004;
    sound.meanSize = 385.0;
    sound.meanSizeHigh = 500.0;
    const std::string edge =
        "Order 003 was fitted beyond the edge of the expected interval: check the d-spacings.";
    const std::string instrument =
        "The breadths are not corrected for the instrument, though an instrument file is known "
        "for this session.";
    const std::string disagree =
        "The orders disagree: the stack may be ordered or hold a third component.";
    struct Case {
        const char* what;
        bool handed;
        bool order3Moved;  // typed anew after the hand-over
        bool instrumentKnown;
        std::string instrument;
        bool disagree;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"typed peaks", false, false, false, "none", false, {}},
        {"order 3 at its interval's edge", true, false, false, "none", false, {edge}},
        {"the edge order typed anew", true, true, false, "none", false, {}},
        {"a file known, not used", true, true, true, "none", false, {instrument}},
        {"a file known and used", true, false, true, "file", false, {edge}},
        {"the orders disagree", true, false, true, "none", true, {edge, instrument, disagree}},
    };
    for (const Case& c : cases) {
        Analysis a;
        if (c.order3Moved) {
            a.peaks.position[Order(3)] = 28.0f;
        }
        PeakOrigin origin = HandedOrders2And3(0.30);
        origin.reflections[1].fitted = 30.2;  // beyond 27.0 ... 30.0
        origin.instrumentFileKnown = c.instrumentKnown;
        origin.instrument = c.instrument;
        Composition composition;
        composition.disagree = c.disagree;
        EXPECT_EQ(
            AnalysisWarnings(sound, false, c.handed ? &origin : nullptr, a.peaks, composition),
            c.expected)
            << c.what;
    }
}

}  // namespace
}  // namespace lemvo
