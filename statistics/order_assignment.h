#pragma once

#include <span>
#include <vector>

namespace lemvo {

// One fitted basal reflection: the order it was found as, its position and
// breadth in °2θ and its d-spacing in Å.
struct AssignedReflection {
    int order = 0;
    double position = 0.0;
    double breadth = 0.0;
    double d = 0.0;
};

// Where the fitted reflections would sit better as other orders of another
// D1/D2 pair. D1 and D2 put each order's reflection between D1/l and D2/m, so
// a pair that is off by a few Å labels the reflections with neighbouring
// orders: the sample's 26.35 °2θ reflection is order 5 of 17/10 but falls in
// order 4's interval of 14.2/10. A pair is rated as the refinement rates it,
// by R of the breadth–Q line of its orders, over the pairs that put every
// fitted reflection into the interval of an order of its own.
struct OrderAssignment {
    bool found = false;  // a pair with another assignment and a clearly better R
    float d1 = 0.0f;
    float d2 = 0.0f;
    double r = 0.0;           // R at that pair
    double currentR = 0.0;    // R of the orders as found (NaN when not defined)
    std::vector<int> orders;  // the reflections' orders at that pair, in the order given
};

// R must rise by this much before another assignment is offered: a pair
// near the current one with the same orders is the refinement's business.
inline constexpr double kAssignmentGain = 0.05;

// Searches D1 within ±30 % and D2 within ±10 % of the pair, in steps of 0.1 %
// of each, for the pair that gives the fitted reflections another assignment
// of orders (each reflection in its own order's interval between D1/l and
// D2/m, widened by 0.5 % for the fit's scatter) with the highest R, and
// returns it when its R beats that of the orders as found by
// kAssignmentGain. Needs three reflections or more.
OrderAssignment FindBetterAssignment(std::span<const AssignedReflection> reflections, float d1,
                                     float d2);

// The order whose interval (D1/l ... D2/m, m the nearest order of the second
// component, widened by `widening` of its ends) holds `d`; 0 for none.
int OrderHolding(double d, double d1, double d2, double widening = 0.005);

}  // namespace lemvo
