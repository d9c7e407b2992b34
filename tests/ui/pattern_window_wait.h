#pragma once

#include <QTest>

#include "ui/pattern_window.h"

namespace lemvo::testing {

// Waits, as a user waits for the table to fill, until the pattern window's
// reads and fits and the edits queued behind them are done; false when they
// are not done within a minute or there is no window.
inline bool Settled(const TPatternWindow* window) {
    return window != nullptr && QTest::qWaitFor([window] { return !window->Busy(); }, 60000);
}

}  // namespace lemvo::testing
