#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <QString>

#include "files/utf8_text.h"

namespace lemvo {

// The program's texts and the bytes of its files are kept as std::string;
// widgets show QString. Valid UTF-8 is read as UTF-8; any other byte sequence
// as Latin-1, so that every byte shows as one character and nothing is lost.

// ValidUtf8Length (files/utf8_text.h) tells where a text stops being UTF-8.

enum class SystemTextEncoding { kUtf8, kLatin1 };

// kUtf8 when `bytes` is valid UTF-8 as a whole, else kLatin1.
SystemTextEncoding DetectSystemTextEncoding(std::string_view bytes);

// "´", "Å", "ß", "Ø" show as those characters, whether written as UTF-8 or as
// single Latin-1 bytes.
QString FromSystemText(std::string_view bytes);

// UTF-8.
std::string ToSystemText(const QString& text);

// In the given encoding, so that a text read from a Latin-1 file is written
// back as Latin-1. A text with a character beyond U+00FF cannot be written as
// Latin-1 and is written as UTF-8 instead, so no character is lost.
std::string ToSystemText(const QString& text, SystemTextEncoding encoding);

}  // namespace lemvo
