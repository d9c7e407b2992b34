// The refinement log as the results dialog lists it.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/refinement.h"

namespace lemvo {
namespace {

void SetLine(RefinementLog& log, int k, const std::string& text) {
    std::strncpy(log.lines[static_cast<std::size_t>(k)].data(), text.c_str(),
                 RefinementLog::kLineSize - 1);
}

TEST(ListRefinementLines, SortsByTextAsTheResultsList) {
    auto log = std::make_unique<RefinementLog>();
    SetLine(*log, 1, "  0.052      14.200      10.000");
    SetLine(*log, 2, "  0.013      14.2      10.020");
    SetLine(*log, 3, "  0.020      13.9      9.987");
    log->count = 3;
    EXPECT_EQ(
        ListRefinementLines(*log),
        (std::vector<std::string>{"  0.013      14.2      10.020", "  0.020      13.9      9.987",
                                  "  0.052      14.200      10.000"}));
}

TEST(ListRefinementLines, ComparesWithoutRegardToCaseInCharacterCodeOrder) {
    auto log = std::make_unique<RefinementLog>();
    SetLine(*log, 1, "b");
    SetLine(*log, 2, "A");
    SetLine(*log, 3, "_");
    SetLine(*log, 4, "a");
    log->count = 4;
    // '_' (0x5F) sorts before 'a' (0x61) once "A" counts as "a"; equal texts keep
    // their log order.
    EXPECT_EQ(ListRefinementLines(*log), (std::vector<std::string>{"_", "A", "a", "b"}));
}

TEST(ListRefinementLines, ListsAtMostTheFirst189LinesOfTheLog) {
    auto log = std::make_unique<RefinementLog>();
    for (int k = 1; k <= RefinementLog::kCapacity; ++k) {
        // Later lines sort first, so a listing of the wrong lines would show.
        SetLine(*log, k, "  " + std::to_string(1000 - k));
    }
    log->count = RefinementLog::kCapacity;
    const std::vector<std::string> listed = ListRefinementLines(*log);
    ASSERT_EQ(listed.size(), 189u);
    EXPECT_EQ(listed.front(), "  811");  // line 189
    EXPECT_EQ(listed.back(), "  999");   // line 1
    log->count = 0;
    EXPECT_TRUE(ListRefinementLines(*log).empty());
}

}  // namespace
}  // namespace lemvo
