#include "model/peak_set.h"

namespace lemvo {

PeakSet gPeakSet;

}  // namespace lemvo
