#pragma once

// Control ids of the refinement results dialog template "DIALOG_2".
namespace lemvo::results_dialog_ids {

inline constexpr const char* kTemplateName = "DIALOG_2";

inline constexpr int kResultList = 101;

}  // namespace lemvo::results_dialog_ids
