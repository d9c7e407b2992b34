#include "statistics/composition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace lemvo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The d-spacing of order l of a random stack with the fraction p of the second
// component's layers, from l, m = round(l·D2/D1) and the interpolation.
double StackSpacing(int l, double p, double d1, double d2) {
    const int m = static_cast<int>(std::lround(l * d2 / d1));
    return 1.0 / ((1.0 - p) * l / d1 + p * m / d2);
}

TEST(Composition, EveryOrderOfAStackBuiltOnTheRuleGivesItsFraction) {
    struct Case {
        double d1, d2, p;
    };
    for (const Case c : {Case{17.0, 10.0, 0.3}, Case{14.2, 10.0, 0.6}, Case{17.0, 9.98, 0.05}}) {
        std::vector<CompositionInput> reflections;
        for (int l = 1; l <= 8; ++l) {
            reflections.push_back({l, StackSpacing(l, c.p, c.d1, c.d2), 0.001});
        }
        const Composition result = ComputeComposition(reflections, c.d1, c.d2);
        ASSERT_FALSE(result.orders.empty()) << c.d1 << "/" << c.d2;
        for (const OrderComposition& order : result.orders) {
            EXPECT_NEAR(order.fraction, c.p, 1e-12) << "order " << order.order;
        }
        EXPECT_NEAR(result.fraction, c.p, 1e-12);
        EXPECT_NEAR(result.spread, 0.0, 1e-12);
        EXPECT_FALSE(result.disagree);
    }
}

// The sample pattern's reflections as its maker placed them (the d column of
// data/illite_smectite.truth.json, six decimals): 30 % illite at D2 = 10 Å in
// smectite at D1 = 17 Å, with the partner orders the maker names.
TEST(Composition, SamplePatternTruthGivesThirtyPerCentIllite) {
    const std::vector<CompositionInput> truth = {
        {1, 14.049587, kNaN}, {2, 8.900524, kNaN}, {3, 5.448718, kNaN}, {4, 4.450262, kNaN},
        {5, 3.379722, kNaN},  {6, 2.724359, kNaN}, {7, 2.449568, kNaN}, {8, 2.085890, kNaN}};
    const int partners[] = {1, 1, 2, 2, 3, 4, 4, 5};
    const Composition result = ComputeComposition(truth, 17.0, 10.0);
    ASSERT_EQ(result.orders.size(), 8u);
    for (std::size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(result.orders[k].partner, partners[k]);
        EXPECT_NEAR(result.orders[k].fraction, 0.3, 2e-5) << "order " << k + 1;
        EXPECT_TRUE(std::isnan(result.orders[k].sigma));
    }
    EXPECT_NEAR(result.fraction, 0.3, 1e-5);
    EXPECT_TRUE(std::isnan(result.sigma));
    EXPECT_FALSE(result.disagree);
}

TEST(Composition, SigmaFollowsTheSlopeOfTheRuleAndWeightsTheMean) {
    const double d1 = 17.0, d2 = 10.0;
    // p = 0.2 from order 1 (σ 0.01 in p) and p = 0.4 from order 3 (σ 0.02),
    // the σ of d found from a numerical derivative of the rule.
    auto sigmaOfD = [&](int l, double p, double sigmaP) {
        const double h = 1e-6;
        const double slope =
            (StackSpacing(l, p + h, d1, d2) - StackSpacing(l, p - h, d1, d2)) / (2 * h);
        return std::fabs(slope) * sigmaP;
    };
    const std::vector<CompositionInput> reflections = {
        {1, StackSpacing(1, 0.2, d1, d2), sigmaOfD(1, 0.2, 0.01)},
        {3, StackSpacing(3, 0.4, d1, d2), sigmaOfD(3, 0.4, 0.02)}};
    const Composition result = ComputeComposition(reflections, d1, d2);
    ASSERT_EQ(result.orders.size(), 2u);
    EXPECT_NEAR(result.orders[0].sigma, 0.01, 1e-7);
    EXPECT_NEAR(result.orders[1].sigma, 0.02, 1e-7);
    // (0.2/0.01² + 0.4/0.02²) / (1/0.01² + 1/0.02²) and 1/√(Σ 1/σ²)
    EXPECT_NEAR(result.fraction, 0.24, 1e-9);
    EXPECT_NEAR(result.sigma, 1.0 / std::sqrt(12500.0), 1e-9);
    EXPECT_NEAR(result.spread, std::sqrt(0.02), 1e-9);
    EXPECT_TRUE(result.disagree);
}

TEST(Composition, DisagreementNeedsBothFivePerCentAndMoreThanTheNoise) {
    struct Case {
        double p1, p2, sigma;
        bool disagree;
    };
    const double d1 = 17.0, d2 = 10.0;
    for (const Case c : {Case{0.30, 0.33, 0.001, false},   // 2 % apart: within the rule
                         Case{0.30, 0.45, 0.001, true},    // 10 % apart, tight fits
                         Case{0.30, 0.45, 0.2, false},     // 10 % apart, loose fits
                         Case{0.30, 0.45, kNaN, true}}) {  // no σ: the 5 % alone
        auto input = [&](int l, double p) {
            const double d = StackSpacing(l, p, d1, d2);
            const double m = std::lround(l * d2 / d1);
            // σ of d for the σ of p: |dd/dp| = d²·|m/D2 − l/D1|
            return CompositionInput{l, d, c.sigma * d * d * std::fabs(m / d2 - l / d1)};
        };
        const std::vector<CompositionInput> reflections = {input(1, c.p1), input(5, c.p2)};
        const Composition result = ComputeComposition(reflections, d1, d2);
        EXPECT_EQ(result.disagree, c.disagree) << c.p1 << " " << c.p2 << " " << c.sigma;
    }
}

TEST(Composition, ReflectionsThatSayNothingAreLeftOut) {
    struct Case {
        const char* what;
        double d1, d2;
        CompositionInput reflection;
    };
    for (const Case c :
         {Case{"no order of the second component near it", 17.0, 5.0, {1, 14.0, 0.01}},
          Case{"the two orders coincide", 20.0, 10.0, {2, 10.0, 0.01}},
          Case{"no d-spacing", 17.0, 10.0, {1, kNaN, 0.01}},
          Case{"a d-spacing of 0", 17.0, 10.0, {1, 0.0, 0.01}}}) {
        const std::vector<CompositionInput> reflections = {c.reflection};
        const Composition result = ComputeComposition(reflections, c.d1, c.d2);
        EXPECT_TRUE(result.orders.empty()) << c.what;
        EXPECT_TRUE(std::isnan(result.fraction)) << c.what;
        EXPECT_TRUE(std::isnan(result.spread)) << c.what;
    }
    const std::vector<CompositionInput> one = {{1, 14.0, 0.01}};
    EXPECT_TRUE(ComputeComposition(one, 0.0, 10.0).orders.empty());
}

}  // namespace
}  // namespace lemvo
