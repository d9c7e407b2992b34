#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace lemvo {

// One fitted basal reflection of the mixed-layer stack: its order l of the main
// component, its d-spacing (Å) and that d-spacing's standard error (NaN where
// the fit gave none).
struct CompositionInput {
    int order = 0;
    double d = 0.0;
    double dSigma = 0.0;
};

// The fraction of the second component's layers that one reflection gives.
struct OrderComposition {
    int order = 0;          // l, of the main component (d = D1 / l)
    int partner = 0;        // m, the second component's nearest order (d = D2 / m)
    double fraction = 0.0;  // p
    double sigma = 0.0;     // from the d-spacing's σ; NaN without one
};

// The composition of a two-component random interstratification by the
// first-order interpolation between neighbouring basal reflections of the two
// components: a reflection between D1 / l and D2 / m lies where
// 1/d = (1 − p)·l/D1 + p·m/D2, p being the fraction of the second component's
// layers. Every order gives its own p; their weighted mean (weights 1/σ²) is
// the stack's, and the spread of the orders about it is the check that the
// stack is what the rule assumes.
struct Composition {
    std::vector<OrderComposition> orders;  // in the order given
    double fraction = 0.0;                 // weighted mean; NaN without orders
    double sigma = 0.0;                    // of the weighted mean; NaN unless every order has a σ
    double spread = 0.0;    // sample standard deviation of the orders' p; NaN below 2 orders
    bool disagree = false;  // the spread is beyond both the noise and 5 % of the layers
};

// What the program says when the orders disagree.
inline constexpr std::string_view kOrdersDisagreeText =
    "orders disagree: the stack may be ordered or hold a third component";

// The spread above which orders disagree, in fractions of the layers, however
// small their σ: the interpolation itself is good to a few per cent only.
inline constexpr double kDisagreementSpread = 0.05;

// The composition from the fitted reflections for the d-spacings D1 (main
// component) and D2 (second). A reflection is left out when its d is not a
// positive finite number, when the second component has no order near it
// (m = 0) or when D1 / l and D2 / m coincide, where the position says nothing
// about p. Orders with a σ are weighted by 1/σ²; when any lacks one, every
// order counts alike and the mean has no σ.
Composition ComputeComposition(std::span<const CompositionInput> reflections, double d1, double d2);

}  // namespace lemvo
