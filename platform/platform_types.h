#pragma once

#include <cstdint>

namespace lemvo {

// Handles, message numbers, notification codes and style words of the window
// platform the program is written against. Handles are small integers looked up
// in a registry of live windows, so a message to a window that is gone reaches
// nothing instead of freed memory.
using HWND = std::uint32_t;  // 0: no window
using UINT = std::uint32_t;
using WPARAM = std::uint32_t;
using LPARAM = std::int32_t;
using LRESULT = std::int32_t;

// Window messages.
inline constexpr UINT WM_CLOSE = 0x0010;  // the window's close command
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_USER = 0x0400;
// Brings the window to the top of the window order and activates it.
inline constexpr UINT WM_BRINGTOTOP = WM_USER + 11;

// WM_COMMAND carries the control id in the low and the notification code in
// the high 16 bits of wParam.
constexpr WPARAM MakeCommandParam(int id, int code) {
    return (static_cast<WPARAM>(code) << 16) | (static_cast<WPARAM>(id) & 0xFFFFu);
}

// Virtual key codes carried by WM_KEYDOWN and WM_KEYUP (letters and digits are
// their upper-case ASCII codes).
inline constexpr WPARAM VK_BACK = 0x08;
inline constexpr WPARAM VK_TAB = 0x09;
inline constexpr WPARAM VK_RETURN = 0x0D;
inline constexpr WPARAM VK_SHIFT = 0x10;
inline constexpr WPARAM VK_CONTROL = 0x11;
inline constexpr WPARAM VK_MENU = 0x12;
inline constexpr WPARAM VK_ESCAPE = 0x1B;
inline constexpr WPARAM VK_SPACE = 0x20;
inline constexpr WPARAM VK_LEFT = 0x25;
inline constexpr WPARAM VK_UP = 0x26;
inline constexpr WPARAM VK_RIGHT = 0x27;
inline constexpr WPARAM VK_DOWN = 0x28;
inline constexpr WPARAM VK_DELETE = 0x2E;
inline constexpr WPARAM VK_F1 = 0x70;

// Command ids the dialog keyboard interface sends.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Notification codes (the code half of a command).
inline constexpr int BN_CLICKED = 0;
inline constexpr int EN_CHANGE = 0x0300;
inline constexpr int EN_UPDATE = 0x0400;
inline constexpr int CBN_SELCHANGE = 1;
inline constexpr int CBN_SETFOCUS = 3;
inline constexpr int CBN_KILLFOCUS = 4;
inline constexpr int CBN_DROPDOWN = 7;
inline constexpr int CBN_CLOSEUP = 8;
inline constexpr int LBN_SELCHANGE = 1;
inline constexpr int LBN_DBLCLK = 2;

// Check states.
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;

// Show commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;

// Window style words.
inline constexpr std::uint32_t WS_OVERLAPPED = 0x00000000u;
inline constexpr std::uint32_t WS_POPUP = 0x80000000u;
inline constexpr std::uint32_t WS_CHILD = 0x40000000u;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000u;
inline constexpr std::uint32_t WS_DISABLED = 0x08000000u;
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000u;
inline constexpr std::uint32_t WS_BORDER = 0x00800000u;
inline constexpr std::uint32_t WS_VSCROLL = 0x00200000u;
inline constexpr std::uint32_t WS_HSCROLL = 0x00100000u;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000u;
inline constexpr std::uint32_t WS_THICKFRAME = 0x00040000u;
inline constexpr std::uint32_t WS_GROUP = 0x00020000u;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000u;
// For top-level windows the two bits below WS_THICKFRAME ask for minimize and
// maximize boxes; for controls the same bits are WS_GROUP and WS_TABSTOP.
inline constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000u;
inline constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000u;
inline constexpr std::uint32_t WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr std::uint32_t DS_MODALFRAME = 0x00000080u;

// Control styles (the low 16 bits of a control's style word).
// Edit: alignment, multi-line, scrolling. Without ES_AUTOHSCROLL a single-line
// edit accepts no more characters than its visible width holds.
inline constexpr std::uint32_t ES_LEFT = 0x0000u;
inline constexpr std::uint32_t ES_CENTER = 0x0001u;
inline constexpr std::uint32_t ES_RIGHT = 0x0002u;
inline constexpr std::uint32_t ES_MULTILINE = 0x0004u;
inline constexpr std::uint32_t ES_AUTOVSCROLL = 0x0040u;
inline constexpr std::uint32_t ES_AUTOHSCROLL = 0x0080u;
inline constexpr std::uint32_t ES_READONLY = 0x0800u;
// Static text alignment.
inline constexpr std::uint32_t SS_LEFT = 0x0000u;
inline constexpr std::uint32_t SS_CENTER = 0x0001u;
inline constexpr std::uint32_t SS_RIGHT = 0x0002u;
// Button types (the low four bits).
inline constexpr std::uint32_t BS_PUSHBUTTON = 0x0000u;
inline constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x0001u;
inline constexpr std::uint32_t BS_RADIOBUTTON = 0x0004u;
inline constexpr std::uint32_t BS_TYPEMASK = 0x000Fu;
// List box: notifications to the dialog, sorted insertion.
inline constexpr std::uint32_t LBS_NOTIFY = 0x0001u;
inline constexpr std::uint32_t LBS_SORT = 0x0002u;
inline constexpr std::uint32_t LBS_HASSTRINGS = 0x0040u;
// Combo box: a drop-down list without edit field; sorted insertion.
inline constexpr std::uint32_t CBS_DROPDOWNLIST = 0x0003u;
inline constexpr std::uint32_t CBS_SORT = 0x0100u;
// Shade control: shaded group panel, horizontal and vertical dividing line.
inline constexpr std::uint32_t SHADE_PANEL = 0x0001u;
inline constexpr std::uint32_t SHADE_HLINE = 0x0002u;
inline constexpr std::uint32_t SHADE_VLINE = 0x0003u;
inline constexpr std::uint32_t SHADE_TYPEMASK = 0x000Fu;

// Message box types and icons.
// The low four bits choose the buttons, the next four the icon.
inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
inline constexpr UINT MB_YESNOCANCEL = 0x0003;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_RETRYCANCEL = 0x0005;
inline constexpr UINT MB_TYPEMASK = 0x000F;
inline constexpr UINT MB_ICONHAND = 0x0010;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONASTERISK = 0x0040;
inline constexpr UINT MB_ICONMASK = 0x00F0;

// Help engine command that shows a help file's index.
inline constexpr UINT HELP_INDEX = 0x0003;

}  // namespace lemvo
