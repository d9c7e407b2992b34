// Reads the program's resource script at build time and writes it out as C++
// that builds the same ResourceScript, so that the window program does not
// parse the script at every start (platform/CMakeLists.txt):
//   write_resource_table resources/lemvo.rc OUT.cpp
// A script that does not parse fails the build with the parser's message.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/resource_script.h"

namespace {

using lemvo::ControlTemplate;
using lemvo::MenuItemTemplate;

// A string literal of `text`'s bytes; every byte outside printable ASCII as a
// three-digit octal escape, which no following character can extend.
std::string Literal(const std::string& text) {
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F && c != '?') {
            // The question mark is kept out of this branch and goes out as \077, so two of them in
            // a text can never start a trigraph in the generated source.
            out += static_cast<char>(c);
        } else {
            // Four characters and the terminator fill the array exactly, since a byte is at most
            // 255, or \377. A newline, byte 10, becomes \012.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
        }
    }
    return out + "\"";
}

// Returns the enumerator's own spelling, which Table puts after "Kind::", so each string must
// match a name in ControlTemplate::Kind or the generated file will not compile.
const char* KindName(ControlTemplate::Kind kind) {
    switch (kind) {
        case ControlTemplate::Kind::kEdit:
            return "kEdit";
        case ControlTemplate::Kind::kStatic:
            return "kStatic";
        case ControlTemplate::Kind::kPushButton:
            return "kPushButton";
        case ControlTemplate::Kind::kRadioButton:
            return "kRadioButton";
        case ControlTemplate::Kind::kListBox:
            return "kListBox";
        case ControlTemplate::Kind::kComboBox:
            return "kComboBox";
        case ControlTemplate::Kind::kShade:
            return "kShade";
    }
    // Reached only by a value outside the cases above. The switch has no default, so a compiler
    // that checks enum switches can report a newly added kind.
    return "kStatic";
}

// Eight hex digits with a u suffix keep the literal unsigned even when the top bit is set:
// 0x80000000 is written as 0x80000000u. That takes 11 characters and the terminator, within the 16
// available.
std::string Style(std::uint32_t style) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08Xu", style);
    return text;
}

// Writes one brace list and calls itself for each item's children, so submenus nest to whatever
// depth the script has. An item without children gets {}, which ends the recursion.
void WriteItems(std::ostream& out, const std::vector<MenuItemTemplate>& items) {
    out << "{";
    for (const MenuItemTemplate& item : items) {
        out << "MenuItemTemplate{" << Literal(item.text) << ", " << item.id << ", ";
        WriteItems(out, item.items);
        // The flag is written separately from the child list, so an empty popup stays distinct
        // from a plain command.
        out << ", " << (item.popup ? "true" : "false") << "},\n";
    }
    out << "}";
}

// The output is positional initialisation: values must be written in the order in which the
// structs declare their members, and the three outer lists in the order dialogs, menus, icons.
// Reordering a struct means reordering the matching line here.
std::string Table(const lemvo::ResourceScript& script, const std::string& source) {
    std::ostringstream out;
    out << "// Written by tools/write_resource_table from " << source << ".\n"
        << "#include \"platform/program_resources.h\"\n\n"
        << "namespace lemvo {\n\n"
        << "ResourceScript CompiledProgramResources() {\n"
        << "    using Kind = ControlTemplate::Kind;\n"
        << "    return ResourceScript{\n        {\n";
    for (const lemvo::DialogTemplate& dialog : script.dialogs) {
        // The last brace written here opens the control list. The "}}," after the loop closes that
        // list and then the dialog.
        out << "DialogTemplate{" << Literal(dialog.name) << ", " << dialog.x << ", " << dialog.y
            << ", " << dialog.w << ", " << dialog.h << ", " << Style(dialog.style) << ", "
            << Literal(dialog.className) << ", " << Literal(dialog.caption) << ", "
            << Literal(dialog.fontName) << ", " << dialog.fontSize << ", {\n";
        for (const ControlTemplate& control : dialog.controls) {
            out << "ControlTemplate{Kind::" << KindName(control.kind) << ", "
                << Literal(control.className) << ", " << Literal(control.text) << ", " << control.id
                << ", " << control.x << ", " << control.y << ", " << control.w << ", " << control.h
                << ", " << Style(control.style) << "},\n";
        }
        out << "}},\n";
    }
    out << "        },\n        {\n";
    for (const lemvo::MenuTemplate& menu : script.menus) {
        out << "MenuTemplate{" << Literal(menu.name) << ", ";
        WriteItems(out, menu.items);
        out << "},\n";
    }
    out << "        },\n        {\n";
    for (const lemvo::IconResource& icon : script.icons) {
        out << "IconResource{" << Literal(icon.name) << ", " << Literal(icon.fileName) << "},\n";
    }
    out << "        }};\n}\n\n}  // namespace lemvo\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_resource_table SCRIPT.rc OUT.cpp\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "write_resource_table: cannot read %s\n", argv[1]);
        return 1;
    }
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string source = argv[1];
    // With no slash, find_last_of gives npos, and adding 1 wraps to 0, so the whole argument is
    // kept. For resources/lemvo.rc the slash is at 9 and the name starts at 10.
    const std::string name = source.substr(source.find_last_of('/') + 1);
    std::string table;
    try {
        // Parsing and generation finish before any output is opened, so a script error leaves an
        // existing OUT.cpp as it was.
        table = Table(lemvo::ParseResourceScript(text, name), "resources/" + name);
    } catch (const lemvo::ResourceScriptError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    // Written whole or not at all, so that a failed run leaves no half table
    // for the next build to compile.
    const std::string temporary = std::string(argv[2]) + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << table;
        // Writes may sit in the stream's buffer, so a full disk might show up only at the flush.
        // The enclosing block then closes the file before it is renamed.
        if (!out.flush()) {
            std::fprintf(stderr, "write_resource_table: cannot write %s\n", argv[2]);
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "write_resource_table: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
