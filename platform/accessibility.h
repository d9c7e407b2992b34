#pragma once

namespace lemvo {

// Gives assistive tools the roles and names of the platform's widgets:
// dialog windows are dialogs and other top-level windows windows (not bare
// frames), the shade control's panels are groupings and its lines separators,
// and a drop-down list gives the item it shows as its name and its value, as
// the toolkit's own drop-down lists do (its label, the accessible name, only
// while it shows none). Installed once, before the first window is made;
// later calls do nothing.
void InstallAccessibleInterfaces();

}  // namespace lemvo
