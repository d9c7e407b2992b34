/*
 * Prepares text for output as UTF-8, counts its width and puts names in quotes. Bytes that form no
 * UTF-8 sequence are converted one by one.
 */
#include "cli/display_text.h"

namespace lemvo {

namespace {

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

std::string ToDisplayText(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t length = Utf8SequenceLength(text, pos);
        if (length > 0) {
            result.append(text.substr(pos, length));
            pos += length;
            continue;
        }
        // The byte is read as a Latin-1 character and written as two UTF-8 bytes: 0xE9 becomes
        // 0xC3 0xA9, which is é.
        const auto value = static_cast<unsigned char>(text[pos]);
        result.push_back(static_cast<char>(0xC0 | (value >> 6)));
        result.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        ++pos;
    }
    return result;
}

std::size_t DisplayWidth(std::string_view utf8) {
    std::size_t width = 0;
    for (char c : utf8) {
        // Counting only lead bytes counts code points: "Å" is two bytes but adds 1.
        if (!IsContinuation(static_cast<unsigned char>(c))) {
            ++width;
        }
    }
    return width;
}

std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.push_back('\'');
    quoted.append(text);
    quoted.push_back('\'');
    return quoted;
}

}  // namespace lemvo
