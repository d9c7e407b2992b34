// The computation that runs once per grid point must not touch the heap. This
// test binary replaces the global operator new so that every allocation made
// while a counter is armed is counted.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>

#include "model/breadth_q_fit.h"
#include "model/instruction_set.h"
#include "model/order_q.h"
#include "model/refinement.h"
#include "tests/model/worked_example.h"

namespace {

// Plain globals: the replaced operator new runs before any test and must not
// depend on anything that allocates.
bool gCounting = false;
std::size_t gAllocations = 0;

void* Allocate(std::size_t size) {
    if (gCounting) {
        ++gAllocations;
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}

void* operator new[](std::size_t size) {
    return Allocate(size);
}

// The forms that report failure with a null pointer (std::stable_sort's
// temporary buffer takes one) must come from the same heap as the rest, since
// the replaced operator delete frees them all.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

void operator delete[](void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

namespace lemvo {
namespace {

// Counts the allocations that `work` makes.
template <typename Work>
std::size_t CountAllocations(Work work) {
    gAllocations = 0;
    gCounting = true;
    work();
    gCounting = false;
    return gAllocations;
}

TEST(AllocationTest, CountingSeesAnAllocation) {
    // The counter itself works: a heap block made while it is armed counts.
    const std::size_t counted = CountAllocations([] {
        int* volatile block = new int(7);
        delete block;
    });
    EXPECT_EQ(counted, 1u);
}

TEST(AllocationTest, RecomputeFitAllocatesNothing) {
    const PeakSet peaks = test::WorkedPeaksAllOrders();
    const PeakSet degenerate = test::WorkedPeaks({3});
    OrderQTable table;
    BreadthQFit fit;
    const std::size_t counted = CountAllocations([&] {
        RecomputeFit(test::kWorkedPair, peaks, table, fit);
        RecomputeFit(DSpacingPair{10.0f, 12.0f}, peaks, table, fit);
        RecomputeFit(test::kWorkedPair, degenerate, table, fit);
        RecomputeFit(DSpacingPair{1.0e-30f, 1.0e30f}, peaks, table, fit);
    });
    EXPECT_EQ(counted, 0u);
    EXPECT_EQ(fit.n, 8.0f);  // the work was done
}

TEST(AllocationTest, OrderQAndRankingAllocateNothing) {
    OrderFloats q{};
    OrderNumbers order{};
    const std::size_t counted = CountAllocations([&] {
        q = ComputeOrderQ(10.0f, 12.0f);
        order = RankOrders(q);
    });
    EXPECT_EQ(counted, 0u);
    EXPECT_EQ(order[1], 7);
}

TEST(AllocationTest, RefinementAllocatesNothing) {
    // The grid search formats its lines into the log's fixed slots.
    DSpacingPair pair = test::kWorkedPair;
    const PeakSet peaks = test::WorkedPeaksAllOrders();
    OrderQTable table;
    BreadthQFit fit;
    RecomputeFit(pair, peaks, table, fit);
    static RefinementLog log;
    RefineStatus status = RefineStatus::kRefused;
    const std::size_t counted =
        CountAllocations([&] { status = RefineDSpacings(pair, peaks, table, fit, log); });
    EXPECT_EQ(counted, 0u);
    EXPECT_EQ(status, RefineStatus::kSearched);
    EXPECT_GE(log.count, 2);
}

// Each way of rating the grid, the 30 Å grid with a full log included.
TEST(AllocationTest, RefinementAllocatesNothingOnAnyInstructionSet) {
    const PeakSet peaks = test::WorkedPeaks({1, 2});
    for (InstructionSet set : kInstructionSets) {
        if (!InstructionSetAvailable(set)) {
            continue;
        }
        SCOPED_TRACE(InstructionSetName(set));
        DSpacingPair pair{30.0f, 30.5f};
        OrderQTable table;
        BreadthQFit fit;
        RecomputeFit(pair, peaks, table, fit);
        static RefinementLog log;
        const std::size_t counted =
            CountAllocations([&] { RefineDSpacings(set, pair, peaks, table, fit, log); });
        EXPECT_EQ(counted, 0u);
        EXPECT_EQ(log.count, RefinementLog::kCapacity);
    }
}

}  // namespace
}  // namespace lemvo
