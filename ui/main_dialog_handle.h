#pragma once

#include "platform/platform_types.h"

namespace lemvo {

// The main dialog's window; editor windows send their reload request to it.
extern HWND MainDialogHandle;

// The request to reload the mineral list (both parameters 0).
inline constexpr UINT kReloadMessage = WM_USER + 1;

}  // namespace lemvo
