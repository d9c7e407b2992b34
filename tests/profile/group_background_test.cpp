#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "profile/group_background.h"
#include "tests/profile/synthetic_pattern.h"

namespace lemvo {
namespace {

// The derivatives the fit's normal equations take from each form, against
// central differences of its value, over the window and beyond its start.
TEST(GroupBackgroundTest, DerivativesMatchDifferences) {
    struct Form {
        int degree;
        bool rise;
        std::vector<double> p;  // b_0 ... b_degree, then the rise's amplitude and logit
    };
    const std::vector<Form> forms{
        {0, false, {120.0}},
        {1, false, {120.0, -8.0}},
        {3, false, {120.0, -8.0, 3.5, -1.25}},
        {1, true, {120.0, -8.0, 2500.0, -0.7}},
        {2, true, {80.0, 4.0, -2.0, 900.0, 1.3}},
        {3, true, {80.0, 4.0, -2.0, 0.5, -300.0, 0.0}},
    };
    const double centre = 7.0;
    const double halfWidth = 3.0;
    for (const Form& f : forms) {
        SCOPED_TRACE(testing::Message() << "degree " << f.degree << (f.rise ? " with a rise" : ""));
        GroupBackground form(centre, halfWidth, f.degree);
        if (f.rise) {
            form = form.WithRise();
        }
        ASSERT_EQ(form.Parameters(), static_cast<int>(f.p.size()));
        const double weight = 0.37;
        for (const double x : {3.5, 4.0, 5.2, 7.0, 9.9, 10.0}) {
            std::vector<double> row(f.p.size(), 0.0);
            const double value = form.Evaluate(f.p.data(), x, row.data(), weight);
            EXPECT_DOUBLE_EQ(value, form.Evaluate(f.p.data(), x, nullptr, 1.0));
            for (std::size_t k = 0; k < f.p.size(); ++k) {
                const double h = 1e-6 * std::max(1.0, std::abs(f.p[k]));
                std::vector<double> up = f.p;
                std::vector<double> down = f.p;
                up[k] += h;
                down[k] -= h;
                const double difference = (form.Evaluate(up.data(), x, nullptr, 1.0) -
                                           form.Evaluate(down.data(), x, nullptr, 1.0)) /
                                          (2.0 * h);
                // Central differences of smooth terms: relative 1e-6 or better.
                EXPECT_NEAR(row[k], weight * difference, 1e-6 * (1.0 + std::abs(row[k])))
                    << "parameter " << k << " at " << x;
            }
        }
        // The fitted background evaluates as the parameters it keeps.
        form.Keep(f.p.data());
        EXPECT_DOUBLE_EQ(form.Evaluate(5.2), form.Evaluate(f.p.data(), 5.2, nullptr, 1.0));
    }
}

// The rise's start comes from the counts less the peaks: a rise the window
// shows is found with about its length, over several noise draws, and a
// straight or gently curved background shows none.
TEST(GroupBackgroundTest, StartFindsARiseOnlyWhereThereIsOne) {
    struct Case {
        const char* name;
        double rise;        // counts at the window's start
        double riseLength;  // °2θ
        bool found;
    };
    const Case cases[] = {
        {"steep rise", 4000.0, 0.8, true},
        {"slow rise", 1500.0, 2.5, true},
        {"no rise", 0.0, 1.0, false},
    };
    for (const Case& c : cases) {
        for (std::uint64_t seed = 1; seed <= 5; ++seed) {
            SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
            test::SyntheticPattern recipe;
            recipe.first = 3.0;
            recipe.last = 11.0;
            recipe.background = 150.0;
            recipe.slope = -3.0;
            recipe.rise = c.rise;
            recipe.riseLength = c.riseLength;
            recipe.seed = seed;
            const PatternInput pattern = test::MakePattern(recipe);
            const std::size_t last = pattern.twoTheta.size() - 1;
            const double low = pattern.twoTheta.front();
            const double high = pattern.twoTheta.back();
            const GroupBackground rise =
                GroupBackground(0.5 * (low + high), 0.5 * (high - low), 1).WithRise();
            std::vector<double> p(static_cast<std::size_t>(rise.Parameters()), 0.0);
            const std::vector<double> noPeaks(last + 1, 0.0);
            ASSERT_EQ(rise.StartRise(pattern, 0, last, noPeaks, p.data()), c.found);
            if (!c.found) {
                continue;
            }
            EXPECT_FALSE(rise.RiseAtBound(p.data()));
            GroupBackground fitted = rise;
            fitted.Keep(p.data());
            // The start's lengths are a ladder a factor 1.41 apart.
            EXPECT_NEAR(std::log(fitted.RiseLength() / c.riseLength), 0.0, std::log(1.5));
            EXPECT_NEAR(fitted.Evaluate(low), recipe.background + c.rise, 0.1 * c.rise);
        }
    }
}

}  // namespace
}  // namespace lemvo
