/*
 * Trims by narrowing a view of the caller's characters, which must outlive the result.
 */
#include "model/trim_blanks.h"

namespace lemvo {

bool IsSpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsSpaceOrTab(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpaceOrTab(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view TrimWhiteSpace(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t\r\n");
    // Empty or all-white text ends here, since substr throws when started at npos.
    if (begin == std::string_view::npos)
        return {};
    // Both indexes are inclusive: " ab " gives 2 - 1 + 1 = 2 characters.
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

}  // namespace lemvo
