/*
 * Checks UTF-8 one sequence at a time: the lead byte sets the length and the range of the second
 * byte, and ValidUtf8Length steps from sequence to sequence until one fails.
 */
#include "files/utf8_text.h"

namespace lemvo {

namespace {

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) {
        return 0;
    }
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[pos + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    // The range of the second byte rules out overlong forms, surrogates and code
    // points past U+10FFFF.
    unsigned char low = 0x80;
    // For example, E0 9F BF would be U+07FF in three bytes, ED A0 80 the surrogate U+D800, and F4
    // 90 80 80 U+110000.
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        return 0;
    }
    // Must precede the reads below, which would otherwise run past the end.
    if (length > text.size() - pos) {
        return 0;
    }
    if (byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (!IsContinuation(byte(k))) {
            return 0;
        }
    }
    return length;
}

std::size_t ValidUtf8Length(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t length = Utf8SequenceLength(bytes, pos);
        if (length == 0) {
            // Keeps only whole sequences: "ab" followed by a lone E2 82 gives 2.
            break;
        }
        pos += length;
    }
    return pos;
}

}  // namespace lemvo
