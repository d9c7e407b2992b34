#pragma once

// Control ids of the main dialog template "DIALOG_1".
namespace lemvo::main_dialog_ids {

inline constexpr const char* kTemplateName = "DIALOG_1";

inline constexpr int kMainComponentList = 201;
inline constexpr int kSecondComponentList = 202;
inline constexpr int kD1Edit = 203;
inline constexpr int kD2Edit = 204;
inline constexpr int kEditButton = 301;
inline constexpr int kExitButton = 1;
inline constexpr int kHelpButton = 302;
inline constexpr int kAnalysisButton = 305;
inline constexpr int kQPanel = 104;         // both panels of the Q and rank columns
inline constexpr int kHeadDivider = 105;    // horizontal line under the column heads
inline constexpr int kColumnDivider = 106;  // vertical line between order and Q

// Q of order l = 1 ... 8, and the order at rank k = 1 ... 8.
constexpr int QLabel(int order) {
    return 209 + order;
}
constexpr int RankLabel(int rank) {
    return 310 + rank;
}

}  // namespace lemvo::main_dialog_ids
