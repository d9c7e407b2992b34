#pragma once

namespace lemvo {

// Gives assistive tools the roles and names of the platform's widgets:
// dialog windows are dialogs and other top-level windows windows (not bare
// frames), the shade control's panels are groupings and its lines separators,
// and a drop-down list is named after its label (its accessible name) rather
// than after the item it shows, which stays its value. Installed once, before
// the first window is made; later calls do nothing.
void InstallAccessibleInterfaces();

}  // namespace lemvo
