// The system text codec: UTF-8 where the bytes are valid UTF-8, else Latin-1.
#include "platform/system_text.h"

#include <gtest/gtest.h>

#include <string>

namespace lemvo {
namespace {

TEST(SystemText, ProgramTextsShowTheirCharacters) {
    struct Case {
        std::string bytes;
        char16_t character;
    };
    const Case cases[] = {
        {"\xC2\xB4", u'\u00B4'},  // UTF-8
        {"\xC3\x85", u'\u00C5'}, {"\xC3\x9F", u'\u00DF'}, {"\xC3\x98", u'\u00D8'},
        {"\xB4", u'\u00B4'},  // the same characters as single Latin-1 bytes
        {"\xC5", u'\u00C5'},     {"\xDF", u'\u00DF'},     {"\xD8", u'\u00D8'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const QString text = FromSystemText(c.bytes);
        ASSERT_EQ(text.size(), 1);
        EXPECT_EQ(text[0].unicode(), c.character);
    }
}

TEST(SystemText, Utf8RoundTripsUnchanged) {
    const std::string texts[] = {
        "",
        "Illite/Smectite 10.000",
        "14.2 \xC3\x85  d(001) 2\xCE\xB8 \xC2\xB0",  // Å, θ, °
        "\xE2\x80\x94 \xF0\x9F\x94\xAC",             // a dash and a character beyond U+FFFF
        std::string("nul\0inside", 10),
        "\r\n\t\x1A",
    };
    for (const std::string& bytes : texts) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(DetectSystemTextEncoding(bytes), SystemTextEncoding::kUtf8);
        EXPECT_EQ(ToSystemText(FromSystemText(bytes)), bytes);
    }
}

TEST(SystemText, InvalidUtf8ReadsAsLatin1ByteForByte) {
    const std::string texts[] = {
        "Chlorit \xD8 14.2",  // a lone Latin-1 letter
        "\xC3",               // a sequence cut short
        "\xC0\xAF",           // overlong form of '/'
        "\xE0\x80\xAF",       // overlong, three bytes
        "\xED\xA0\x80",       // a surrogate
        "\xF4\x90\x80\x80",   // beyond U+10FFFF
        "\xF5\x80\x80\x80",   // no such lead byte
        "ok \xC3\xA9 then \xE9",
    };
    for (const std::string& bytes : texts) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(DetectSystemTextEncoding(bytes), SystemTextEncoding::kLatin1);
        const QString text = FromSystemText(bytes);
        ASSERT_EQ(static_cast<std::size_t>(text.size()), bytes.size());
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            EXPECT_EQ(text[static_cast<qsizetype>(i)].unicode(),
                      static_cast<unsigned char>(bytes[i]));
        }
        // Written back in the encoding it was read in, the bytes are unchanged.
        EXPECT_EQ(ToSystemText(text, SystemTextEncoding::kLatin1), bytes);
    }
}

TEST(SystemText, ValidPrefixLength) {
    EXPECT_EQ(ValidUtf8Length(""), 0u);
    EXPECT_EQ(ValidUtf8Length("abc"), 3u);
    EXPECT_EQ(ValidUtf8Length("a\xC3\x85z"), 4u);
    EXPECT_EQ(ValidUtf8Length("ab\xC5z"), 2u);
    EXPECT_EQ(ValidUtf8Length("\xE2\x80"), 0u);
    EXPECT_EQ(ValidUtf8Length("\xEF\xBF\xBF\x80"), 3u);  // U+FFFF, then a stray continuation
}

TEST(SystemText, Latin1WritingKeepsCharactersBeyondLatin1AsUtf8) {
    const QString latin = QString::fromUtf8("\xC3\x85 \xC3\x9F");
    EXPECT_EQ(ToSystemText(latin, SystemTextEncoding::kLatin1), "\xC5 \xDF");
    EXPECT_EQ(ToSystemText(latin, SystemTextEncoding::kUtf8), "\xC3\x85 \xC3\x9F");
    EXPECT_EQ(ToSystemText(latin), "\xC3\x85 \xC3\x9F");
    const QString wider = QString::fromUtf8("\xC3\x85 \xCE\xB8");  // Å θ
    EXPECT_EQ(ToSystemText(wider, SystemTextEncoding::kLatin1), "\xC3\x85 \xCE\xB8");
}

}  // namespace
}  // namespace lemvo
