#include "model/refinement.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "model/instruction_set.h"
#include "tests/files/comma_locale.h"
#include "tests/model/refinement_reference.h"
#include "tests/model/worked_example.h"

namespace lemvo {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::uint32_t Bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// The model state a refinement starts from: the dialog has just run RecomputeFit.
struct Start {
    DSpacingPair pair;
    PeakSet peaks;
    OrderQTable table;
    BreadthQFit fit;
    RefinementLog log;
};

Start Prepare(DSpacingPair pair, const PeakSet& peaks) {
    Start s{pair, peaks, {}, {}, {}};
    RecomputeFit(s.pair, s.peaks, s.table, s.fit);
    return s;
}

// Every grid point with its R, in scan order, each from a full RecomputeFit.
struct GridPoint {
    float d1;
    float d2;
    float R;
};

std::vector<GridPoint> SweepGrid(DSpacingPair start, const PeakSet& peaks) {
    std::vector<GridPoint> points;
    OrderQTable table;
    BreadthQFit fit;
    const double d1End = start.D1 + start.D1 / 30.0;
    const double d2End = start.D2 + start.D2 / 30.0;
    for (float d1 = static_cast<float>(start.D1 - start.D1 / 30.0); d1 < d1End;
         d1 = static_cast<float>(d1 + 0.02)) {
        for (float d2 = static_cast<float>(start.D2 - start.D2 / 30.0); d2 < d2End;
             d2 = static_cast<float>(d2 + 0.02)) {
            RecomputeFit(DSpacingPair{d1, d2}, peaks, table, fit);
            points.push_back({d1, d2, fit.R});
        }
    }
    return points;
}

// The points that become the running best, each at least as high as the last.
std::vector<GridPoint> ImprovingPoints(const std::vector<GridPoint>& grid, float r0) {
    std::vector<GridPoint> improving;
    float best = static_cast<float>(r0 - 0.1);
    for (const GridPoint& p : grid) {
        if (p.R >= best) {
            best = p.R;
            improving.push_back(p);
        }
    }
    return improving;
}

std::string LineOf(const GridPoint& p) {
    char text[RefinementLog::kLineSize];
    std::snprintf(text, sizeof text, "  %1.3f      %3.3g      %2.3f", std::fmax(0.0, 1.0 - p.R),
                  static_cast<double>(p.d1), static_cast<double>(p.d2));
    return text;
}

TEST(RefineDSpacingsTest, WorkedExampleStartsWithTheKnownLines) {
    Start s = Prepare(test::kWorkedPair, test::WorkedPeaksAllOrders());
    EXPECT_EQ(RefineDSpacings(s.pair, s.peaks, s.table, s.fit, s.log), RefineStatus::kSearched);
    ASSERT_GE(s.log.count, 2);
    EXPECT_EQ(s.log.Line(1), "  0.004      14.200      10.000");
    EXPECT_EQ(s.log.Line(2), "  0.004      13.7      9.667");  // the first grid point
    EXPECT_FALSE(s.log.refused);
    EXPECT_EQ(s.log.improvements, s.log.count - 1);
    // The final pair is the last logged grid point, the highest R of the grid.
    const std::vector<GridPoint> improving =
        ImprovingPoints(SweepGrid(test::kWorkedPair, s.peaks), s.fit.R);
    ASSERT_FALSE(improving.empty());
    EXPECT_EQ(s.pair.D1, improving.back().d1);
    EXPECT_EQ(s.pair.D2, improving.back().d2);
}

TEST(RefineDSpacingsTest, GlobalRecordsRunTheSameSearch) {
    gDSpacingPair = test::kWorkedPair;
    gPeakSet = test::WorkedPeaksAllOrders();
    RecomputeFit();
    EXPECT_EQ(RefineDSpacings(), RefineStatus::kSearched);
    EXPECT_EQ(gRefinementLog.Line(2), "  0.004      13.7      9.667");
    Start s = Prepare(test::kWorkedPair, test::WorkedPeaksAllOrders());
    RefineDSpacings(s.pair, s.peaks, s.table, s.fit, s.log);
    EXPECT_EQ(gRefinementLog.count, s.log.count);
    EXPECT_EQ(Bits(gDSpacingPair.D1), Bits(s.pair.D1));
    EXPECT_EQ(Bits(gDSpacingPair.D2), Bits(s.pair.D2));
}

// With two selected orders R is 1 up to rounding nearly everywhere, so many
// grid points tie with the running best: each is logged, the last one wins.
TEST(RefineDSpacingsTest, EqualRTiesAreLoggedAndTheLastWins) {
    Start s = Prepare(test::kWorkedPair, test::WorkedPeaks({2, 5}));
    const float r0 = s.fit.R;
    RefineDSpacings(s.pair, s.peaks, s.table, s.fit, s.log);

    const std::vector<GridPoint> grid = SweepGrid(test::kWorkedPair, s.peaks);
    float highest = -kInf;
    for (const GridPoint& p : grid) {
        highest = std::fmax(highest, p.R);
    }
    std::vector<GridPoint> atHighest;
    for (const GridPoint& p : grid) {
        if (p.R == highest) {
            atHighest.push_back(p);
        }
    }
    ASSERT_GE(atHighest.size(), 2u) << "the fixture must contain ties";
    const std::vector<GridPoint> improving = ImprovingPoints(grid, r0);
    ASSERT_LT(improving.size(), static_cast<std::size_t>(RefinementLog::kCapacity));
    EXPECT_EQ(s.log.improvements, static_cast<std::int32_t>(improving.size()));
    EXPECT_EQ(s.log.count, s.log.improvements + 1);
    // Every grid point at the highest R is among the last lines, in scan order.
    const int first = s.log.count - static_cast<int>(atHighest.size()) + 1;
    for (std::size_t i = 0; i < atHighest.size(); ++i) {
        EXPECT_EQ(s.log.Line(first + static_cast<int>(i)), LineOf(atHighest[i])) << i;
    }
    EXPECT_EQ(s.pair.D1, atHighest.back().d1);
    EXPECT_EQ(s.pair.D2, atHighest.back().d2);
}

// A 32-bit R can come out a few ulps above 1; its 1 - R still shows as the five
// characters "0.000", so the columns of the line do not move.
TEST(RefineDSpacingsTest, CorrelationAboveOneShowsZeroDeviation) {
    Start s = Prepare(test::kWorkedPair, test::WorkedPeaks({2, 5}));
    RefineDSpacings(s.pair, s.peaks, s.table, s.fit, s.log);
    bool aboveOne = false;
    for (const GridPoint& p : SweepGrid(test::kWorkedPair, s.peaks)) {
        aboveOne = aboveOne || p.R > 1.0f;
    }
    ASSERT_TRUE(aboveOne) << "the fixture must contain an R above 1";
    for (int k = 1; k <= s.log.count; ++k) {
        const std::string_view line = s.log.Line(k);
        EXPECT_EQ(line.substr(0, 3), "  0") << "line " << k << ": " << line;
        EXPECT_EQ(line.substr(7, 6), "      ") << "line " << k << ": " << line;
        EXPECT_EQ(line[13], '1') << "line " << k << ": " << line;  // D1 13.7 ... 14.7
    }
}

// Two selected orders on a 30 Å grid: more improving points than log lines.
TEST(RefineDSpacingsTest, FullLogKeepsItsLinesAndTheBestPairStillFollows) {
    const DSpacingPair start{30.0f, 25.0f};
    Start s = Prepare(start, test::WorkedPeaks({1, 2}));
    const float r0 = s.fit.R;
    RefineDSpacings(s.pair, s.peaks, s.table, s.fit, s.log);

    const std::vector<GridPoint> improving = ImprovingPoints(SweepGrid(start, s.peaks), r0);
    ASSERT_GT(improving.size(), static_cast<std::size_t>(RefinementLog::kCapacity));
    EXPECT_EQ(s.log.count, RefinementLog::kCapacity);
    EXPECT_EQ(s.log.improvements, static_cast<std::int32_t>(improving.size()));
    for (int k = 2; k <= s.log.count; ++k) {
        EXPECT_EQ(s.log.Line(k), LineOf(improving[k - 2])) << "line " << k;
    }
    for (int k = 1; k <= s.log.count; ++k) {
        EXPECT_LE(s.log.Line(k).size(), 39u) << "line " << k;
    }
    EXPECT_EQ(s.pair.D1, improving.back().d1);
    EXPECT_EQ(s.pair.D2, improving.back().d2);
}

TEST(RefineDSpacingsTest, UndefinedStartingCorrelationKeepsTheColumns) {
    Start s = Prepare(test::kWorkedPair, test::WorkedPeaksAllOrders());
    s.fit.R = kNaN;
    RefineDSpacings(s.pair, s.peaks, s.table, s.fit, s.log);
    EXPECT_EQ(s.log.Line(1), "   n/a       14.200      10.000");
    // The running best starts below every R: the first grid point is logged.
    ASSERT_GE(s.log.count, 2);
    EXPECT_EQ(s.log.Line(2), "  0.004      13.7      9.667");
}

TEST(RefineDSpacingsTest, NoDefinedCorrelationAnywhereLeavesThePair) {
    Start s = Prepare(test::kWorkedPair, test::WorkedPeaks({5}));  // one point
    ASSERT_TRUE(std::isnan(s.fit.R));
    EXPECT_EQ(RefineDSpacings(s.pair, s.peaks, s.table, s.fit, s.log), RefineStatus::kSearched);
    EXPECT_EQ(s.log.count, 1);
    EXPECT_EQ(s.log.improvements, 0);
    EXPECT_EQ(s.log.Line(1), "   n/a       14.200      10.000");
    EXPECT_EQ(s.pair.D1, test::kWorkedPair.D1);
    EXPECT_EQ(s.pair.D2, test::kWorkedPair.D2);
}

struct StartRow {
    const char* name;
    DSpacingPair pair;
    RefineStatus status;
};

class OutOfRangeStartTest : public ::testing::TestWithParam<StartRow> {};

// Above 100 Å, at 0, below or without a number the search refuses: the log
// holds line 1 only and nothing else changes.
TEST_P(OutOfRangeStartTest, LogsOneLineAndChangesNothing) {
    const StartRow& row = GetParam();
    Start s = Prepare(row.pair, test::WorkedPeaksAllOrders());
    const Start before = s;
    s.log.count = 57;  // left by an earlier run
    s.log.improvements = 56;
    EXPECT_EQ(RefineDSpacings(s.pair, s.peaks, s.table, s.fit, s.log), row.status);
    EXPECT_EQ(s.log.refused, row.status == RefineStatus::kRefused);
    EXPECT_EQ(s.log.count, 1);
    EXPECT_EQ(s.log.improvements, 0);
    EXPECT_LE(s.log.Line(1).size(), 39u);
    EXPECT_EQ(Bits(s.pair.D1), Bits(before.pair.D1));
    EXPECT_EQ(Bits(s.pair.D2), Bits(before.pair.D2));
    for (int l = 1; l <= kOrderCount; ++l) {
        EXPECT_EQ(Bits(s.table.Q[Order(l)]), Bits(before.table.Q[Order(l)]));
    }
    EXPECT_EQ(Bits(s.fit.R), Bits(before.fit.R));
    EXPECT_EQ(Bits(s.fit.slope), Bits(before.fit.slope));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutOfRangeStartTest,
    ::testing::Values(StartRow{"D1Above100", {100.5f, 10.0f}, RefineStatus::kRefused},
                      StartRow{"D2Above100", {14.2f, 150.0f}, RefineStatus::kRefused},
                      StartRow{"D1Huge", {3.0e38f, 10.0f}, RefineStatus::kRefused},
                      StartRow{"D1Infinite", {kInf, 10.0f}, RefineStatus::kRefused},
                      StartRow{"NegativeD1HugeD2", {-5.0f, 1.0e6f}, RefineStatus::kRefused},
                      StartRow{"D1Zero", {0.0f, 10.0f}, RefineStatus::kRefused},
                      StartRow{"D1Negative", {-14.2f, 10.0f}, RefineStatus::kRefused},
                      StartRow{"D1VeryNegative", {-1.0e6f, 10.0f}, RefineStatus::kRefused},
                      StartRow{"D2Zero", {14.2f, 0.0f}, RefineStatus::kRefused},
                      StartRow{"D2Negative", {14.2f, -10.0f}, RefineStatus::kRefused},
                      StartRow{"D1NotANumber", {kNaN, 10.0f}, RefineStatus::kRefused},
                      StartRow{"D2NotANumber", {14.2f, kNaN}, RefineStatus::kRefused},
                      StartRow{"D1MinusInfinity", {-kInf, 10.0f}, RefineStatus::kRefused}),
    [](const ::testing::TestParamInfo<StartRow>& info) { return info.param.name; });

// On a German desktop the lines keep the point: a double-click reads them back
// (13.7 and 9.667, not 13 and 9), and they are what the C locale writes.
TEST(RefineDSpacingsTest, LinesKeepThePointUnderACommaLocale) {
    Start plain = Prepare(test::kWorkedPair, test::WorkedPeaksAllOrders());
    RefineDSpacings(plain.pair, plain.peaks, plain.table, plain.fit, plain.log);
    Start comma = Prepare(test::kWorkedPair, test::WorkedPeaksAllOrders());
    {
        const testing::CommaLocale locale;
        if (!locale.active()) {
            GTEST_SKIP() << testing::CommaLocale::MissingMessage();
        }
        RefineDSpacings(comma.pair, comma.peaks, comma.table, comma.fit, comma.log);
    }
    EXPECT_EQ(comma.log.Line(2), "  0.004      13.7      9.667");
    ASSERT_EQ(comma.log.count, plain.log.count);
    for (int k = 1; k <= comma.log.count; ++k) {
        EXPECT_EQ(comma.log.Line(k), plain.log.Line(k)) << k;
    }
    Start refused = Prepare({100.5f, 10.0f}, test::WorkedPeaksAllOrders());
    {
        const testing::CommaLocale locale;
        RefineDSpacings(refused.pair, refused.peaks, refused.table, refused.fit, refused.log);
    }
    EXPECT_EQ(refused.log.Line(1), "  0.994      100.500      10.000");
}

TEST(RefineDSpacingsTest, RefusedLineShowsTheStartingPair) {
    Start s = Prepare({100.5f, 10.0f}, test::WorkedPeaksAllOrders());
    RefineDSpacings(s.pair, s.peaks, s.table, s.fit, s.log);
    EXPECT_EQ(s.log.Line(1), "  0.994      100.500      10.000");
}

TEST(RefineDSpacingsTest, HugeStartIsCutTo39Characters) {
    Start s = Prepare({3.0e38f, 10.0f}, test::WorkedPeaksAllOrders());
    RefineDSpacings(s.pair, s.peaks, s.table, s.fit, s.log);
    EXPECT_EQ(s.log.Line(1).size(), 39u);
    EXPECT_EQ(s.log.Line(1).substr(13, 6), "300000");
}

TEST(RefineDSpacingsTest, SearchesUpToTheLimit) {
    Start s = Prepare({100.0f, 10.0f}, test::WorkedPeaksAllOrders());
    EXPECT_EQ(RefineDSpacings(s.pair, s.peaks, s.table, s.fit, s.log), RefineStatus::kSearched);
    EXPECT_FALSE(s.log.refused);
    EXPECT_GT(s.log.count, 1);
}

// The search hoists what does not depend on the grid point out of its loop.
// Its results must be those of a full RecomputeFit at every grid point, bit for
// bit: log lines, counts, the final pair, and the Q table and fit it leaves.
struct EquivalenceRow {
    const char* name;
    DSpacingPair pair;
    PeakSet peaks;
    bool undefinedR0 = false;
};

PeakSet SameXPeaks() {
    PeakSet peaks = test::WorkedPeaks({2, 5});
    peaks.position[Order(5)] = peaks.position[Order(2)];
    peaks.breadth[Order(5)] = peaks.breadth[Order(2)];
    return peaks;
}

PeakSet JunkInUnselected() {
    PeakSet peaks = test::WorkedPeaks({1, 2, 4, 5, 6, 8});
    peaks.position[Order(3)] = kNaN;
    peaks.breadth[Order(7)] = 3.0e38f;
    return peaks;
}

// Two searches from the same start, the second the plain one: every result
// must be the same bit for bit.
void ExpectSameRefinement(const Start& fast, RefineStatus fastStatus, const Start& plain,
                          RefineStatus plainStatus) {
    EXPECT_EQ(fastStatus, plainStatus);
    EXPECT_EQ(fast.log.refused, plain.log.refused);
    ASSERT_EQ(fast.log.count, plain.log.count);
    EXPECT_EQ(fast.log.improvements, plain.log.improvements);
    for (int k = 1; k <= fast.log.count; ++k) {
        ASSERT_EQ(fast.log.Line(k), plain.log.Line(k)) << "line " << k;
    }
    EXPECT_EQ(Bits(fast.pair.D1), Bits(plain.pair.D1));
    EXPECT_EQ(Bits(fast.pair.D2), Bits(plain.pair.D2));
    for (const Order l : kOrders) {
        EXPECT_EQ(Bits(fast.table.Q[l]), Bits(plain.table.Q[l])) << "Q " << l.Number();
    }
    for (int k = 0; k <= kOrderCount; ++k) {
        EXPECT_EQ(Bits(fast.fit.x[k]), Bits(plain.fit.x[k])) << "x " << k;
        EXPECT_EQ(Bits(fast.fit.y[k]), Bits(plain.fit.y[k])) << "y " << k;
    }
    EXPECT_EQ(Bits(fast.fit.n), Bits(plain.fit.n));
    EXPECT_EQ(Bits(fast.fit.slope), Bits(plain.fit.slope));
    EXPECT_EQ(Bits(fast.fit.intercept), Bits(plain.fit.intercept));
    EXPECT_EQ(Bits(fast.fit.R), Bits(plain.fit.R));
}

// Runs the search on `set` and the plain search from the same start and
// compares them.
void ExpectSameAsReference(InstructionSet set, const Start& start) {
    Start fast = start;
    Start plain = start;
    const RefineStatus fastStatus =
        RefineDSpacings(set, fast.pair, fast.peaks, fast.table, fast.fit, fast.log);
    const RefineStatus plainStatus =
        test::ReferenceRefineDSpacings(plain.pair, plain.peaks, plain.table, plain.fit, plain.log);
    ExpectSameRefinement(fast, fastStatus, plain, plainStatus);
}

// Skips a test on an instruction set this processor lacks, and says so in the
// test output.
#define SKIP_UNLESS_AVAILABLE(set)                                                        \
    if (!InstructionSetAvailable(set)) {                                                  \
        GTEST_SKIP() << InstructionSetName(set) << " is not available on this processor"; \
    }

std::string SetName(InstructionSet set) {
    std::string name(InstructionSetName(set));
    std::erase(name, '-');
    return name;
}

class ReferenceEquivalenceTest
    : public ::testing::TestWithParam<std::tuple<EquivalenceRow, InstructionSet>> {};

TEST_P(ReferenceEquivalenceTest, MatchesTheFullRecomputationBitForBit) {
    const auto& [row, set] = GetParam();
    SKIP_UNLESS_AVAILABLE(set);
    Start start = Prepare(row.pair, row.peaks);
    if (row.undefinedR0) {
        start.fit.R = kNaN;
    }
    ExpectSameAsReference(set, start);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ReferenceEquivalenceTest,
    ::testing::Combine(
        ::testing::Values(
            EquivalenceRow{"WorkedAllOrders", test::kWorkedPair, test::WorkedPeaksAllOrders()},
            EquivalenceRow{"WorkedSixOrders", test::kWorkedPair,
                           test::WorkedPeaks({1, 2, 4, 5, 6, 8})},
            EquivalenceRow{"WorkedTwoOrders", test::kWorkedPair, test::WorkedPeaks({2, 5})},
            EquivalenceRow{"WorkedUndefinedR0", test::kWorkedPair, test::WorkedPeaksAllOrders(),
                           true},
            EquivalenceRow{"JunkInUnselected", test::kWorkedPair, JunkInUnselected()},
            EquivalenceRow{"LogOverflow", {30.0f, 25.0f}, test::WorkedPeaks({1, 2})},
            EquivalenceRow{"LogOverflowFromUndefinedR0", {30.0f, 30.0f}, test::WorkedPeaks({1, 2})},
            EquivalenceRow{"EqualSpacings", {30.0f, 30.0f}, test::WorkedPeaksAllOrders()},
            EquivalenceRow{"KaoliniteVermiculite", {7.15f, 14.4f}, test::WorkedPeaksAllOrders()},
            EquivalenceRow{"SmectiteIllite", {16.9f, 10.0f}, test::WorkedPeaks({1, 3, 5, 7})},
            EquivalenceRow{"AtTheLimit", {100.0f, 10.0f}, test::WorkedPeaksAllOrders()},
            EquivalenceRow{"Small", {0.5f, 0.3f}, test::WorkedPeaksAllOrders()},
            EquivalenceRow{"QNotAvailable", {0.01f, 50.0f}, test::WorkedPeaksAllOrders()},
            EquivalenceRow{"OneOrder", test::kWorkedPair, test::WorkedPeaks({5})},
            EquivalenceRow{"NoOrder", test::kWorkedPair, test::WorkedPeaks({})},
            EquivalenceRow{"SameX", test::kWorkedPair, SameXPeaks()},
            EquivalenceRow{"Refused", {150.0f, 10.0f}, test::WorkedPeaksAllOrders()},
            EquivalenceRow{"NegativeD1", {-14.2f, 10.0f}, test::WorkedPeaksAllOrders()},
            EquivalenceRow{"NegativeD2", {14.2f, -10.0f}, test::WorkedPeaksAllOrders()},
            EquivalenceRow{"Tiny", {1.0e-3f, 1.0e-3f}, test::WorkedPeaksAllOrders()},
            EquivalenceRow{"VeryTiny", {1.0e-30f, 2.0e-30f}, test::WorkedPeaks({2, 5})},
            EquivalenceRow{"D2Tiny", {14.2f, 1.0e-20f}, test::WorkedPeaksAllOrders()},
            // The largest grid ratio just below and just above 4096.
            EquivalenceRow{"RatioJustInside", {1.0e-3f, 3.8f}, test::WorkedPeaksAllOrders()},
            EquivalenceRow{"RatioJustOutside", {1.0e-3f, 3.9f}, test::WorkedPeaksAllOrders()},
            // At D2 = 2 D1 every Q is 0.0005: no correlation at those points.
            EquivalenceRow{"AllQEqualOnADiagonal", {10.0f, 20.0f}, test::WorkedPeaks({1, 2, 3})},
            EquivalenceRow{
                "BothAtTheLimit", {100.0f, 100.0f}, test::WorkedPeaks({1, 2, 4, 5, 6, 8})}),
        ::testing::ValuesIn(kInstructionSets)),
    [](const ::testing::TestParamInfo<std::tuple<EquivalenceRow, InstructionSet>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + SetName(std::get<1>(info.param));
    });

// The same comparison over pairs of common clay d-spacings and a few
// selections, and over a few thousand generated starts, on every instruction
// set.
class InstructionSetTest : public ::testing::TestWithParam<InstructionSet> {};

TEST_P(InstructionSetTest, MatchesAcrossMineralPairs) {
    const InstructionSet set = GetParam();
    SKIP_UNLESS_AVAILABLE(set);
    const float spacings[] = {7.15f, 10.0f, 14.2f, 16.9f, 28.4f};
    const PeakSet selections[] = {test::WorkedPeaksAllOrders(), test::WorkedPeaks({1, 3, 4, 8}),
                                  test::WorkedPeaks({6, 7})};
    for (float d1 : spacings) {
        for (float d2 : spacings) {
            for (const PeakSet& peaks : selections) {
                SCOPED_TRACE(::testing::Message() << "D1 " << d1 << ", D2 " << d2);
                ExpectSameAsReference(set, Prepare({d1, d2}, peaks));
            }
        }
    }
}

// A start drawn from the kinds that matter: ordinary clay spacings, small and
// tiny ones, ratios near the end of the 16-bit integer part (where the
// vector rating hands over to the one-point one), spacings that are multiples
// of each other (Q values all equal or in ties), negative ones and ones near
// the 100 Å limit; peaks anywhere, often with two orders only (R of 1 up to
// rounding, many ties), sometimes with absurd breadths; sometimes no starting
// correlation.
Start GenerateStart(std::mt19937& random) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto logUniform = [&](float low, float high) {
        return low * std::pow(high / low, unit(random));
    };
    DSpacingPair pair;
    switch (random() % 8) {
        case 0:
        case 1:
            pair = {logUniform(5.0f, 30.0f), logUniform(5.0f, 30.0f)};
            break;
        case 2:
            pair = {logUniform(0.05f, 5.0f), logUniform(0.05f, 5.0f)};
            break;
        case 3:
            pair = {logUniform(1.0e-30f, 1.0e-3f), logUniform(1.0e-30f, 1.0e-3f)};
            break;
        case 4: {
            // Largest grid ratio about (31/29) * D2/D1, on either side of 4096.
            const float d1 = logUniform(1.0e-3f, 2.0e-3f);
            pair = {d1, d1 * logUniform(3700.0f, 4000.0f)};
            break;
        }
        case 5: {
            const float d1 = logUniform(2.0f, 20.0f);
            const float multiples[] = {1.0f, 2.0f, 0.5f, 3.0f, 1.5f};
            pair = {d1, d1 * multiples[random() % 5]};
            break;
        }
        case 6:
            pair = {unit(random) < 0.5f ? -logUniform(1.0f, 20.0f) : logUniform(1.0f, 20.0f),
                    unit(random) < 0.5f ? -logUniform(1.0f, 20.0f) : logUniform(1.0f, 20.0f)};
            break;
        default:
            pair = {unit(random) < 0.5f ? logUniform(1.0f, 10.0f) : 100.0f - 3.0f * unit(random),
                    logUniform(1.0f, 10.0f)};
            break;
    }
    PeakSet peaks;
    const bool twoOrders = random() % 3 == 0;
    for (int l = 1; l <= kOrderCount; ++l) {
        peaks.position[Order(l)] = 90.0f * unit(random);
        peaks.breadth[Order(l)] = 2.0f * unit(random);
        peaks.selected[Order(l)] = !twoOrders && unit(random) < 0.7f ? 1 : 0;
    }
    if (twoOrders) {
        peaks.selected[Order(1 + random() % kOrderCount)] = 1;
        peaks.selected[Order(1 + random() % kOrderCount)] = 1;
    }
    if (random() % 16 == 0) {
        peaks.breadth[Order(1 + random() % kOrderCount)] = 3.0e38f;
    }
    Start s = Prepare(pair, peaks);
    if (random() % 10 == 0) {
        s.fit.R = kNaN;
    }
    return s;
}

TEST_P(InstructionSetTest, MatchesOnGeneratedStarts) {
    const InstructionSet set = GetParam();
    SKIP_UNLESS_AVAILABLE(set);
    std::mt19937 random(20261224);
    for (int i = 0; i < 3000; ++i) {
        const Start start = GenerateStart(random);
        SCOPED_TRACE(::testing::Message()
                     << "case " << i << ": D1 " << start.pair.D1 << ", D2 " << start.pair.D2);
        ExpectSameAsReference(set, start);
        if (HasFatalFailure() || HasNonfatalFailure()) {
            return;  // one failing case says enough
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, InstructionSetTest, ::testing::ValuesIn(kInstructionSets),
                         [](const ::testing::TestParamInfo<InstructionSet>& info) {
                             return SetName(info.param);
                         });

}  // namespace
}  // namespace lemvo
