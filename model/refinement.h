#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/breadth_q_fit.h"
#include "model/instruction_set.h"

namespace lemvo {

// The result lines of the latest refinement, numbered 1 ... count.
struct RefinementLog {
    static constexpr int kCapacity = 199;
    static constexpr int kLineSize = 40;  // up to 39 characters and a terminator

    std::array<std::array<char, kLineSize>, kCapacity + 1> lines{};
    std::int16_t count = 0;
    // Grid points that became the running best, also those past the capacity.
    std::int32_t improvements = 0;
    bool refused = false;

    std::string_view Line(int k) const { return std::string_view(lines[k].data()); }
};

extern RefinementLog gRefinementLog;

// The search refuses d-spacings above this bound: the grid would be too large.
inline constexpr float kRefineLimit = 100.0f;
// Whether the search takes `d` as a starting d-spacing: above 0 and at most
// kRefineLimit. It refuses every other start.
bool DSpacingSearchable(float d);
// The grid coordinates of one axis of the search around `start`: from
// D - D/30 in steps of 0.02 Å, each rounded to 32 bits, while below D + D/30
// (the bound in double), into `coordinates`; returns how many. A searchable
// start gives at most 335 of them (a range of 2 * 100 / 30 Å in steps of
// 0.02 Å, each step at least 0.02 less half an ulp); kMaxGridCoordinates only
// guards memory.
inline constexpr int kMaxGridCoordinates = 400;
int GridCoordinates(float start, float* coordinates);
// What the program says when the search refuses the d-spacings.
inline constexpr std::string_view kRefusedText = "Fine-tune needs d-spacings between 0 and 100 Å.";

// The results list shows at most this many of the log's first lines.
inline constexpr int kListedLineLimit = 189;

// The lines the results list shows, in its order: lines 1 ... count of the log,
// at most the first kListedLineLimit, sorted without regard to case in
// character-code order, equal lines in log order. The lines are plain ASCII, on
// which this is the order of the platform's sorted list box.
std::vector<std::string> ListRefinementLines(const RefinementLog& log);

enum class RefineStatus { kSearched, kRefused };

// Grid search around the pair for the highest R; leaves the best pair in `pair`.
RefineStatus RefineDSpacings(DSpacingPair& pair, const PeakSet& peaks, OrderQTable& table,
                             BreadthQFit& fit, RefinementLog& log);
// The same on the program-wide records.
RefineStatus RefineDSpacings();
// The search with its grid points rated on the given instruction set, which
// must be available; every set gives the same results bit for bit.
RefineStatus RefineDSpacings(InstructionSet set, DSpacingPair& pair, const PeakSet& peaks,
                             OrderQTable& table, BreadthQFit& fit, RefinementLog& log);

}  // namespace lemvo
