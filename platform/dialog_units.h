#pragma once

#include <cstdint>

class QFont;

namespace lemvo {

// The dialog base units of the system font: low word horizontal (average
// character width in pixels), high word vertical (character height in pixels).
std::int32_t GetDialogBaseUnits();
// The same for a given font (a dialog with a font of its own).
std::int32_t DialogBaseUnitsOf(const QFont& font);
// Dialog units to pixels with the base units (x: units * baseX / 4,
// y: units * baseY / 8, truncated).
int DialogUnitsToPixelsX(int units, int baseX);
int DialogUnitsToPixelsY(int units, int baseY);

}  // namespace lemvo
