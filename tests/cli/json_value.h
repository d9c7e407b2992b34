/*
 * Parses a JSON text into a tree of values by recursive descent and gives nothing at all if any
 * part is malformed. ParseJson builds a reader over the text, and ReadValue picks the method for
 * each value from its first character; objects and arrays call it again for their contents. The
 * methods share one cursor: each starts on the first character of its value and, on success,
 * leaves the cursor just behind it. A false result is passed straight up, so a half-filled value
 * never reaches the caller. The finished tree owns its strings and does not depend on the input
 * text.
 */
#pragma once

// A strict little JSON reader for the tests: it accepts exactly the grammar of
// RFC 8259 (no trailing commas, no comments, no bare words) and keeps numbers
// as their texts, so a test can read them back with strtof and compare bits.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lemvo::test {

// One type serves all kinds, and kind tells which field counts; the others keep their defaults.
// Check kind before trusting an empty text or a false boolean.
struct JsonValue {
    enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
    Kind kind = Kind::kNull;
    bool boolean = false;
    std::string text;  // a number's text, or a string's decoded UTF-8 bytes
    std::vector<JsonValue> items;
    // Sorted by key, so the order in the document is lost.
    std::map<std::string, JsonValue> members;

    // at() throws for a missing key and inserts nothing, so an absent member is never mistaken for
    // a null one.
    const JsonValue& operator[](const std::string& key) const { return members.at(key); }
    const JsonValue& operator[](std::size_t index) const { return items.at(index); }
    bool Has(const std::string& key) const { return members.count(key) > 0; }
};

class JsonReader {
  public:
    // Only a view is kept, so the text must stay alive until ReadDocument returns.
    explicit JsonReader(std::string_view text) : text_(text) {}

    // The one value of the whole text (white space around it allowed), or nullopt.
    std::optional<JsonValue> ReadDocument() {
        JsonValue value;
        SkipSpace();
        if (!ReadValue(value, 0)) {
            return std::nullopt;
        }
        SkipSpace();
        // Anything left behind the value refuses the whole text, as in "{} x".
        if (pos_ != text_.size()) {
            return std::nullopt;
        }
        return value;
    }

  private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    // The '\0' at the end matches no character the grammar looks for, so callers can test Peek()
    // without asking AtEnd() first.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

