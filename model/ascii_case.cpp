/*
 * Lowers and compares text byte by byte through one helper that changes only A to Z, so the bytes
 * of multi-byte UTF-8 characters pass through untouched.
 */
#include "model/ascii_case.h"

namespace lemvo {

namespace {

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string AsciiLowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = Lower(c);
    }
    return lower;
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    // Without this test the unsigned subtraction below would wrap and substr would throw.
    if (text.size() < suffix.size()) {
        return false;
    }
    const std::string_view tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (Lower(tail[i]) != Lower(suffix[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace lemvo
