/*
 * Turns raw file bytes into text fit for printing, and quotes and measures such text.
 * ToDisplayText walks the input once, and Utf8SequenceLength decides at each position whether a
 * single byte, a longer sequence or a stray byte follows. Its result suits DisplayWidth, which
 * relies on valid UTF-8.
 */
#include "files/display_text.h"

namespace lemvo {

namespace {

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Takes a character code, not a raw byte: inside a longer sequence, bytes 80 to 9F are ordinary
// continuation bytes.
bool IsControl(unsigned code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

// Two digits suffice because IsControl accepts no code above 0x9F; 0x1B becomes "\x1b".
void AppendEscape(std::string& out, unsigned code) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out.push_back(kHex[(code >> 4) & 0xF]);
    out.push_back(kHex[code & 0xF]);
}

}  // namespace

std::string ToDisplayText(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto value = static_cast<unsigned char>(text[pos]);
        const std::size_t length = Utf8SequenceLength(text, pos);
        if (length == 1) {
            if (IsControl(value)) {
                AppendEscape(result, value);
            } else {
                result.push_back(static_cast<char>(value));
            }
            ++pos;
            continue;
        }
        if (length > 1) {
            // U+0080 ... U+009F are the two bytes C2 80 ... C2 9F.
            const auto second = static_cast<unsigned char>(text[pos + 1]);
            if (value == 0xC2 && IsControl(second)) {
                AppendEscape(result, second);
            } else {
                result.append(text.substr(pos, length));
            }
            pos += length;
            continue;
        }
        // Here the length is 0, so this byte stands alone as Latin-1: 0x85 is a control and
        // becomes "\x85".
        if (IsControl(value)) {
            AppendEscape(result, value);
        } else {
            // Splits the value into two UTF-8 bytes: 0xC5 gives C3 and 85.
            result.push_back(static_cast<char>(0xC0 | (value >> 6)));
            result.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        }
        ++pos;
    }
    return result;
}

std::size_t DisplayWidth(std::string_view utf8) {
    std::size_t width = 0;
    for (char c : utf8) {
        // Counts lead bytes only, so C3 85 adds one.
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
