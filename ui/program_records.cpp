/*
 * Chains the resets of the model, the file records and the pattern source, and zeroes the two
 * window globals itself.
 */
#include "ui/program_records.h"

#include "files/file_records.h"
#include "model/model_records.h"
#include "ui/analysis_records.h"
#include "ui/main_dialog.h"
#include "ui/pattern_peak_source.h"

namespace lemvo {

void ResetProgramRecords() {
    ResetModelRecords();
    ResetFileRecords();
    Ready = 0;
    MainDialogHandle = 0;
    ResetPatternPeakSource();
    ResetRefinementNote();
}

}  // namespace lemvo
