#pragma once

#include <string>
#include <string_view>

namespace lemvo {

// File names and the words of the program's formats compare in ASCII letter
// case only, the same under every locale.

// `text` with its ASCII capitals in lower case; other bytes unchanged.
std::string AsciiLowerCase(std::string_view text);

// Whether `text` ends in `suffix`, ASCII letters in any case (".PKS" ends in
// ".pks").
bool EndsWithNoCase(std::string_view text, std::string_view suffix);

}  // namespace lemvo
