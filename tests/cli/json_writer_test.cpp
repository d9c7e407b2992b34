// The JSON writer: layout, exact numbers, escaping.

#include "cli/json_writer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include "tests/cli/json_value.h"

namespace lemvo {
namespace {

using test::JsonValue;
using test::ParseJson;

// Writes one document holding each layout case and compares the whole text. The expected string
// fixes two spaces of indent per level, a comma directly after every member but the last, and no
// line break after the closing brace.
TEST(JsonWriter, LaysOutObjectsAndArrays) {
    std::ostringstream out;
    JsonWriter json(out);
    json.BeginObject();
    json.Member("name", std::string("Illite"));
    json.Key("q");
    // The inline layout belongs to this array alone: "lines" below is opened without an argument
    // and gets one element per line, while an empty array closes as [] with no break inside.
    json.BeginArray(JsonWriter::Layout::kInline);
    json.Float(0.5f);
    json.Null();
    json.EndArray();
    json.Key("lines");
    json.BeginArray();
    json.String("a");
    json.String("b");
    json.EndArray();
    json.Key("empty");
    json.BeginArray();
    json.EndArray();
    json.Key("best");
    json.BeginObject();
    // The nearest float to 14.2 is slightly smaller, and nine significant digits show it as
    // 14.1999998.
    json.Member("d1", 14.2f);
    json.EndObject();
    json.Member("refused", false);
    json.Member("count", 199);
    json.EndObject();
    EXPECT_EQ(out.str(),
              "{\n"
              "  \"name\": \"Illite\",\n"
              "  \"q\": [0.5, null],\n"
              "  \"lines\": [\n"
              "    \"a\",\n"
              "    \"b\"\n"
              "  ],\n"
              "  \"empty\": [],\n"
              "  \"best\": {\n"
              "    \"d1\": 14.1999998\n"
              "  },\n"
              "  \"refused\": false,\n"
              "  \"count\": 199\n"
              "}");
}

// A lone number is a whole document here, with no object around it. The stream is new on each
// call, so the returned text holds nothing but this value.
std::string FloatText(float value) {
    std::ostringstream out;
    JsonWriter(out).Float(value);
    return out.str();
}

// Kept apart from FloatText so that the value reaches the writer as a double; a float parameter
// would already have rounded it.
std::string DoubleText(double value) {
    std::ostringstream out;
    JsonWriter(out).Double(value);
    return out.str();
}

TEST(JsonWriter, FloatsReadBackExactly) {
    // The list takes in the ends of the float range: the largest values of both signs, the
    // smallest normal one, and 1.0e-45f, which becomes the smallest subnormal. 16777217 is 2^24 +
    // 1, which a float cannot hold, so it is stored as 16777216.
    const float values[] = {0.1f,    14.2f,    0.000500238442f, -0.132578f, 1.0f / 3.0f,
                            FLT_MAX, -FLT_MAX, FLT_MIN,         1.0e-45f,   16777217.0f};
    for (float value : values) {
        const std::string text = FloatText(value);
        // The comparison has no tolerance. Nine significant digits are enough to tell any two
        // floats apart, so a writer that drops one fails on some values.
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
    }
    EXPECT_EQ(FloatText(14.2f), "14.1999998");
    EXPECT_EQ(FloatText(10.0f), "10");
    // Negative zero compares equal to zero, so a read-back test like the loop above would miss a
    // lost sign; only the text shows it.
    EXPECT_EQ(FloatText(-0.0f), "-0");
    EXPECT_EQ(FloatText(FLT_MAX), "3.40282347e+38");
}

TEST(JsonWriter, DoublesReadBackExactly) {
    // -1.0e-300 lies far below the float range and would come back as zero if the writer went
    // through float on the way.
    for (double value : {741.54696550843209, 0.1, 1.0 / 3.0, -1.0e-300}) {
        const std::string text = DoubleText(value);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    }
}

// JSON has no literal for NaN or infinity, so null stands in for them and the document stays
// parseable.
TEST(JsonWriter, ValuesThatAreNotFiniteAreNull) {
    EXPECT_EQ(FloatText(std::numeric_limits<float>::quiet_NaN()), "null");
    EXPECT_EQ(FloatText(std::numeric_limits<float>::infinity()), "null");
    EXPECT_EQ(FloatText(-std::numeric_limits<float>::infinity()), "null");
    EXPECT_EQ(DoubleText(std::nan("")), "null");
    EXPECT_EQ(DoubleText(HUGE_VAL), "null");
}

TEST(JsonQuote, EscapesQuotesBackslashesControlsAndInvalidBytes) {
    const struct {
        // The row with control bytes passes its length, 4, because its first byte is NUL: built
        // from the bare literal, the string would be empty.
        std::string text;
        std::string quoted;
    } rows[] = {
        {"", R"("")"},
        {"Illite", R"("Illite")"},
        {"a\"b", R"("a\"b")"},
        {"a\\b", R"("a\\b")"},
        {"/", R"("/")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\x00\x01\x1f\x7f", 4), R"("\u0000\u0001\u001f\u007f")"},
        {" ", R"(" ")"},
        // Valid UTF-8 stays as it is: Å, θ, and a four-byte character.
        {"\xC3\x85 \xCE\xB8 \xF0\x9F\x98\x80", "\"\xC3\x85 \xCE\xB8 \xF0\x9F\x98\x80\""},
        // Bytes outside well-formed UTF-8 are their Latin-1 characters.
        {"\xC5", R"("\u00c5")"},
        {"\xB4\xDF\xD8", R"("\u00b4\u00df\u00d8")"},
        {"\xC3", R"("\u00c3")"},                                // cut-off sequence at the end
        {"\xC3(", R"("\u00c3(")"},                              // lead byte without continuation
        {"\x80", R"("\u0080")"},                                // stray continuation byte
        {"\xC0\xAF", R"("\u00c0\u00af")"},                      // overlong "/"
        {"\xED\xA0\x80", R"("\u00ed\u00a0\u0080")"},            // surrogate
        {"\xF4\x90\x80\x80", R"("\u00f4\u0090\u0080\u0080")"},  // past U+10FFFF
        {"\xFF", R"("\u00ff")"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(JsonQuote(row.text), row.quoted);
    }
}

// A file name must name the same file when read back: its stray bytes are
// surrogate escapes (U+DC00 + the byte), never characters of their own.
TEST(JsonQuote, FileNamesEscapeStrayBytesSoTheyReadBackAsTheBytes) {
    const struct {
        std::string path;
        std::string quoted;
    } rows[] = {
        {"m.xy", R"("m.xy")"},
        {"\xFF\xFE.pks", R"("\udcff\udcfe.pks")"},
        {"\xC5ngstr\xF6m.pks", R"("\udcc5ngstr\udcf6m.pks")"},
        {"\xC3\x85/\xC3", "\"\xC3\x85/\\udcc3\""},    // valid UTF-8 stays, a cut one is escaped
        {"\xED\xA0\x80", R"("\udced\udca0\udc80")"},  // no surrogate ever passes as UTF-8
        {"a\"b\\c\td", R"("a\"b\\c\td")"},
        {std::string("\x01\x7f", 2), R"("\u0001\u007f")"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.quoted);
        EXPECT_EQ(JsonQuoteFileName(row.path), row.quoted);
        // Parses the table's expected text, so the read-back half of the test holds even where the
        // writer's half fails.
        std::optional<JsonValue> value = ParseJson(row.quoted);
        // Must stop here on failure, since the next line dereferences the optional; the remaining
        // rows are then not run.
        ASSERT_TRUE(value);
        EXPECT_EQ(value->text, row.path);
    }
}

}  // namespace
}  // namespace lemvo
