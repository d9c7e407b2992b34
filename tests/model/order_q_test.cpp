/*
 * Checks the way from two typed diameters to the Q of each order and the ranking of the orders.
 * The texts are read as numbers, ComputeOrderQ turns them into Q values, RankOrders sorts the
 * orders by falling Q, and the formatters write both as label texts. Table rows check that whole
 * path at three decimals. Direct tests then compare exact floats and feed in NaN, which the
 * rounded labels could not tell apart in enough detail.
 */
#include "model/order_q.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "model/read_number.h"

namespace lemvo {
namespace {

using Texts = std::array<std::string, kOrderCount>;

// Drops the unused element 0 of an array indexed from 1, so that the value at index 1 lands at
// position 0. With the overload below, both label formatters' results can be compared with the
// same plain array.
Texts Strip(const std::array<std::string, kOrderCount + 1>& indexed) {
    Texts texts;
    for (int l = 1; l <= kOrderCount; ++l) {
        texts[l - 1] = indexed[l];
    }
    return texts;
}

Texts Strip(const PerOrder<std::string>& byOrder) {
    Texts texts;
    std::copy(byOrder.begin(), byOrder.end(), texts.begin());
    return texts;
}

// The main dialog's recompute minus the window: the two edit texts, read as an
// edit field is read, give the Q label texts and the rank label texts.
struct LabelRow {
    std::string d1Text;
    std::string d2Text;
    // Position l - 1 holds the Q text of order l.
    Texts qTexts;
    // Here the position is the rank and the text is the order number: "005" first means that order
    // 5 has the largest Q.
    Texts rankTexts;
};

// GoogleTest finds this function by the type of its argument and uses it to show the row in
// failure messages.
void PrintTo(const LabelRow& row, std::ostream* os) {
    *os << "D1 \"" << row.d1Text << "\", D2 \"" << row.d2Text << "\"";
}

class OrderLabelTest : public ::testing::TestWithParam<LabelRow> {};

TEST_P(OrderLabelTest, ShowsQAndRankTexts) {
    const LabelRow& row = GetParam();
    const OrderFloats q = ComputeOrderQ(ReadFieldNumber(row.d1Text), ReadFieldNumber(row.d2Text));
    EXPECT_EQ(Strip(FormatQTexts(q)), row.qTexts);
    EXPECT_EQ(Strip(FormatRankTexts(q, RankOrders(q))), row.rankTexts);
}

// With a ratio of 0 each Q is 0.0005, shown as "0.001". All orders then tie, and ties go to the
// lower order number, which gives the ascending ranking below.
const Texts kAllSmallest = {"0.001", "0.001", "0.001", "0.001", "0.001", "0.001", "0.001", "0.001"};
const Texts kAscending = {"001", "002", "003", "004", "005", "006", "007", "008"};
// One missing Q is enough to blank the whole ranking: at ratio 4096 only order 8 has none, since 8
// * 4096 = 32768, yet all eight ranks show "n/a".
const Texts kAllNotAvailable = {"n/a", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a"};

// Q is the distance of l * D2/D1 from the nearest whole number, plus 0.0005. For 14.2 and 10 the
// ratio is 0.7042, so order 1 gives 1 - 0.7042 + 0.0005 = 0.2963. A D1 not above 0 gives ratio 0.
// A negative D2 is not folded: at ratio -0.3 order 2 stays near -0.6, and with no Q above 0 each
// rank shows "001".
INSTANTIATE_TEST_SUITE_P(
    Table, OrderLabelTest,
    ::testing::Values(
        LabelRow{"10",
                 "15",
                 {"0.501", "0.001", "0.501", "0.001", "0.501", "0.001", "0.501", "0.001"},
                 {"001", "003", "005", "007", "002", "004", "006", "008"}},
        LabelRow{"14.2",
                 "10",
                 {"0.296", "0.409", "0.113", "0.184", "0.479", "0.226", "0.071", "0.367"},
                 {"005", "002", "008", "001", "006", "004", "003", "007"}},
        LabelRow{"10",
                 "12",
                 {"0.201", "0.401", "0.400", "0.200", "0.001", "0.201", "0.401", "0.400"},
                 {"007", "002", "003", "008", "006", "001", "004", "005"}},
        LabelRow{"14", "14", kAllSmallest, kAscending},
        LabelRow{"0", "10", kAllSmallest, kAscending},
        LabelRow{"-14.2", "10", kAllSmallest, kAscending},
        LabelRow{"abc", "10", kAllSmallest, kAscending},
        LabelRow{"10", "0", kAllSmallest, kAscending},
        LabelRow{"10",
                 "-3",
                 {"-0.300", "-0.600", "-0.900", "-0.200", "-0.500", "-0.800", "-0.100", "-0.400"},
                 {"001", "001", "001", "001", "001", "001", "001", "001"}},
        // Only the first 19 characters of an edit count.
        LabelRow{"10.0000000000000000015",
                 "15",
                 {"0.501", "0.001", "0.501", "0.001", "0.501", "0.001", "0.501", "0.001"},
                 {"001", "003", "005", "007", "002", "004", "006", "008"}}));

// Outside the 16-bit integer part of l*r, or with no finite ratio, an order has
// no Q; then no ranking is shown either.
INSTANTIATE_TEST_SUITE_P(
    NotAvailable, OrderLabelTest,
    ::testing::Values(
        LabelRow{"1",
                 "4095.9",
                 {"0.101", "0.201", "0.301", "0.401", "0.500", "0.400", "0.300", "0.200"},
                 {"005", "004", "006", "003", "007", "002", "008", "001"}},
        LabelRow{"1",
                 "4096",
                 {"0.001", "0.001", "0.001", "0.001", "0.001", "0.001", "0.001", "n/a"},
                 kAllNotAvailable},
        LabelRow{"1",
                 "5000",
                 {"0.001", "0.001", "0.001", "0.001", "0.001", "0.001", "n/a", "n/a"},
                 kAllNotAvailable},
        LabelRow{"1",
                 "-5000",
                 {"0.001", "0.001", "0.001", "0.001", "0.001", "0.001", "n/a", "n/a"},
                 kAllNotAvailable},
        LabelRow{"1e-30", "1e30", kAllNotAvailable, kAllNotAvailable},
        LabelRow{"1e-45", "1e39", kAllNotAvailable, kAllNotAvailable}));

TEST(ComputeOrderQTest, RoundsEveryStepTo32Bits) {
    // In exact arithmetic orders 2, 3, 7, 8 tie at 0.4005 and orders 1, 4, 6 at
    // 0.2005; the 32-bit ratio and the 32-bit steps decide the ranking.
    const OrderFloats q = ComputeOrderQ(10.0f, 12.0f);
    // 1.2f is slightly above 1.2, and the excess grows with the order. It raises Q where l * r
    // lies above the nearest whole number (orders 2 and 7) and lowers it where it lies below (3
    // and 8), so 7 leads this group and 8 ends it.
    EXPECT_EQ(q[Order(7)], 0x1.9a1cc2p-2f);   // 0.4005003
    EXPECT_EQ(q[Order(2)], 0x1.9a1cb2p-2f);   // 0.4005001
    EXPECT_EQ(q[Order(3)], 0x1.9a1ca2p-2f);   // 0.4004999
    EXPECT_EQ(q[Order(8)], 0x1.9a1c92p-2f);   // 0.4004996
    EXPECT_EQ(q[Order(6)], 0x1.9a9fe4p-3f);   // 0.2005003
    EXPECT_EQ(q[Order(1)], 0x1.9a9fc4p-3f);   // 0.2005000
    EXPECT_EQ(q[Order(4)], 0x1.9a9fa4p-3f);   // 0.2004998
    EXPECT_EQ(q[Order(5)], 0x1.0644dep-11f);  // 5 * 1.2f is not quite 6
}

TEST(ComputeOrderQTest, HalfIsNotFolded) {
    const OrderFloats q = ComputeOrderQ(10.0f, 15.0f);
    // 1.5 is equally far from 1 and 2, which gives the largest possible distance; order 2 lands on
    // the whole number 3 and keeps only the 0.0005.
    EXPECT_EQ(q[Order(1)], static_cast<float>(0.5 + 0.0005));
    EXPECT_EQ(q[Order(2)], 0.0005f);
}

// NaN never equals itself, so the results are tested with isnan instead of EXPECT_EQ.
TEST(ComputeOrderQTest, NonFiniteRatioGivesNotANumber) {
    const OrderFloats q = ComputeOrderQ(10.0f, std::numeric_limits<float>::quiet_NaN());
    for (int l = 1; l <= kOrderCount; ++l) {
        EXPECT_TRUE(std::isnan(q[Order(l)])) << "order " << l;
    }
    // A D1 that is not a number is not above 0: ratio 0.
    EXPECT_EQ(ComputeOrderQ(std::numeric_limits<float>::quiet_NaN(), 10.0f)[Order(8)], 0.0005f);
}

TEST(RankOrdersTest, NeverPicksAQThatIsNotANumber) {
    OrderFloats q = ComputeOrderQ(14.2f, 10.0f);
    q[Order(5)] = std::numeric_limits<float>::quiet_NaN();
    const OrderNumbers order = RankOrders(q);
    // Element 0 is unused and ranks start at 1. Order 5 led before its Q was replaced, so the
    // others move up one place; the last place, with no candidate left, holds 1 although order 1
    // already stands third.
    const OrderNumbers expected = {0, 2, 8, 1, 6, 4, 3, 7, 1};
    EXPECT_EQ(order, expected);
}

}  // namespace
}  // namespace lemvo
