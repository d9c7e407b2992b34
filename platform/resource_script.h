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
};

struct MenuItemTemplate {
    std::string text;
    int id = 0;                           // MENUITEM
    std::vector<MenuItemTemplate> items;  // POPUP
    bool popup = false;
};

struct MenuTemplate {
    std::string name;
    std::vector<MenuItemTemplate> items;
};

struct IconResource {
    std::string name;
    std::string fileName;
};

struct ResourceScript {
    std::vector<DialogTemplate> dialogs;
    std::vector<MenuTemplate> menus;
    std::vector<IconResource> icons;

    // Lookups without regard to case; nullptr when missing.
    const DialogTemplate* FindDialog(std::string_view name) const;
    const MenuTemplate* FindMenu(std::string_view name) const;
    const IconResource* FindIcon(std::string_view name) const;
};

// A syntax error: file, line and what was expected.
struct ResourceScriptError : std::runtime_error {
    ResourceScriptError(std::string file, int line, const std::string& expected);
    std::string file;
    int line = 0;
};

ResourceScript ParseResourceScript(std::string_view text, std::string_view fileName);

// The program's own resource script, embedded in the binary and parsed once.
const ResourceScript& ProgramResources();

}  // namespace lemvo