    void SkipSpace() {
        // Just the four white space characters JSON allows; isspace would also accept form feed
        // and vertical tab.
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
            ++pos_;
        }
    }

    // substr stops at the end of the text, so a cut-off "tru" simply compares unequal. In "truex"
    // the word matches, and the caller then refuses the "x".
    bool Literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) {
            return false;
        }
        pos_ += word.size();
        return true;
    }

    bool ReadValue(JsonValue& value, int depth) {
        // Bounds the recursion. The outermost value has depth 0, so a number inside 64 nested
        // arrays is still read and one inside 65 is refused.
        if (depth > 64) {
            return false;
        }
        switch (Peek()) {
            case '{':
                return ReadObject(value, depth);
            case '[':
                return ReadArray(value, depth);
            case '"':
                value.kind = JsonValue::Kind::kString;
                return ReadString(value.text);
            case 't':
                value.kind = JsonValue::Kind::kBool;
                value.boolean = true;
                return Literal("true");
            case 'f':
                value.kind = JsonValue::Kind::kBool;
                return Literal("false");
            case 'n':
                value.kind = JsonValue::Kind::kNull;
                return Literal("null");
            default:
                // Whatever is left is tried as a number. Bare words and the end of the text fail
                // there, on the missing digit.
                value.kind = JsonValue::Kind::kNumber;
                return ReadNumber(value.text);
        }
    }

    bool ReadObject(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::kObject;
        ++pos_;
        SkipSpace();
        // An empty object is accepted only here. Inside the loop a key is required, which is how
        // the trailing comma in {"a":1,} gets refused.
        if (Peek() == '}') {
            ++pos_;
            return true;
        }
        while (true) {
            SkipSpace();
            std::string key;
            if (Peek() != '"' || !ReadString(key)) {
                return false;
            }
            SkipSpace();
            if (Peek() != ':') {
                return false;
            }
            ++pos_;
            SkipSpace();
            JsonValue member;
            // A repeated key is refused; emplace would silently keep the first value and hide the
            // second.
            if (!ReadValue(member, depth + 1) || value.members.count(key) > 0) {
                return false;
            }
            value.members.emplace(key, std::move(member));
            SkipSpace();
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            if (Peek() == '}') {
                ++pos_;
                return true;
            }
            return false;
        }
    }

    bool ReadArray(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::kArray;
        ++pos_;
        SkipSpace();
        if (Peek() == ']') {
            ++pos_;
            return true;
        }
        while (true) {
            SkipSpace();
            JsonValue item;
            // In "[1,]" this call meets the ']' and fails as a number, so a trailing comma is
            // refused here too.
            if (!ReadValue(item, depth + 1)) {
                return false;
            }
            value.items.push_back(std::move(item));
            SkipSpace();
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            if (Peek() == ']') {
                ++pos_;
                return true;
            }
            return false;
        }
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    // Accepts forms such as -0.5e+3 and refuses "+1", ".5" and "1.".
    bool ReadNumber(std::string& out) {
        const std::size_t start = pos_;
        if (Peek() == '-') {
            ++pos_;
        }
        // A leading zero stands alone: "01" ends after the 0, and the caller then trips over the
        // 1.
        if (Peek() == '0') {
            ++pos_;
        } else if (IsDigit(Peek())) {
            while (IsDigit(Peek())) {
                ++pos_;
            }
        } else {
            return false;
        }
        if (Peek() == '.') {
            ++pos_;
            if (!IsDigit(Peek())) {
                return false;
            }
            while (IsDigit(Peek())) {
                ++pos_;
            }
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++pos_;
            if (Peek() == '+' || Peek() == '-') {
                ++pos_;
            }
            if (!IsDigit(Peek())) {
                return false;
            }
            while (IsDigit(Peek())) {
                ++pos_;
            }
        }
        out = std::string(text_.substr(start, pos_ - start));
        return true;
    }

    // Three bytes are enough, since four hex digits reach at most 0xFFFF and ReadString keeps
    // surrogates away. For 0xF6 the two-byte branch gives C3 (0xC0 | 3) and B6 (0x80 | 0x36).
    static void AppendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    // Starts on the opening quote and appends the decoded bytes to out. Bytes from 0x20 up are
    // copied as they are, without a check that they form UTF-8.
    bool ReadString(std::string& out) {
        ++pos_;  // opening quote
        while (!AtEnd()) {
            // As a signed char, a byte above 0x7F would be negative and fall under the control
            // character test below.
            const auto c = static_cast<unsigned char>(text_[pos_++]);
            if (c == '"') {
                return true;
            }
            if (c < 0x20) {
                return false;  // control characters must be escaped
            }
            if (c != '\\') {
                out.push_back(static_cast<char>(c));
                continue;
            }
            if (AtEnd()) {
                return false;
            }
            const char e = text_[pos_++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out.push_back(e);
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u': {
                    // All four digits must be present before the loop reads them without further
                    // checks.
                    if (pos_ + 4 > text_.size()) {
                        return false;
                    }
                    unsigned code = 0;
                    for (int i = 0; i < 4; ++i) {
                        const char h = text_[pos_++];
                        code <<= 4;
                        if (IsDigit(h)) {
                            code |= static_cast<unsigned>(h - '0');
                        } else if (h >= 'a' && h <= 'f') {
                            code |= static_cast<unsigned>(h - 'a' + 10);
                        } else if (h >= 'A' && h <= 'F') {
                            code |= static_cast<unsigned>(h - 'A' + 10);
                        } else {
                            return false;
                        }
                    }
                    // The tool writes one kind of surrogate: the escape of a
                    // file name's byte that is no UTF-8 (U+DC80 ... U+DCFF),
                    // read back as that byte.
                    if (code >= 0xDC80 && code <= 0xDCFF) {
                        // Pushed as one raw byte, not encoded: 0xDCFF gives FF. Such a text need
                        // not be valid UTF-8.
                        out.push_back(static_cast<char>(code - 0xDC00));
                        break;
                    }
                    // Every other surrogate is refused, including the escaped pairs for characters
                    // beyond U+FFFF.
                    if (code >= 0xD800 && code <= 0xDFFF) {
                        return false;
                    }
                    AppendUtf8(out, code);
                    break;
                }
                default:
                    return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    std::string_view text_;
    // Moves forward only and never passes the end of the text, which keeps the substr calls in
    // range.
    std::size_t pos_ = 0;
};

inline std::optional<JsonValue> ParseJson(std::string_view text) {
    return JsonReader(text).ReadDocument();
}

}  // namespace lemvo::test
