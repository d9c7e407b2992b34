/*
 * Derives the commas, line breaks and indents of a JSON text from a stack of open objects and
 * arrays. Each key or value first passes through BeginValue, which looks at the innermost level
 * and at whether a key was just written, so callers supply only the sequence of calls. They must
 * nest correctly: EndObject and EndArray pop the top level without checking its kind or that there
 * is one. Quote works apart from this state and turns text or file names into literals.
 */
#include "cli/json_writer.h"

#include <cmath>
#include <ostream>

#include "files/display_text.h"
#include "model/number_text.h"

namespace lemvo {

namespace {

// "\\u" and four hex digits of `value`.
void AppendUnicodeEscape(std::string& out, unsigned value) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    // Takes four bits at a time from the top, so leading zeros are kept: 0x1F gives 0, 0, 1, f.
    for (int shift = 12; shift >= 0; shift -= 4) {
        out.push_back(kHex[(value >> shift) & 0xF]);
    }
}

// How a byte outside well-formed UTF-8 is written.
enum class StrayBytes { kLatin1, kSurrogateEscape };

std::string Quote(std::string_view text, StrayBytes stray) {
    std::string out = "\"";
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto c = static_cast<unsigned char>(text[pos]);
        const std::size_t length = Utf8SequenceLength(text, pos);
        if (length == 0) {
            // Only bytes from 0x80 on can be stray: ASCII is always UTF-8.
            AppendUnicodeEscape(out, stray == StrayBytes::kLatin1 ? c : kStrayByteEscapeBase + c);
            ++pos;
            continue;
        }
        if (length > 1) {
            out.append(text.substr(pos, length));
            pos += length;
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // JSON requires escapes below 0x20; DEL (0x7F) is escaped as well, though JSON
                // would allow it raw.
                if (c < 0x20 || c == 0x7F) {
                    AppendUnicodeEscape(out, c);
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
        ++pos;
    }
    out += '"';
    return out;
}

}  // namespace

std::string JsonQuote(std::string_view text) {
    return Quote(text, StrayBytes::kLatin1);
}

std::string JsonQuoteFileName(std::string_view path) {
    return Quote(path, StrayBytes::kSurrogateEscape);
}

void JsonWriter::Indent(std::size_t depth) {
    out_ << '\n';
    for (std::size_t i = 0; i < depth; ++i) {
        out_ << "  ";
    }
}

void JsonWriter::BeginValue() {
    // Key has already written the separator and counted the member, so its value follows on the
    // same line and must not be counted again.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // The outermost value has no level around it and needs neither comma nor indent.
    if (levels_.empty()) {
        return;
    }
    Level& level = levels_.back();
    if (level.count > 0) {
        out_ << ',';
    }
    if (level.inlined) {
        if (level.count > 0) {
            out_ << ' ';
        }
    } else {
        // The stack size is the depth: members of the outermost object are at depth 1, two blanks
        // in.
        Indent(levels_.size());
    }
    ++level.count;
}

void JsonWriter::Key(std::string_view key) {
    BeginValue();
    out_ << JsonQuote(key) << ": ";
    // Set after BeginValue, which would otherwise take the key itself for a value and skip its
    // comma and indent.
    afterKey_ = true;
}

void JsonWriter::BeginObject() {
    BeginValue();
    out_ << '{';
    levels_.push_back(Level{true, false, 0});
}

void JsonWriter::EndObject() {
    const Level level = levels_.back();
    // Popped before Indent so that the closing brace lines up with the line that opened it. An
    // empty object skips the line break and stays {}.
    levels_.pop_back();
    if (level.count > 0) {
        Indent(levels_.size());
    }
    out_ << '}';
}

void JsonWriter::BeginArray(Layout layout) {
    BeginValue();
    out_ << '[';
    levels_.push_back(Level{false, layout == Layout::kInline, 0});
}

void JsonWriter::EndArray() {
    const Level level = levels_.back();
    levels_.pop_back();
    if (level.count > 0 && !level.inlined) {
        Indent(levels_.size());
    }
    out_ << ']';
}

void JsonWriter::String(std::string_view text) {
    BeginValue();
    out_ << JsonQuote(text);
}

void JsonWriter::FileName(std::string_view path) {
    BeginValue();
    out_ << JsonQuoteFileName(path);
}

void JsonWriter::Float(float value) {
    BeginValue();
    // Widening a float to double is exact, so the nine digits describe the float's own value.
    out_ << (std::isfinite(value) ? FormatDecimal(static_cast<double>(value), 'g', 9) : "null");
}

void JsonWriter::Double(double value) {
    BeginValue();
    out_ << (std::isfinite(value) ? FormatDecimal(value, 'g', 17) : "null");
}

void JsonWriter::Double(double value, int significantDigits) {
    BeginValue();
    out_ << (std::isfinite(value) ? FormatDecimal(value, 'g', significantDigits) : "null");
}

void JsonWriter::Int(long long value) {
    BeginValue();
    out_ << value;
}

void JsonWriter::Bool(bool value) {
    BeginValue();
    out_ << (value ? "true" : "false");
}

void JsonWriter::Null() {
    BeginValue();
    out_ << "null";
}

void JsonWriter::OptionalDouble(const std::optional<double>& value) {
    if (value) {
        Double(*value);
    } else {
        Null();
    }
}

}  // namespace lemvo
