#include "pattern/chunked_points.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace lemvo {
namespace {

// Points gathered in blocks come out whole and in order, at every count
// around a block's end (32,768 values), and the store can be used again.
TEST(ChunkedPoints, HandsOnEveryPointInOrder) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{32767},
                                    std::size_t{32768}, std::size_t{32769}, std::size_t{100000}}) {
        SCOPED_TRACE(count);
        ChunkedPoints points;
        std::vector<double> x{7.0};  // replaced, not appended to
        std::vector<double> y{7.0, 8.0};
        for (int round = 0; round < 2; ++round) {
            for (std::size_t i = 0; i < count; ++i) {
                points.Push(0.5 * static_cast<double>(i), -static_cast<double>(i));
            }
            ASSERT_EQ(points.Size(), count);
            points.MoveTo(x, y);
            EXPECT_EQ(points.Size(), 0u);
            ASSERT_EQ(x.size(), count);
            ASSERT_EQ(y.size(), count);
            EXPECT_EQ(x.capacity(), count);
            for (std::size_t i = 0; i < count; ++i) {
                ASSERT_EQ(x[i], 0.5 * static_cast<double>(i)) << i;
                ASSERT_EQ(y[i], -static_cast<double>(i)) << i;
            }
        }
        points.Push(1.0, 2.0);
        points.Clear();
        EXPECT_EQ(points.Size(), 0u);
    }
}

}  // namespace
}  // namespace lemvo
