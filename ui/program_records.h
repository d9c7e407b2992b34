#pragma once

namespace lemvo {

// Returns every program-wide record to its state at program start: the
// model's, the file formats' and the windows' (Ready, MainDialogHandle).
void ResetProgramRecords();

}  // namespace lemvo
