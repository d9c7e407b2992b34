#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace lemvo {

// Writes one JSON value to a stream, indented two blanks per level. Objects and
// multi-line arrays put each member on its own line; inline arrays keep their
// elements on one line. 32-bit values are written with "%.9g" and doubles with
// "%.17g", so each reads back as exactly the same value; a value that is not
// finite is written as null.
class JsonWriter {
  public:
    enum class Layout { kMultiLine, kInline };

    explicit JsonWriter(std::ostream& out) : out_(out) {}

    void BeginObject();
    void EndObject();
    void BeginArray(Layout layout = Layout::kMultiLine);
    void EndArray();
    void Key(std::string_view key);  // the next value belongs to it

    void String(std::string_view text);
    void FileName(std::string_view path);  // as JsonQuoteFileName writes it
    void Float(float value);
    void Double(double value);
    void Double(double value, int significantDigits);  // "%.<digits>g"
    void Int(long long value);
    void Bool(bool value);
    void Null();
    void OptionalDouble(const std::optional<double>& value);  // null without one

    // Key and value in one call, for the common case.
    template <typename Value>
    void Member(std::string_view key, const Value& value);
    void FileNameMember(std::string_view key, std::string_view path) {
        Key(key);
        FileName(path);
    }

  private:
    struct Level {
        bool object = false;
        bool inlined = false;
        int count = 0;
    };
    void BeginValue();
    void Indent(std::size_t depth);

    std::ostream& out_;
    std::vector<Level> levels_;
    bool afterKey_ = false;
};

// The JSON string literal of `text`, quotes included: quote, backslash and
// control characters escaped; each byte that is not part of a well-formed UTF-8
// sequence written as \u00XX of its Latin-1 value.
std::string JsonQuote(std::string_view text);

// The JSON string literal of a file name, which is bytes to the system and
// must name the same file when a script reads it back: valid UTF-8 stays as it
// is, and each byte XX (0x80 ... 0xFF) outside well-formed UTF-8 is written
// \udcXX, the lone low surrogate U+DC00 + XX, which no character's escape can
// be; decoders that restore file names this way ("surrogate escapes") give back
// the byte. The output is ASCII and UTF-8 throughout.
std::string JsonQuoteFileName(std::string_view path);
inline constexpr unsigned kStrayByteEscapeBase = 0xDC00;

template <typename Value>
void JsonWriter::Member(std::string_view key, const Value& value) {
    Key(key);
    if constexpr (std::is_same_v<Value, float>) {
        Float(value);
    } else if constexpr (std::is_same_v<Value, double>) {
        Double(value);
    } else if constexpr (std::is_same_v<Value, bool>) {
        Bool(value);
    } else if constexpr (std::is_integral_v<Value>) {
        Int(value);
    } else {
        String(value);
    }
}

}  // namespace lemvo
