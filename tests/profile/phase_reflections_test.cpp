#include "profile/phase_reflections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace lemvo {
namespace {

// The table as documented, and its places for copper Kα1 by Bragg's law
// written out here.
TEST(PhaseReflectionsTest, TheTableAndItsAngles) {
    const auto table = OtherPhaseReflections();
    ASSERT_EQ(table.size(), 9u);
    std::string listed;
    for (std::size_t k = 0; k < table.size(); ++k) {
        listed += std::string(table[k].phase) + " " + std::string(table[k].hkl) + ";";
        if (k > 0) {
            EXPECT_LT(table[k].d, table[k - 1].d);
        }
    }
    EXPECT_EQ(listed,
              "chlorite 001;kaolinite 001;chlorite 002;chlorite 003;quartz 100;kaolinite 002;"
              "chlorite 004;quartz 101;calcite 104;");

    struct Row {
        double twoTheta, tolerance;
        const char* nearest;  // phase and hkl, or "" for none
        std::size_t count;
    };
    const double lambda = 1.540598;
    auto angle = [&](double d) { return 360.0 / M_PI * std::asin(lambda / (2.0 * d)); };
    const Row rows[] = {
        {angle(3.34), 0.05, "quartz 101", 1},  // 26.67 °2θ
        {angle(4.26) + 0.04, 0.05, "quartz 100", 1},
        {angle(7.16), 0.2, "kaolinite 001", 2},  // chlorite 002 at 12.46 as well
        {angle(3.56), 0.3, "kaolinite 002", 2},  // between kaolinite 002 and chlorite 004
        {angle(10.0), 0.5, "", 0},               // illite's 001 is none of them
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.twoTheta);
        const auto near = PhaseReflectionsNear(row.twoTheta, lambda, row.tolerance);
        ASSERT_EQ(near.size(), row.count);
        if (row.count > 0) {
            EXPECT_EQ(std::string(near[0].phase) + " " + std::string(near[0].hkl), row.nearest);
        }
    }
}

}  // namespace
}  // namespace lemvo
