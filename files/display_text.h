#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "files/utf8_text.h"

namespace lemvo {

// File texts are bytes: UTF-8 where they are valid UTF-8, otherwise single-byte
// Latin-1 (an "Å" typed on an older system is the one byte 0xC5). These helpers
// let the tool print such texts as UTF-8 without changing what they say.

// `text` with every byte that is not part of a well-formed UTF-8 sequence taken as
// the Latin-1 character of its value, so the result is valid UTF-8, and every
// control character (U+0000 ... U+001F, U+007F ... U+009F) written as "\x" and two
// lower-case hex digits of its code: a name or a file cannot drive the terminal
// or break a table row or a message line.
std::string ToDisplayText(std::string_view text);

// `text` in single quotes, as messages name files and arguments.
std::string Quoted(std::string_view text);

// The number of characters of a valid UTF-8 text, the width a column needs.
std::size_t DisplayWidth(std::string_view utf8);

}  // namespace lemvo
