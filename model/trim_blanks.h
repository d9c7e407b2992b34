#pragma once

#include <string_view>

namespace lemvo {

// Spaces and tabs are the blanks of the program's line formats (peak tables,
// instrument files, wavelength texts); other white space is content there.
bool IsSpaceOrTab(char c);

// `text` without the spaces and tabs at its start and end.
std::string_view TrimBlanks(std::string_view text);

// `text` without the spaces, tabs, carriage returns and line feeds at its start
// and end: the white space around an XML element's text or an instrument
// file's value.
std::string_view TrimWhiteSpace(std::string_view text);

}  // namespace lemvo
