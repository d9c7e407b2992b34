#pragma once

namespace lemvo {

// The current d-spacings in Å: D1 of the main component, D2 of the second one.
struct DSpacingPair {
    float D1 = 0.0f;
    float D2 = 0.0f;
};

// The one program-wide pair, shared by the main dialog and the analysis side.
extern DSpacingPair gDSpacingPair;

}  // namespace lemvo
