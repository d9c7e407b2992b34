#pragma once

#include <filesystem>
#include <vector>

#include "files/mineral_file.h"
#include "profile/phase_reflections.h"
#include "profile/reference_line_file.h"

namespace lemvo {

// The reference line table the program works with: reference_lines.dat of
// the current directory, else the one installed beside the program at
// `executable` (or in /usr/share/lemvo, or the sources' data folder), else the
// program's own table.
ReferenceLineTable LoadProgramReferenceLines(
    const std::filesystem::path& executable = "/proc/self/exe");

// `lines` with the basal orders of the pair D1/D2 added, each component named
// after the first record of `minerals` whose d-spacing text reads as its
// d-spacing (to 0.001 Å), or "D1" and "D2" where none does.
std::vector<PhaseReflection> ReferenceLinesForPair(const std::vector<PhaseReflection>& lines,
                                                   double d1, double d2,
                                                   const MineralTable& minerals);

}  // namespace lemvo
