#include "pattern/column_envelope.h"

#include <gtest/gtest.h>

#include <vector>

namespace lemvo {
namespace {

TEST(ColumnEnvelope, GathersFirstLastLowAndHighPerColumn) {
    // Ten points from 0 to 0.9 in two columns over 0 ... 1: 0-0.4 and 0.5-0.9.
    std::vector<double> x, y;
    const std::vector<double> values{5, 1, 9, 3, 4, 7, 2, 8, 6, 0};
    for (int i = 0; i < 10; ++i) {
        x.push_back(0.1 * i);
        y.push_back(values[static_cast<std::size_t>(i)]);
    }
    std::vector<ColumnSpan> spans;
    ComputeColumnEnvelope(x, y, 0.0, 1.0, 2, spans);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].count, 5u);
    EXPECT_EQ(spans[0].first, 5);
    EXPECT_EQ(spans[0].last, 4);
    EXPECT_EQ(spans[0].low, 1);
    EXPECT_EQ(spans[0].high, 9);
    EXPECT_EQ(spans[1].count, 5u);
    EXPECT_EQ(spans[1].first, 7);
    EXPECT_EQ(spans[1].last, 0);
    EXPECT_EQ(spans[1].low, 0);
    EXPECT_EQ(spans[1].high, 8);
}

TEST(ColumnEnvelope, VisitsOnlyThePointsInView) {
    std::vector<double> x, y;
    for (int i = 0; i < 1000; ++i) {
        x.push_back(i);
        y.push_back(i % 7);
    }
    std::vector<ColumnSpan> spans;
    // 100 ... 199 over four columns of 25; the point at exactly 200 is the view's edge.
    ComputeColumnEnvelope(x, y, 100, 200, 4, spans);
    std::size_t total = 0;
    for (const ColumnSpan& s : spans) {
        total += s.count;
    }
    EXPECT_EQ(total, 101u);
    EXPECT_EQ(spans[3].count, 26u);  // the edge point joins the last column
    // Out of view, no view or no columns: nothing.
    ComputeColumnEnvelope(x, y, 2000, 3000, 4, spans);
    EXPECT_EQ(spans[0].count + spans[1].count + spans[2].count + spans[3].count, 0u);
    ComputeColumnEnvelope(x, y, 5, 5, 4, spans);
    EXPECT_EQ(spans[0].count, 0u);
    ComputeColumnEnvelope(x, y, 0, 10, 0, spans);
    EXPECT_TRUE(spans.empty());
}

}  // namespace
}  // namespace lemvo
