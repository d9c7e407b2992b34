#include "statistics/order_assignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace lemvo {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kWavelength = 1.540598;

// The reflections of the sample pattern as its maker put them (positions,
// d and integral breadths of data/illite_smectite.truth.json), 17/10 Å with
// 30 % illite, labelled with the orders `orders`.
std::vector<AssignedReflection> Sample(const std::vector<int>& picked,
                                       const std::vector<int>& orders) {
    struct Truth {
        double position, d, breadth;
    };
    const Truth truth[] = {{6.285882, 14.049587, 1.063309}, {9.929790, 8.900524, 0.659745},
                           {16.254552, 5.448718, 0.766073}, {19.935137, 4.450262, 0.975321},
                           {26.349039, 3.379722, 0.467349}, {32.848212, 2.724359, 1.212287},
                           {36.656826, 2.449568, 0.585881}, {43.343723, 2.085890, 0.924864}};
    std::vector<AssignedReflection> reflections;
    for (std::size_t k = 0; k < picked.size(); ++k) {
        const Truth& t = truth[picked[k] - 1];
        reflections.push_back({orders[k], t.position, t.breadth, t.d});
    }
    return reflections;
}

TEST(OrderAssignment, AnIntervalHoldsTheReflectionOfItsOrder) {
    // Bragg's d of the sample's first order, from its position.
    const double d = kWavelength / (2.0 * std::sin(6.285882 * kPi / 360.0));
    EXPECT_EQ(OrderHolding(d, 17.0, 10.0), 1);
    EXPECT_EQ(OrderHolding(3.379722, 17.0, 10.0), 5);
    EXPECT_EQ(OrderHolding(3.379722, 14.2, 10.0), 4);
    EXPECT_EQ(OrderHolding(2.724359, 14.2, 10.0), 5);
    EXPECT_EQ(OrderHolding(30.0, 17.0, 10.0), 0);
}

// With 14.2/10 the reflections of orders 5 and 6 of the sample fall into the
// intervals of orders 4 and 5: the search finds the assignment of 17/10.
TEST(OrderAssignment, TheSamplesReflectionsFoundWithTheWrongPairAreOfferedTheirOrders) {
    const std::vector<AssignedReflection> found = Sample({1, 2, 5, 6, 7}, {1, 2, 4, 5, 6});
    const OrderAssignment better = FindBetterAssignment(found, 14.2f, 10.0f);
    ASSERT_TRUE(better.found);
    EXPECT_EQ(better.orders, (std::vector<int>{1, 2, 5, 6, 7}));
    EXPECT_NEAR(better.d1, 17.0, 0.25);
    EXPECT_NEAR(better.d2, 10.0, 0.15);
    EXPECT_GT(better.r, 0.99);
    EXPECT_LT(better.currentR, better.r - kAssignmentGain);
}

TEST(OrderAssignment, TheRightOrdersAreLeftAsTheyAre) {
    const std::vector<AssignedReflection> right =
        Sample({1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_FALSE(FindBetterAssignment(right, 17.0f, 10.0f).found);
    // Fewer than three reflections give no R worth comparing.
    const std::vector<AssignedReflection> two = Sample({5, 6}, {4, 5});
    EXPECT_FALSE(FindBetterAssignment(two, 14.2f, 10.0f).found);
}

}  // namespace
}  // namespace lemvo
