#pragma once

#include <vector>

#include <QString>

#include "platform/placed_control.h"

namespace lemvo {

// Where a label lies from the control it names.
enum class LabelSide { kLeft, kAbove, kRight };

// The nearest labelling text on `side` of `target`: the text of a static text
// (or, with `buttons`, also of a push button) that is not empty. A label on
// the left or right sits on the control's first line; one above overlaps its
// columns. Empty when there is none.
QString NearestLabel(const std::vector<PlacedControl>& controls, const PlacedControl& target,
                     LabelSide side, bool buttons);

// The control whose text NearestLabel gives, or nullptr.
const PlacedControl* NearestLabelControl(const std::vector<PlacedControl>& controls,
                                         const PlacedControl& target, LabelSide side, bool buttons);

// Names the fields that have no text of their own for assistive tools (edits,
// lists, drop-down lists and radio buttons without a text) after the labels
// around them: a radio button after the label on its right; a field after the
// label above it (a column head) followed by the one on its left (a row
// label), or, with neither, after a push button on its left. A drop-down
// list's label (above it, else on its left) becomes the label's buddy, so
// that assistive tools find the list labelled by it.
void NameControlsAfterLabels(const std::vector<PlacedControl>& controls);

}  // namespace lemvo
