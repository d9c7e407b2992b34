#pragma once

// The rating of refinement grid points: R of the breadth-Q fit at each point,
// equal bit for bit to what RecomputeFit leaves in R there. The refinement
// scans the grid in blocks; one function per instruction set rates a block.
//
// The record is plain data and the functions are plain C++ so that the files
// built for wider instruction sets share no inline code with the rest of the
// program (a shared inline function could otherwise be taken from a file built
// for instructions this processor lacks).

#include <cstdint>

namespace lemvo {

// Grid points rated per call, in scan order; one bit each in the result mask.
inline constexpr int kGridBlock = 64;

struct GridRatingInput {
    // The selected orders and what the fit takes from their x values, which
    // are the same at every grid point (see PrepareAbscissae).
    int count = 0;         // points of the fit, 2 ... 8
    double order[8] = {};  // order number of each point
    double dx[8] = {};     // x - mean of x, each point
    double n = 0.0;        // the point count as the fit holds it
    double vx = 0.0;       // Sxx / (n - 1)
    // The grid: D1 of each row, D2 of each column, scanned row by row.
    const float* rows = nullptr;
    int rowCount = 0;
    const float* columns = nullptr;
    int columnCount = 0;
};

// R of the grid points first ... first + kGridBlock - 1 (row-major index) into
// r[0 ... kGridBlock - 1]; points past the grid's end may be left unrated.
// Returns the mask of the points (bit p for point first + p) whose R is at
// least `best`, past the end included.
using GridRater = std::uint64_t (*)(const GridRatingInput& in, int first, float best, float* r);

// One point at a time; rates every grid.
std::uint64_t RateGridBlockScalar(const GridRatingInput& in, int first, float best, float* r);

// Several points per instruction. They rate only grids on which every ratio
// D2/D1 keeps each order's l*D2/D1 inside the 16-bit integer part
// (GridFitsVectorRating).
std::uint64_t RateGridBlockSse2(const GridRatingInput& in, int first, float best, float* r);
std::uint64_t RateGridBlockAvx2(const GridRatingInput& in, int first, float best, float* r);
std::uint64_t RateGridBlockAvx512(const GridRatingInput& in, int first, float best, float* r);

enum class InstructionSet;

// The rater of `set`, whether or not this processor runs it (see
// InstructionSetAvailable).
GridRater GridRaterFor(InstructionSet set);

// Whether each of them was built for its instruction set; where not, it rates
// one point at a time.
extern const bool kGridRatingSse2Built;
extern const bool kGridRatingAvx2Built;
extern const bool kGridRatingAvx512Built;

}  // namespace lemvo
