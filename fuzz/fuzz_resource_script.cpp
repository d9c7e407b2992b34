// The resource-script parser on any text: it returns a script or throws its
// own error, naming the file and a line of the text; every dialog, menu and
// icon it returns is found again by its name; and a comment added after a
// script that parses changes nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/resource_script.h"

namespace {

// The parser receives the text and this name separately; an error has to carry the name back.
constexpr std::string_view kFileName = "fuzz.rc";

// Equal means the same items in the same order, compared down through nested items by recursion.
// The size test comes first so that b[i] exists for every i.
bool SameMenuItems(const std::vector<lemvo::MenuItemTemplate>& a,
                   const std::vector<lemvo::MenuItemTemplate>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].text != b[i].text || a[i].id != b[i].id || a[i].popup != b[i].popup ||
            !SameMenuItems(a[i].items, b[i].items)) {
            return false;
        }
    }
    return true;
}

// Compares field by field, in order, so two scripts with the same dialogs in a different order
// count as different. A field added to one of the templates goes unnoticed until it is compared
// here too.
bool SameScripts(const lemvo::ResourceScript& a, const lemvo::ResourceScript& b) {
    if (a.dialogs.size() != b.dialogs.size() || a.menus.size() != b.menus.size() ||
        a.icons.size() != b.icons.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.dialogs.size(); ++i) {
        const lemvo::DialogTemplate& x = a.dialogs[i];
        const lemvo::DialogTemplate& y = b.dialogs[i];
        if (x.name != y.name || x.x != y.x || x.y != y.y || x.w != y.w || x.h != y.h ||
            x.style != y.style || x.className != y.className || x.caption != y.caption ||
            x.fontName != y.fontName || x.fontSize != y.fontSize ||
            x.controls.size() != y.controls.size()) {
            return false;
        }
        // The control counts were found equal in the condition above, so y.controls[c] is within
        // range.
        for (std::size_t c = 0; c < x.controls.size(); ++c) {
            const lemvo::ControlTemplate& p = x.controls[c];
            const lemvo::ControlTemplate& q = y.controls[c];
            if (p.kind != q.kind || p.className != q.className || p.text != q.text ||
                p.id != q.id || p.x != q.x || p.y != q.y || p.w != q.w || p.h != q.h ||
                p.style != q.style) {
                return false;
            }
        }
    }
    for (std::size_t i = 0; i < a.menus.size(); ++i) {
        if (a.menus[i].name != b.menus[i].name ||
            !SameMenuItems(a.menus[i].items, b.menus[i].items)) {
            return false;
        }
    }
    for (std::size_t i = 0; i < a.icons.size(); ++i) {
        if (a.icons[i].name != b.icons[i].name || a.icons[i].fileName != b.icons[i].fileName) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    lemvo::ResourceScript script;
    // Only the parser's own error type is caught. Any other exception leaves the entry point and
    // ends the run as a failure.
    try {
        script = lemvo::ParseResourceScript(text, kFileName);
    } catch (const lemvo::ResourceScriptError& error) {
        // One more than the number of line feeds: an empty text has one line, and "a\n" has two,
        // so an error at the very end of the text still lies within the range.
        const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        LEMVO_FUZZ_CHECK(error.file == kFileName);
        LEMVO_FUZZ_CHECK(error.line >= 1 && error.line <= lines);
        LEMVO_FUZZ_CHECK(
            std::string_view(error.what())
                .starts_with(std::string(kFileName) + ":" + std::to_string(error.line) + ": "));
        return 0;
    }
    for (const lemvo::DialogTemplate& dialog : script.dialogs) {
        // This shows that some entry answers to the name; where two share a name, it does not tell
        // which of them was found.
        LEMVO_FUZZ_CHECK(script.FindDialog(dialog.name) != nullptr);
    }
    for (const lemvo::MenuTemplate& menu : script.menus) {
        LEMVO_FUZZ_CHECK(script.FindMenu(menu.name) != nullptr);
    }
    for (const lemvo::IconResource& icon : script.icons) {
        LEMVO_FUZZ_CHECK(script.FindIcon(icon.name) != nullptr);
    }
    // The leading line feed ends a line comment that the text may leave open on its last line, so
    // the additions start on a line of their own. Both comment forms are tried.
    const std::string commented = std::string(text) + "\n// the end\n/* of the script */\n";
    // The second parse stands outside the try block, so an error thrown for the longer text fails
    // the run as well.
    LEMVO_FUZZ_CHECK(SameScripts(script, lemvo::ParseResourceScript(commented, kFileName)));
    return 0;
}
