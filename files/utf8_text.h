#pragma once

#include <cstddef>
#include <string_view>

namespace lemvo {

// File texts are bytes: UTF-8 where they are valid UTF-8, otherwise single-byte
// Latin-1. Both the command-line tool and the window platform tell the two apart
// with this one check.

// The length (1 ... 4) of the well-formed UTF-8 sequence that starts at `pos`, or 0
// when the byte there does not start one (overlong forms, surrogates, code points
// past U+10FFFF and sequences cut short by the end of the text included).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos);

// The length of the longest prefix of `bytes` that is valid UTF-8 (shortest
// forms only, no surrogates, nothing above U+10FFFF).
std::size_t ValidUtf8Length(std::string_view bytes);

}  // namespace lemvo
