#include "model/per_order.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "model/order_q.h"

namespace lemvo {
namespace {

// A count from 0 cannot index per-order values: only an Order does, and an int
// becomes one only when written out.
template <typename Container, typename Index>
concept IndexableBy = requires(Container values, Index i) {
    values[i];
};
static_assert(!std::is_convertible_v<int, Order>);
static_assert(IndexableBy<PerOrder<float>, Order>);
static_assert(!IndexableBy<PerOrder<float>, int>);
static_assert(!IndexableBy<PerOrder<float>, std::size_t>);
static_assert(PerOrder<int>{10, 20, 30, 40, 50, 60, 70, 80}[Order(1)] == 10);
static_assert(PerOrder<int>{10, 20, 30, 40, 50, 60, 70, 80}[Order(8)] == 80);

// D2/D1 = 1.25 exactly, so order l's Q is the distance of 1.25·l from the
// nearest whole number plus 0.0005: the orders 4 and 8 (whole) have the least,
// 2 and 6 (a half) the most. A table shifted by one order fails every row.
struct QRow {
    int order;
    double distance;
};

TEST(PerOrder, IndexIsTheOrderNumber) {
    const QRow rows[] = {{1, 0.25}, {2, 0.5}, {3, 0.25}, {4, 0.0},
                         {5, 0.25}, {6, 0.5}, {7, 0.25}, {8, 0.0}};
    const OrderFloats q = ComputeOrderQ(8.0f, 10.0f);
    const PerOrder<int> tens = {10, 20, 30, 40, 50, 60, 70, 80};
    for (const QRow& row : rows) {
        SCOPED_TRACE(row.order);
        const Order l(row.order);
        EXPECT_EQ(l.Number(), row.order);
        EXPECT_EQ(q[l], static_cast<float>(row.distance + 0.0005));
        EXPECT_EQ(tens[l], 10 * row.order);  // braces list orders 1 ... 8 in turn
        EXPECT_EQ(Order::AtRow(row.order - 1), l);
        EXPECT_EQ(l.Row(), row.order - 1);
        ASSERT_TRUE(Order::Of(row.order).has_value());
        EXPECT_EQ(*Order::Of(row.order), l);
    }
}

TEST(PerOrder, OrdersAndValuesAreVisitedFromOneToEight) {
    std::vector<int> numbers;
    for (const Order l : kOrders) {
        numbers.push_back(l.Number());
    }
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));

    PerOrder<int> values{};
    for (const Order l : kOrders) {
        values[l] = 100 + l.Number();
    }
    const std::vector<int> visited(values.begin(), values.end());
    EXPECT_EQ(visited, (std::vector<int>{101, 102, 103, 104, 105, 106, 107, 108}));
    EXPECT_EQ(PerOrder<float>{}, (PerOrder<float>{0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(PerOrder, NumbersOutsideOneToEightAreNoOrder) {
    for (const int number : {0, -1, 9, 10, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(number);
        EXPECT_THROW(Order{number}, std::out_of_range);
        EXPECT_FALSE(Order::Of(number).has_value());
    }
    EXPECT_THROW(Order::AtRow(8), std::out_of_range);
    EXPECT_THROW(Order::AtRow(-1), std::out_of_range);
}

}  // namespace
}  // namespace lemvo
