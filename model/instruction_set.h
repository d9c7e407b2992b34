#pragma once

#include <string_view>

namespace lemvo {

// The ways the refinement can rate its grid points, slowest first. kScalar is
// the plain one-point-at-a-time computation that every other way matches bit
// for bit; the others work on several grid points per processor instruction.
enum class InstructionSet { kScalar, kSse2, kAvx2, kAvx512 };

inline constexpr InstructionSet kInstructionSets[] = {
    InstructionSet::kScalar, InstructionSet::kSse2, InstructionSet::kAvx2, InstructionSet::kAvx512};

// Whether this build has the set and this processor (and its operating system)
// runs it.
bool InstructionSetAvailable(InstructionSet set);
// The fastest available set; decided once, on first use.
InstructionSet FastestInstructionSet();
std::string_view InstructionSetName(InstructionSet set);

}  // namespace lemvo
