// The resource-script parser on its own: no Qt, run under the sanitizers too.
#include "platform/resource_script.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform_types.h"

namespace lemvo {
namespace {

using Kind = ControlTemplate::Kind;

// What one parsed control should hold; the shorthand test compares it field by field.
struct Row {
    int id;
    Kind kind;
    const char* className;
    std::string text;
    int x, y, w, h;
    std::uint32_t style;
};

// The class names given to controls whose statement implies the class. A CONTROL statement keeps
// the script's own spelling, so the row for id 20 expects "button" and not kButton.
const char* const kEdit = "EDIT";
const char* const kStatic = "STATIC";
const char* const kButton = "BUTTON";
const char* const kCombo = "COMBOBOX";
const char* const kList = "LISTBOX";

// Compares the complete message of each error, so both the wording and the line number are fixed
// by this table.
TEST(ParseResourceScript, ErrorsNameFileLineAndWhatWasExpected) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"D DIALOG 1, 2, 3 4\nBEGIN\nEND\n", "t.rc:1: expected ','"},
        {"D DIALOG 1, 2, 3, 4\nSTYLE WS_POPUP\nBEGIN\n  CONTROL \"a\" 1, \"STATIC\", 0, 1, 2, 3, "
         "4\nEND\n",
         "t.rc:4: expected ','"},
        {"D DIALOG 1, 2, 3, 4\nBEGIN\n  CONTROL \"a\", 1, \"STATIC\", 0, 1, 2, 3\nEND\n",
         "t.rc:4: expected ','"},
        {"D DIALOG 1, 2, 3, 4\nBEGIN\n", "t.rc:3: expected a control statement or END"},
        {"D DIALOG 1, 2, 3, 4\nBEGIN\n  BUTTON \"a\", 1, 1, 2, 3, 4\nEND\n",
         "t.rc:3: expected a control statement or END"},
        {"D DIALOG 1, 2, 3, 4\n\nSTYLE WS_POPUP | WS_FLOATING\nBEGIN\nEND\n",
         "t.rc:3: unknown style word 'WS_FLOATING'"},
        {"D DIALOG 1, 2, 3, 4\nSTYLE ws_popup\nBEGIN\nEND\n",
         "t.rc:2: unknown style word 'ws_popup'"},
        {"D DIALOG 1, 2, 3, 4\nSTYLE WS_POPUP |\nBEGIN\nEND\n",
         "t.rc:3: unknown style word 'BEGIN'"},
        {"D DIALOG 1, 2, 3, 4\nSTYLE WS_POPUP | ,\nBEGIN\nEND\n",
         "t.rc:2: expected a style word or number"},
        {"D DIALOG 1, 2, 3, 4\nCAPTION Lemvo\nBEGIN\nEND\n", "t.rc:2: expected a caption string"},
        {"D DIALOG 1, 2, 3, 4\nCAPTION \"Lemvo\nBEGIN\nEND\n", "t.rc:2: unterminated string"},
        {"D DIALOG 1, 2, 3, 4\nCAPTION \"a\"\nCAPTION \"b\"\nBEGIN\nEND\n",
         "t.rc:3: CAPTION given twice"},
        {"D DIALOG 1, 2, 3, 4\nMENU M\nBEGIN\nEND\n",
         "t.rc:2: expected STYLE, CLASS, CAPTION, FONT or BEGIN"},
        {"D DIALOG 1, 2, 3, 4\nFONT \"System\", 8\nBEGIN\nEND\n", "t.rc:2: expected a font size"},
        {"D WINDOW 1, 2, 3, 4\n", "t.rc:1: expected DIALOG, DIALOGEX, MENU or ICON"},
        {"D DIALOG 1, 2, 3, 4\nBEGIN\nEND\nd dialog 1, 2, 3, 4\nBEGIN\nEND\n",
         "t.rc:4: duplicate dialog 'd'"},
        {", DIALOG 1, 2, 3, 4\n", "t.rc:1: expected a resource name"},
        {"#include \"x.h\"\n", "t.rc:1: unexpected character '#'"},
        {"D DIALOG 1, 2, 3, 0x\n", "t.rc:1: malformed number '0x'"},
        {"D DIALOG 1, 2, 3, 12ab\n", "t.rc:1: malformed number '12ab'"},
        {"D DIALOG 1, 2, 3, 0x100000000\n", "t.rc:1: number out of range: 0x100000000"},
        {"D DIALOG 1, 2, 3, 40000\n", "t.rc:1: number out of range: 40000"},
        {"D DIALOG 1, 2, 3, 4\nBEGIN\n  CONTROL \"a\", 70000, \"STATIC\", 0, 1, 2, 3, 4\nEND\n",
         "t.rc:3: number out of range: 70000"},
        {"D DIALOG 1, 2, 3, 4\nBEGIN\n  CONTROL \"a\", 1, \"SCROLLBAR\", 0, 1, 2, 3, 4\nEND\n",
         "t.rc:3: expected a control class EDIT, STATIC, BUTTON, LISTBOX, COMBOBOX or BorShade"},
        {"D DIALOG 1, 2, 3, 4\nBEGIN\n  CONTROL \"a\", 1, \"BUTTON\", 3, 1, 2, 3, 4\nEND\n",
         "t.rc:3: expected a button style BS_PUSHBUTTON, BS_DEFPUSHBUTTON or BS_RADIOBUTTON"},
        {"M MENU\nBEGIN\n  MENUITEM SEPARATOR\nEND\n", "t.rc:3: expected a menu text string"},
        {"M MENU\nBEGIN\n  MENUITEM \"a\" 1\nEND\n", "t.rc:3: expected ','"},
        {"M MENU\nBEGIN\n  ITEM \"a\", 1\nEND\n", "t.rc:3: expected POPUP, MENUITEM or END"},
        {"M MENU\n  MENUITEM \"a\", 1\n", "t.rc:2: expected BEGIN"},
        {"I ICON lemvo\n", "t.rc:1: expected an icon file name"},
        {"I ICON \"a.svg\"\ni ICON \"b.svg\"\n", "t.rc:2: duplicate icon 'i'"},
        {"/* a comment\n that never\n ends\n", "t.rc:1: unterminated comment"},
        {"I ICON \"a\\qb\"\n",
         "t.rc:1: expected an escape (\\t, \\n, \\r, \\\\, \\\", \\x or octal) after '\\'"},
        {"I ICON \"a\\xg\"\n", "t.rc:1: expected hex digits after \\x"},
        {"I ICON \"a\\400\"\n", "t.rc:1: octal escape out of range"},
        {"I ICON \"a\\0\"\n", "t.rc:1: a string cannot hold character code 0"},
        {"// fine\nI ICON \"a\xff\"\n", "t.rc:2: invalid UTF-8 text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        try {
            ParseResourceScript(c.script, "t.rc");
            // Reached only if the parser did not throw. Unlike FAIL, this does not leave the
            // function, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const ResourceScriptError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
            EXPECT_EQ(error.file, "t.rc");
        }
    }
}

