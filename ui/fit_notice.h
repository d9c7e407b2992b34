#pragma once

#include <functional>

namespace lemvo {

// Windows that show the current fit beside the analysis dialog (the details
// view) follow each of its recomputes through this notice rather than by
// watching the plot's paints, which come later and only when the plot is on
// screen. The listeners are called in the order they were added.
using FitListener = std::function<void()>;

// Returns a key for RemoveFitListener.
int AddFitListener(FitListener listener);
void RemoveFitListener(int key);
// Called by the analysis dialog after every RecomputeFit.
void NotifyFitRecomputed();

}  // namespace lemvo
