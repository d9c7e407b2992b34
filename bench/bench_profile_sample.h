#pragma once

#include <cstddef>

#include "profile/pattern_input.h"

namespace lemvo::bench {

// The sample pattern's eight basal orders (data/illite_smectite.truth.json:
// D1 = 17 Å, D2 = 10 Å, Cu Kα doublets, η = 0.5, a sloping background with a
// low-angle rise) sampled with `points` points from 2 to 60 °2θ, Poisson
// counts from a fixed seed: the same reflections at any step.
PatternInput MakeSampleAtPoints(std::size_t points);

}  // namespace lemvo::bench
