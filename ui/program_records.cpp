#include "ui/program_records.h"

#include "files/file_records.h"
#include "model/model_records.h"
#include "ui/main_dialog.h"

namespace lemvo {

void ResetProgramRecords() {
    ResetModelRecords();
    ResetFileRecords();
    Ready = 0;
    MainDialogHandle = 0;
}

}  // namespace lemvo
