#pragma once

// Command ids of the mineral list editor's menu "FWMENU".
namespace lemvo::file_window_menu_ids {

inline constexpr const char* kMenuName = "FWMENU";

inline constexpr int kSaveAndQuit = 101;

}  // namespace lemvo::file_window_menu_ids
