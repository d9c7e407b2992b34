#pragma once

#include <string>

#include "statistics/refinement_surface.h"

namespace lemvo {

// The searched grid as CSV: the header "d1_A,d2_A,R", then one line per grid
// point in the search's order (d1 outer, d2 inner), each value the shortest
// text that reads back as the same 32-bit float, "0" for either zero and an
// empty field where R is not a number.
std::string ComposeSurfaceCsv(const RefinementSurface& surface);

}  // namespace lemvo
