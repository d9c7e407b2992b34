/*
 * Decides which instruction sets can rate the grid and maps each set to its name and its rating
 * function. A set counts as available when its rater was really built for it and the processor
 * reports support. GridRaterFor does not check this, so a caller asks InstructionSetAvailable or
 * FastestInstructionSet first.
 */
#include "model/instruction_set.h"

#include "model/grid_rating.h"

namespace lemvo {

bool InstructionSetAvailable(InstructionSet set) {
    switch (set) {
        case InstructionSet::kScalar:
            return true;
#if defined(__x86_64__) || defined(__i386__)
        case InstructionSet::kSse2:
            return kGridRatingSse2Built && __builtin_cpu_supports("sse2");
        case InstructionSet::kAvx2:
            // The check includes the operating system's support for the
            // wider registers.
            return kGridRatingAvx2Built && __builtin_cpu_supports("avx2");
        case InstructionSet::kAvx512:
            return kGridRatingAvx512Built && __builtin_cpu_supports("avx512f");
#else
        case InstructionSet::kSse2:
        case InstructionSet::kAvx2:
        case InstructionSet::kAvx512:
            return false;
#endif
    }
    // Reached when the value matches no enumerator.
    return false;
}

InstructionSet FastestInstructionSet() {
    // A function-local static is initialized once, even when several threads make the first call
    // together.
    static const InstructionSet fastest = [] {
        InstructionSet best = InstructionSet::kScalar;
        for (InstructionSet set : kInstructionSets) {
            if (InstructionSetAvailable(set)) {
                // The last available set wins, which relies on kInstructionSets running from
                // slowest to fastest: with SSE2 and AVX2 but no AVX-512, best ends as AVX2.
                best = set;
            }
        }
        return best;
    }();
    return fastest;
}

std::string_view InstructionSetName(InstructionSet set) {
    switch (set) {
        case InstructionSet::kScalar:
            return "scalar";
        case InstructionSet::kSse2:
            return "SSE2";
        case InstructionSet::kAvx2:
            return "AVX2";
        case InstructionSet::kAvx512:
            return "AVX-512";
    }
    return "?";
}

GridRater GridRaterFor(InstructionSet set) {
    switch (set) {
        case InstructionSet::kSse2:
            return RateGridBlockSse2;
        case InstructionSet::kAvx2:
            return RateGridBlockAvx2;
        case InstructionSet::kAvx512:
            return RateGridBlockAvx512;
        case InstructionSet::kScalar:
            break;
    }
    return RateGridBlockScalar;
}

}  // namespace lemvo
