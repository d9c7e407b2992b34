/*
 * Supplies the reference lines for the current directory and program, and adds the series of a
 * D1/D2 pair to them. The pair's components are named by looking their d-spacings up in the
 * mineral table.
 */
#include "analysis/reference_lines.h"

#include <cmath>
#include <string>

#include "files/sample_directories.h"
#include "model/read_number.h"

namespace lemvo {

namespace {

std::string ComponentName(double d, const MineralTable& minerals) {
    // Slot 0 is never compared; the first matching slot from 1 on wins.
    for (int slot = 1; slot < MineralTable::kSlots; ++slot) {
        const MineralEntry& entry = minerals.slot[static_cast<std::size_t>(slot)];
        if (entry.Name.empty()) {
            continue;
        }
        // The fields hold three decimals, so that is as close as a pick can match.
        const double listed = ReadNumber(entry.DSpacingText);
        // At d = 10 the tolerance is 0.00051, so a listed 10.000 matches 10.0004 but not 10.001.
        // Text that reads as zero or less never matches.
        if (listed > 0.0 && std::abs(listed - d) < 0.0005 + 1e-6 * d) {
            return entry.Name;
        }
    }
    return "";
}

}  // namespace

ReferenceLineTable LoadProgramReferenceLines(const std::filesystem::path& executable) {
    std::error_code error;
    // With the error_code overload an unreadable current directory does not throw; "." stands in
    // for it.
    const std::filesystem::path here = std::filesystem::current_path(error);
    return LoadReferenceLines(error ? std::filesystem::path(".") : here,
                              SampleDirectories(executable));
}

std::vector<PhaseReflection> ReferenceLinesForPair(const std::vector<PhaseReflection>& lines,
                                                   double d1, double d2,
                                                   const MineralTable& minerals) {
    return WithComponentSeries(lines, d1, d2, ComponentName(d1, minerals),
                               ComponentName(d2, minerals));
}

}  // namespace lemvo
