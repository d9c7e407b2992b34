/*
 * Checks that Utf8SequenceLength returns the byte count of the well-formed UTF-8 sequence starting
 * at a position, and 0 when there is none, including at or past the end of the text.
 */
#include "files/utf8_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace lemvo {
namespace {

struct SequenceRow {
    const char* what;
    std::string text;
    std::size_t pos;
    std::size_t expected;
};

TEST(Utf8SequenceLength, TellsWellFormedSequencesFromOtherBytes) {
    // The NUL row needs the counted constructor, since a plain literal would end at the NUL and
    // give an empty string. In the malformed rows, "z" follows a hex escape because it is no hex
    // digit; an "a" would be read as part of the escape. The overlong row E0 9F BF would decode to
    // U+07FF, which fits in two bytes.
    const SequenceRow rows[] = {
        {"ASCII letter", "a", 0, 1},
        {"NUL byte", std::string(1, '\0'), 0, 1},
        {"two bytes: A with ring", "\xC3\x85", 0, 2},
        {"three bytes: U+0800, the lowest", "\xE0\xA0\x80", 0, 3},
        {"three bytes: U+FFFF", "\xEF\xBF\xBF", 0, 3},
        {"four bytes: U+10000", "\xF0\x90\x80\x80", 0, 4},
        {"four bytes: U+10FFFF, the highest", "\xF4\x8F\xBF\xBF", 0, 4},
        {"a sequence further on", "ab\xC3\x85", 2, 2},
        {"Latin-1 A with ring alone", "\xC5z", 0, 0},
        {"stray continuation byte", "\x80", 0, 0},
        {"overlong two bytes (C0)", "\xC0\x80", 0, 0},
        {"overlong two bytes (C1)", "\xC1\xBF", 0, 0},
        {"overlong three bytes", "\xE0\x9F\xBF", 0, 0},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", 0, 0},
        {"surrogate U+D800", "\xED\xA0\x80", 0, 0},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
        {"lead byte F5", "\xF5\x80\x80\x80", 0, 0},
        {"lead byte FF", "\xFF", 0, 0},
        {"cut short by the end", "\xE2\x80", 0, 0},
        {"third byte not a continuation", "\xE2\x80z", 0, 0},
        {"position at the end", "ab", 2, 0},
        {"position past the end", "ab", 5, 0},
    };
    for (const SequenceRow& row : rows) {
        EXPECT_EQ(Utf8SequenceLength(row.text, row.pos), row.expected) << row.what;
    }
}

}  // namespace
}  // namespace lemvo
