#include "model/dspacing_pair.h"

namespace lemvo {

DSpacingPair gDSpacingPair;

}  // namespace lemvo