TEST(ParseResourceScript, ErrorCarriesLineNumber) {
    try {
        ParseResourceScript("\n\n\nD DIALOG 1 2", "lemvo.rc");
        FAIL() << "no error";
    } catch (const ResourceScriptError& error) {
        EXPECT_EQ(error.file, "lemvo.rc");
        EXPECT_EQ(error.line, 4);
        EXPECT_STREQ(error.what(), "lemvo.rc:4: expected ','");
    }
}

// The escapes are checked through an ICON statement, because its file name is a single string that
// the parser hands back.
TEST(ParseResourceScript, StringEscapes) {
    struct Case {
        const char* literal;  // as written in the script, quotes included
        std::string text;
    };
    // An octal escape takes at most three digits, so \0101 is character 8 followed by "1". The
    // expected text is split into two literals there, or C++ would read the 1 as another hex
    // digit. Codes above 7F stand for the character with that code point and come out as UTF-8:
    // \xB4 becomes the two bytes C2 B4. Doubled quotes and a backslash before a quote both give
    // one quote.
    const Case cases[] = {
        {R"("plain")", "plain"},
        {R"("")", ""},
        {R"("say ""hi""")", "say \"hi\""},
        {R"("a\tb\nc\rd")", "a\tb\nc\rd"},
        {R"("back\\slash \"q\"")", "back\\slash \"q\""},
        {R"("\x41\x4a\x7e")", "AJ~"},
        {R"("\xB4 \xc5 \xDF \xd8")", "\u00B4 \u00C5 \u00DF \u00D8"},
        {R"("\x4")", "\x04"},
        {R"("\101\60\0101")",
         "A0\x08"
         "1"},
        {R"("\264")", "\u00B4"},
        {"\"\u00C5ngstr\u00F6m \u00D8\"", "\u00C5ngstr\u00F6m \u00D8"},  // UTF-8 as written
        {"\"tab\tinside\"", "tab\tinside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        const ResourceScript script =
            ParseResourceScript(std::string("I ICON ") + c.literal + "\n", "t.rc");
        // Stops here if the count is wrong, since the next line indexes the vector.
        ASSERT_EQ(script.icons.size(), 1u);
        EXPECT_EQ(script.icons[0].fileName, c.text);
    }
}

// Covers each control statement with its implied style, then how a written style changes it: words
// and numbers are OR-ed in, and NOT clears a bit. The keywords are in mixed case and braces
// replace BEGIN and END, so those spellings are covered too.
TEST(ParseResourceScript, ShorthandControlsStartFromTheirDefaultStyles) {
    const char* text = R"(
        /* every control statement of the subset */
        d dialogex 1, 2, 300, 200, 7
        style 0x80000000 | WS_CAPTION   // numbers and words mix
        caption "Shorthand"
        font 8, "Helv", 400, 0, 1
        {
            EDITTEXT 10, 1, 2, 30, 12
            EDITTEXT 11, 1, 2, 30, 12, ES_AUTOHSCROLL | NOT WS_BORDER
            LTEXT "left", 12, 1, 2, 30, 8
            CTEXT "centre", 13, 1, 2, 30, 8, NOT WS_GROUP
            PUSHBUTTON "push", 14, 1, 2, 30, 14
            DEFPUSHBUTTON "default", 15, 1, 2, 30, 14
            RADIOBUTTON "radio", -16, -1, -2, 30, 14
            LISTBOX 17, 1, 2, 30, 40, LBS_SORT | WS_VSCROLL
            COMBOBOX 18, 1, 2, 30, 40
            CONTROL "shade", 19, BorShade, WS_CHILD | SHADE_VLINE, 1, 2, 1, 40
            control "btn", 20, "button", 0x50010004 | NOT WS_TABSTOP, 1, 2, 7, 12
        }
    )";
    const ResourceScript script = ParseResourceScript(text, "t.rc");
    // The script calls the dialog "d"; finding it as "D" shows that the lookup ignores case.
    const DialogTemplate* dialog = script.FindDialog("D");
    ASSERT_NE(dialog, nullptr);
    // 0x80000000 with WS_CAPTION, 0x00C00000. A STYLE statement replaces the default style of a
    // dialog instead of adding to it: the WS_SYSMENU bit, 0x00080000, is absent. The FONT
    // statement adds no bit either.
    EXPECT_EQ(dialog->style, 0x80C00000u);
    EXPECT_EQ(dialog->caption, "Shorthand");
    EXPECT_EQ(dialog->fontName, "Helv");
    EXPECT_EQ(dialog->fontSize, 8);
    EXPECT_EQ(dialog->className, "");

    // EDITTEXT starts from 0x50810000: child, visible, border and tab stop. For id 11,
    // ES_AUTOHSCROLL adds 0x80 and NOT WS_BORDER takes away 0x00800000, leaving 0x50010080.
    // CONTROL starts from nothing, so the shade stays without the visible bit. For id 20,
    // 0x50010004 without the tab stop is 0x50000004, and its low bits, 4, make it a radio button.
    // A default push button has the same kind as a plain one and differs only in the lowest style
    // bit.
    const std::vector<Row> rows = {
        {10, Kind::kEdit, kEdit, "", 1, 2, 30, 12, 0x50810000},
        {11, Kind::kEdit, kEdit, "", 1, 2, 30, 12, 0x50010080},
        {12, Kind::kStatic, kStatic, "left", 1, 2, 30, 8, 0x50020000},
        {13, Kind::kStatic, kStatic, "centre", 1, 2, 30, 8, 0x50000001},
        {14, Kind::kPushButton, kButton, "push", 1, 2, 30, 14, 0x50010000},
        {15, Kind::kPushButton, kButton, "default", 1, 2, 30, 14, 0x50010001},
        {-16, Kind::kRadioButton, kButton, "radio", -1, -2, 30, 14, 0x50010004},
        {17, Kind::kListBox, kList, "", 1, 2, 30, 40, 0x50A00003},
        {18, Kind::kComboBox, kCombo, "", 1, 2, 30, 40, 0x50210003},
        {19, Kind::kShade, "BorShade", "shade", 1, 2, 1, 40, 0x40000003},
        {20, Kind::kRadioButton, "button", "btn", 1, 2, 7, 12, 0x50000004},
    };
    // Must hold before the loop, which indexes both lists together. Controls are expected in
    // script order.
    ASSERT_EQ(dialog->controls.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const ControlTemplate& control = dialog->controls[i];
        EXPECT_EQ(control.id, rows[i].id);
        EXPECT_EQ(control.kind, rows[i].kind);
        EXPECT_EQ(control.className, rows[i].className);
        EXPECT_EQ(control.text, rows[i].text);
        EXPECT_EQ(control.x, rows[i].x);
        EXPECT_EQ(control.y, rows[i].y);
        EXPECT_EQ(control.w, rows[i].w);
        EXPECT_EQ(control.h, rows[i].h);
        EXPECT_EQ(control.style, rows[i].style);
    }
}

TEST(ParseResourceScript, DialogWithoutStyleAndNestedMenus) {
    // Line breaks carry no meaning here: a whole dialog stands on one line and a menu item shares
    // its line with the END before it. Braces and BEGIN/END also mix, with the inner popup in
    // braces inside an outer BEGIN block.
    const ResourceScript script = ParseResourceScript(
        "\"Quoted Name\" DIALOG 0, 0, 10, 10 BEGIN END\n"
        "M MENU BEGIN POPUP \"&File\" BEGIN MENUITEM \"Open\", 1\n"
        "POPUP \"Recent\" { MENUITEM \"a.pks\", 2 } END MENUITEM \"Quit\", 3 END\n",
        "t.rc");
    // A quoted name may hold a space, is stored without its quotes and is found regardless of
    // case.
    const DialogTemplate* dialog = script.FindDialog("quoted name");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->style, 0x80880000u);  // WS_POPUP | WS_BORDER | WS_SYSMENU
    EXPECT_TRUE(dialog->controls.empty());

    const MenuTemplate* menu = script.FindMenu("m");
    ASSERT_NE(menu, nullptr);
    // Only "&File" and "Quit" belong to the top level. If an inner END closed the wrong block,
    // this count would change.
    ASSERT_EQ(menu->items.size(), 2u);
    const MenuItemTemplate& file = menu->items[0];
    EXPECT_TRUE(file.popup);
    // The ampersand that marks the shortcut letter is kept in the text.
    EXPECT_EQ(file.text, "&File");
    ASSERT_EQ(file.items.size(), 2u);
    EXPECT_EQ(file.items[0].text, "Open");
    EXPECT_EQ(file.items[0].id, 1);
    // "Recent" is a popup inside a popup, so items nest through the same type; its own entry is
    // looked up one level further down.
    EXPECT_TRUE(file.items[1].popup);
    ASSERT_EQ(file.items[1].items.size(), 1u);
    EXPECT_EQ(file.items[1].items[0].text, "a.pks");
    EXPECT_EQ(file.items[1].items[0].id, 2);
    EXPECT_FALSE(menu->items[1].popup);
    EXPECT_EQ(menu->items[1].text, "Quit");
    EXPECT_EQ(menu->items[1].id, 3);
}

// A script without statements is valid and gives empty lists, not an error.
TEST(ParseResourceScript, EmptyScriptAndCommentsOnly) {
    EXPECT_TRUE(ParseResourceScript("", "t.rc").dialogs.empty());
    const ResourceScript script = ParseResourceScript("// one\r\n/* two */ /**/\r\n", "t.rc");
    EXPECT_TRUE(script.dialogs.empty());
    EXPECT_TRUE(script.menus.empty());
    EXPECT_TRUE(script.icons.empty());
}

}  // namespace
}  // namespace lemvo
