#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lemvo {

// One control line of a dialog template, in dialog units.
struct ControlTemplate {
    enum class Kind {
        kEdit,
        kStatic,       // text alignment from the style (left, centre)
        kPushButton,   // also the default push button (style bit 1)
        kRadioButton,  // non-automatic: only the program sets the check
        kListBox,
        kComboBox,  // drop-down list
        kShade,     // shaded panel (style 1), horizontal (2) or vertical (3) line
    };
    Kind kind = Kind::kStatic;
    std::string className;  // as written in the script, e.g. "BorShade", "EDIT"
    std::string text;
    int id = -1;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    std::uint32_t style = 0;

    friend bool operator==(const ControlTemplate&, const ControlTemplate&) = default;
};

struct DialogTemplate {
    std::string name;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    std::uint32_t style = 0;
    std::string className;
    std::string caption;
    std::string fontName;  // empty: the system font
    int fontSize = 0;
    std::vector<ControlTemplate> controls;  // template order = creation and tab order

    friend bool operator==(const DialogTemplate&, const DialogTemplate&) = default;
};

struct MenuItemTemplate {
    std::string text;
    int id = 0;                           // MENUITEM
    std::vector<MenuItemTemplate> items;  // POPUP
    bool popup = false;

    friend bool operator==(const MenuItemTemplate&, const MenuItemTemplate&) = default;
};

struct MenuTemplate {
    std::string name;
    std::vector<MenuItemTemplate> items;

    friend bool operator==(const MenuTemplate&, const MenuTemplate&) = default;
};

struct IconResource {
    std::string name;
    std::string fileName;

    friend bool operator==(const IconResource&, const IconResource&) = default;
};

struct ResourceScript {
    std::vector<DialogTemplate> dialogs;
    std::vector<MenuTemplate> menus;
    std::vector<IconResource> icons;

    friend bool operator==(const ResourceScript&, const ResourceScript&) = default;

    // Lookups without regard to case; nullptr when missing.
    const DialogTemplate* FindDialog(std::string_view name) const;
    const MenuTemplate* FindMenu(std::string_view name) const;
    const IconResource* FindIcon(std::string_view name) const;
};

// A syntax error: file, line and what was expected. what() reads
// "<file>:<line>: <expected>", e.g. "lemvo.rc:12: expected ','".
struct ResourceScriptError : std::runtime_error {
    ResourceScriptError(std::string file, int line, const std::string& expected);
    std::string file;
    int line = 0;
};

// Parses a resource script of this subset with the standard library alone
// (the parser is a library of its own, lemvo_resource_script; keywords without regard to case,
// style words as written):
//
//   script     := { resource }
//   resource   := name DIALOG x, y, w, h { option } block
//               | name DIALOGEX x, y, w, h [, helpid] { option } block
//               | name MENU menublock
//               | name ICON "file"
//   name       := identifier | "string"
//   option     := STYLE style | CLASS "class" | CAPTION "text"
//               | FONT size, "face"      (DIALOGEX: [, weight, italic, charset])
//   block      := (BEGIN | {) { control } (END | })
//   control    := CONTROL "text", id, "class", style, x, y, w, h
//               | EDITTEXT id, x, y, w, h [, style]
//               | (LTEXT | CTEXT | PUSHBUTTON | DEFPUSHBUTTON | RADIOBUTTON)
//                     "text", id, x, y, w, h [, style]
//               | (LISTBOX | COMBOBOX) id, x, y, w, h [, style]
//   menublock  := (BEGIN | {) { POPUP "text" menublock | MENUITEM "text", id } (END | })
//   style      := term { | term },  term := [NOT] (number | style word)
//
// Numbers are decimal or 0x hexadecimal; ids and positions may be negative.
// The style words are named as the constants of platform/platform_types.h
// (WS_, DS_, ES_, SS_, BS_, LBS_, CBS_ and SHADE_). A style is built from left
// to right: a term sets its bits, NOT term clears them. A shorthand control
// statement starts from its own default style (WS_CHILD | WS_VISIBLE plus, for
// EDITTEXT, WS_BORDER | WS_TABSTOP | ES_LEFT; LTEXT/CTEXT, WS_GROUP | SS_LEFT /
// SS_CENTER; PUSHBUTTON/DEFPUSHBUTTON/RADIOBUTTON, WS_TABSTOP | BS_PUSHBUTTON /
// BS_DEFPUSHBUTTON / BS_RADIOBUTTON; LISTBOX, WS_BORDER | LBS_NOTIFY; COMBOBOX,
// WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST); CONTROL starts from 0. A dialog
// without STYLE gets WS_POPUP | WS_BORDER | WS_SYSMENU.
//
// Control classes (without regard to case): EDIT, STATIC, BUTTON (push button
// for BS_PUSHBUTTON and BS_DEFPUSHBUTTON, radio button for BS_RADIOBUTTON),
// LISTBOX, COMBOBOX, BorShade.
//
// Strings: "" stands for one quote; escapes \t, \n, \r, \\, \", \xNN (one or two
// hex digits) and \ooo (one to three octal digits) give the character with
// that code (U+0001 ... U+00FF), stored as UTF-8. The script itself is UTF-8.
// Comments: // to the end of the line and /* ... */.
//
// Throws ResourceScriptError on the first error.
ResourceScript ParseResourceScript(std::string_view text, std::string_view fileName);

}  // namespace lemvo
