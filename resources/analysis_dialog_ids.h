#pragma once

// Control ids of the analysis dialog template "SIMULIER".
namespace lemvo::analysis_dialog_ids {

// Resource names match regardless of case; the dialog asks for its template
// in lower case.
inline constexpr const char* kTemplateName = "simulier";

inline constexpr int kD1Edit = 130;
inline constexpr int kD2Edit = 131;
inline constexpr int kFileLabel = 122;
inline constexpr int kFileList = 200;
inline constexpr int kSaveNameEdit = 121;
inline constexpr int kSaveButton = 120;
inline constexpr int kUpdateButton = 195;
inline constexpr int kCopyButton = 191;
inline constexpr int kFineTuneButton = 198;
inline constexpr int kCloseButton = 192;
// Opens the pattern window (beside the dialog's own controls, after them in the template).
inline constexpr int kPatternButton = 197;

// Position and breadth edits and the selection button of order l = 1 ... 8.
constexpr int PositionEdit(int order) {
    return 100 + order;
}
constexpr int BreadthEdit(int order) {
    return 108 + order;
}
constexpr int OrderButton(int order) {
    return 309 + order;
}

}  // namespace lemvo::analysis_dialog_ids
