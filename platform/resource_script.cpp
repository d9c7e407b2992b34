/*
 * Turns the text of a resource script into dialog, menu and icon templates. The text is first
 * checked as UTF-8, then the Lexer cuts all of it into tokens, and only then does the Parser walk
 * the token list by recursive descent and fill a ResourceScript. The two stages share nothing but
 * that list, whose last token is an end marker the parser relies on to stay in range. The first
 * mistake throws a ResourceScriptError with file and line, so a caller gets a complete script or
 * none. Keywords, class names and resource names ignore ASCII case, while style words must match
 * exactly.
 */
#include "platform/resource_script.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "files/utf8_text.h"
#include "platform/platform_types.h"

namespace lemvo {

namespace {

// Some words share a bit, such as WS_GROUP and WS_MINIMIZEBOX, so a value cannot be turned back
// into one certain word.
struct StyleWord {
    std::string_view name;
    std::uint32_t value;
};

// Style words in scripts are written as in C code: exactly as named here.
constexpr std::array kStyleWords = {
    StyleWord{"WS_OVERLAPPED", WS_OVERLAPPED},
    StyleWord{"WS_POPUP", WS_POPUP},
    StyleWord{"WS_CHILD", WS_CHILD},
    StyleWord{"WS_VISIBLE", WS_VISIBLE},
    StyleWord{"WS_CAPTION", WS_CAPTION},
    StyleWord{"WS_BORDER", WS_BORDER},
    StyleWord{"WS_VSCROLL", WS_VSCROLL},
    StyleWord{"WS_HSCROLL", WS_HSCROLL},
    StyleWord{"WS_SYSMENU", WS_SYSMENU},
    StyleWord{"WS_THICKFRAME", WS_THICKFRAME},
    StyleWord{"WS_GROUP", WS_GROUP},
    StyleWord{"WS_TABSTOP", WS_TABSTOP},
    StyleWord{"WS_MINIMIZEBOX", WS_MINIMIZEBOX},
    StyleWord{"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX},
    StyleWord{"WS_OVERLAPPEDWINDOW", WS_OVERLAPPEDWINDOW},
    StyleWord{"DS_MODALFRAME", DS_MODALFRAME},
    StyleWord{"ES_LEFT", ES_LEFT},
    StyleWord{"ES_CENTER", ES_CENTER},
    StyleWord{"ES_RIGHT", ES_RIGHT},
    StyleWord{"ES_MULTILINE", ES_MULTILINE},
    StyleWord{"ES_AUTOVSCROLL", ES_AUTOVSCROLL},
    StyleWord{"ES_AUTOHSCROLL", ES_AUTOHSCROLL},
    StyleWord{"ES_READONLY", ES_READONLY},
    StyleWord{"SS_LEFT", SS_LEFT},
    StyleWord{"SS_CENTER", SS_CENTER},
    StyleWord{"SS_RIGHT", SS_RIGHT},
    StyleWord{"BS_PUSHBUTTON", BS_PUSHBUTTON},
    StyleWord{"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
    StyleWord{"BS_RADIOBUTTON", BS_RADIOBUTTON},
    StyleWord{"LBS_NOTIFY", LBS_NOTIFY},
    StyleWord{"LBS_SORT", LBS_SORT},
    StyleWord{"LBS_HASSTRINGS", LBS_HASSTRINGS},
    StyleWord{"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
    StyleWord{"CBS_SORT", CBS_SORT},
    StyleWord{"SHADE_PANEL", SHADE_PANEL},
    StyleWord{"SHADE_HLINE", SHADE_HLINE},
    StyleWord{"SHADE_VLINE", SHADE_VLINE},
};

// Changes only the 26 ASCII letters, whatever the locale. Bytes of multi-byte UTF-8 characters
// pass unchanged, so accented letters that differ in case count as different.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    // The size test has to come first, because std::equal gets no end for `b` and would read past
    // a shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

// A digit is left out here, which is how the lexer tells a name from a number by its first
// character.
bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9');
}

// Returns -1 for a character that is no hex digit, so callers use it both as a test and as the
// conversion.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Appends the UTF-8 form of a character U+0001 ... U+00FF.
void AppendLatin1Char(std::string& out, unsigned code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else {
        // Two bytes carry the code: the upper two bits go in the first and the lower six in the
        // second. For 0xE9 that gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Keywords and style words are plain kName tokens; the parser decides from the context what a name
// means.
enum class TokenType { kName, kNumber, kString, kPunct, kEnd };

// For a number, `text` keeps the spelling from the script for error messages while `value` holds
// the result, which LexNumber limits to 32 bits.
struct Token {
    TokenType type = TokenType::kEnd;
    std::string text;         // name, string contents, or the punctuation character
    std::uint64_t value = 0;  // number
    int line = 0;
};

// Walks the text once from front to back. It holds only a view of the text, so the text must
// outlive the lexer, while the tokens own copies of their contents and may outlive both.
class Lexer {
  public:
    Lexer(std::string_view text, std::string file) : text_(text), file_(std::move(file)) {}

    // The first character after blanks and comments settles the kind of the token, and each Lex
    // method leaves pos_ just behind what it took. The list always ends with a kEnd token, even
    // for an empty script.
    std::vector<Token> Run() {
        std::vector<Token> tokens;
        for (;;) {
            SkipSpaceAndComments();
            if (pos_ >= text_.size()) {
                tokens.push_back(Token{TokenType::kEnd, "", 0, line_});
                return tokens;
            }
            const char c = text_[pos_];
            if (IsNameStart(c)) {
                tokens.push_back(LexName());
            } else if (c >= '0' && c <= '9') {
                tokens.push_back(LexNumber());
            } else if (c == '"') {
                tokens.push_back(LexString());
            } else if (c == ',' || c == '|' || c == '{' || c == '}' || c == '-') {
                // A minus sign is a token of its own, so the lexer yields unsigned numbers only
                // and ExpectInt applies the sign.
                tokens.push_back(Token{TokenType::kPunct, std::string(1, c), 0, line_});
                ++pos_;
            } else {
                Fail(line_, "unexpected character " + Shown(c));
            }
        }
    }

  private:
    [[noreturn]] void Fail(int line, const std::string& what) const {
        throw ResourceScriptError(file_, line, what);
    }

    // Printable ASCII is shown in quotes and other bytes as hex, so a control character or half of
    // a UTF-8 character cannot garble the message. A byte 0xC3 appears as 0xC3.
    static std::string Shown(char c) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            return std::string("'") + c + "'";
        }
        static constexpr char kHex[] = "0123456789ABCDEF";
        return std::string("0x") + kHex[byte >> 4] + kHex[byte & 0xF];
    }

    // Counts the line breaks between tokens, which keeps the line numbers of later tokens right.
    // The two-character tests work at the end of the text too, as substr then returns a shorter
    // view that matches nothing.
    void SkipSpaceAndComments() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (text_.substr(pos_, 2) == "//") {
                // Stops in front of the line break and leaves it to the outer loop, which counts
                // it.
                while (pos_ < text_.size() && text_[pos_] != '\n') {
                    ++pos_;
                }
            } else if (text_.substr(pos_, 2) == "/*") {
                // An unterminated comment runs to the end of the text, so the error names the line
                // where it opened.
                const int start = line_;
                pos_ += 2;
                for (;;) {
                    if (pos_ >= text_.size()) {
                        Fail(start, "unterminated comment");
                    }
                    if (text_.substr(pos_, 2) == "*/") {
                        pos_ += 2;
                        break;
                    }
                    if (text_[pos_] == '\n') {
                        ++line_;
                    }
                    ++pos_;
                }
            } else {
                return;
            }
        }
    }

    Token LexName() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && IsNameChar(text_[pos_])) {
            ++pos_;
        }
        return Token{TokenType::kName, std::string(text_.substr(start, pos_ - start)), 0, line_};
    }

    // Takes the whole run of letters, digits and underscores before judging it, so "12ab" is one
    // malformed number and not a number followed by a name. A leading zero does not mean octal:
    // "010" is 10.
    Token LexNumber() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && IsNameChar(text_[pos_])) {
            ++pos_;
        }
        const std::string_view word = text_.substr(start, pos_ - start);
        std::uint64_t value = 0;
        bool ok = !word.empty();
        std::string_view digits = word;
        int base = 10;
        if (word.size() >= 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
            digits = word.substr(2);
            base = 16;
            // A bare "0x" has no digits left and would otherwise pass as zero.
            ok = !digits.empty();
        }
        for (const char c : digits) {
            const int digit = base == 16 ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
            if (digit < 0) {
                ok = false;
                break;
            }
            // For "0x1F" the value goes from 0 to 1 and then to 1 * 16 + 15 = 31.
            value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
            // Testing after each digit keeps the value before the next step within 32 bits, so the
            // multiplication cannot overflow 64 bits however long the number is.
            if (value > 0xFFFFFFFFull) {
                Fail(line_, "number out of range: " + std::string(word));
            }
        }
        if (!ok) {
            Fail(line_, "malformed number '" + std::string(word) + "'");
        }
        return Token{TokenType::kNumber, std::string(word), value, line_};
    }

    // Reads from the opening to the closing quote and returns the contents with escapes resolved.
    // A string cannot continue on the next line, so a forgotten quote is reported on its own line.
    Token LexString() {
        const int start = line_;
        ++pos_;  // opening quote
        std::string out;
        for (;;) {
            if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r') {
                Fail(start, "unterminated string");
            }
            const char c = text_[pos_];
            if (c == '"') {
                // Two quotes in a row stand for one quote inside the string: "a""b" yields a"b.
                // This test must come before the one quote is taken as the end.
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
                    out.push_back('"');
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return Token{TokenType::kString, out, 0, start};
            }
            // Other bytes are copied as they are; multi-byte characters survive because the whole
            // text was checked as UTF-8 before lexing.
            if (c != '\\') {
                out.push_back(c);
                ++pos_;
                continue;
            }
            ++pos_;
            if (pos_ >= text_.size()) {
                Fail(start, "unterminated string");
            }
            const char e = text_[pos_];
            ++pos_;
            switch (e) {
                case 't':
                    out.push_back('\t');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case '\\':
                    out.push_back('\\');
                    break;
                case '"':
                    out.push_back('"');
                    break;
                case 'x': {
                    unsigned code = 0;
                    int count = 0;
                    // Takes two hex digits at most, so \x414 is the character 0x41 followed by a
                    // plain 4.
                    while (count < 2 && pos_ < text_.size() && HexDigit(text_[pos_]) >= 0) {
                        code = code * 16 + static_cast<unsigned>(HexDigit(text_[pos_]));
                        ++pos_;
                        ++count;
                    }
                    if (count == 0) {
                        Fail(line_, "expected hex digits after \\x");
                    }
                    AppendCode(out, code);
                    break;
                }
                default:
                    if (e >= '0' && e <= '7') {
                        unsigned code = static_cast<unsigned>(e - '0');
                        int count = 1;
                        // Takes up to three octal digits, the first being the escape character
                        // itself: \101 gives (1 * 8 + 0) * 8 + 1 = 65, the letter A.
                        while (count < 3 && pos_ < text_.size() && text_[pos_] >= '0' &&
                               text_[pos_] <= '7') {
                            code = code * 8 + static_cast<unsigned>(text_[pos_] - '0');
                            ++pos_;
                            ++count;
                        }
                        // Three octal digits reach 511, while AppendLatin1Char handles codes up to
                        // 0xFF: \377 still fits and \400 does not.
                        if (code > 0xFF) {
                            Fail(line_, "octal escape out of range");
                        }
                        AppendCode(out, code);
                    } else {
                        Fail(line_,
                             "expected an escape (\\t, \\n, \\r, \\\\, \\\", \\x or octal) "
                             "after '\\'");
                    }
            }
        }
    }

    // Both numeric escapes end here. The code means a character and not a raw byte, so codes from
    // 0x80 up become two bytes and the string stays valid UTF-8.
    void AppendCode(std::string& out, unsigned code) const {
        if (code == 0) {
            Fail(line_, "a string cannot hold character code 0");
        }
        AppendLatin1Char(out, code);
    }

    std::string_view text_;
    std::string file_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

// Looks one token ahead and never goes back. The Peek methods only look; the Expect methods
// consume what they ask for or throw. Since Fail reports the line of the current token, a check
// has to fail before it calls Next.
class Parser {
  public:
    Parser(std::vector<Token> tokens, std::string file)
        : tokens_(std::move(tokens)), file_(std::move(file)) {}

    ResourceScript Run() {
        ResourceScript script;
        while (Peek().type != TokenType::kEnd) {
            ParseResource(script);
        }
        return script;
    }

  private:
    const Token& Peek() const { return tokens_[pos_]; }
    // The end marker is never passed, so Peek has a token to return however often Next is called.
    // The returned reference stays good after the step, because the token list does not change
    // during parsing.
    const Token& Next() {
        const Token& token = tokens_[pos_];
        if (token.type != TokenType::kEnd) {
            ++pos_;
        }
        return token;
    }

    [[noreturn]] void Fail(const std::string& what) const {
        throw ResourceScriptError(file_, Peek().line, what);
    }

    // The type test keeps a quoted "END" or "MENU" from being taken for the keyword.
    bool PeekKeyword(std::string_view keyword) const {
        return Peek().type == TokenType::kName && EqualNoCase(Peek().text, keyword);
    }
    bool PeekPunct(char c) const { return Peek().type == TokenType::kPunct && Peek().text[0] == c; }

    void ExpectPunct(char c) {
        if (!PeekPunct(c)) {
            Fail(std::string("expected '") + c + "'");
        }
        Next();
    }

    std::string ExpectString(std::string_view what) {
        if (Peek().type != TokenType::kString) {
            Fail("expected " + std::string(what));
        }
        return Next().text;
    }

    // A signed number in [low, high].
    int ExpectInt(std::string_view what, std::int64_t low, std::int64_t high) {
        bool negative = false;
        if (PeekPunct('-')) {
            // Sign and number are separate tokens, so blanks between them are accepted.
            Next();
            negative = true;
        }
        if (Peek().type != TokenType::kNumber) {
            Fail("expected " + std::string(what));
        }
        const Token& token = Peek();
        // The lexer's 32-bit limit lets the value fit a signed 64-bit integer with either sign.
        // The range test then makes the cast to int lossless, as long as callers pass limits that
        // fit an int.
        const std::int64_t value = negative ? -static_cast<std::int64_t>(token.value)
                                            : static_cast<std::int64_t>(token.value);
        if (value < low || value > high) {
            Fail("number out of range: " + std::string(negative ? "-" : "") + token.text);
        }
        Next();
        return static_cast<int>(value);
    }

    // The range covers both the signed and the unsigned reading of a 16-bit id. The value is kept
    // as written: -1 stays -1 and does not become 65535.
    int ExpectId() { return ExpectInt("a control id", -32768, 65535); }
    int ExpectCoordinate(std::string_view what) { return ExpectInt(what, -32768, 32767); }

    void ExpectBegin() {
        if (PeekPunct('{') || PeekKeyword("BEGIN")) {
            Next();
            return;
        }
        Fail("expected BEGIN");
    }
    // False at the end of the script as well. A block without END therefore goes on to its item
    // parser, which fails on the end marker instead of looping forever.
    bool AtBlockEnd() const { return PeekPunct('}') || PeekKeyword("END"); }

    // Applies the words from left to right to the style passed in, so a NOT clears bits set before
    // it and a later word can set them again. From 0x50010000, "NOT WS_TABSTOP | WS_GROUP" gives
    // 0x50000000 and then 0x50020000.
    std::uint32_t ParseStyle(std::uint32_t style) {
        for (;;) {
            bool clear = false;
            if (PeekKeyword("NOT")) {
                Next();
                clear = true;
            }
            std::uint32_t bits = 0;
            if (Peek().type == TokenType::kNumber) {
                bits = static_cast<std::uint32_t>(Next().value);
            } else if (Peek().type == TokenType::kName) {
                // The comparison is exact, so "ws_child" is an unknown word, although NOT itself
                // may be written in any case.
                const auto word =
                    std::find_if(kStyleWords.begin(), kStyleWords.end(),
                                 [&](const StyleWord& w) { return w.name == Peek().text; });
                if (word == kStyleWords.end()) {
                    Fail("unknown style word '" + Peek().text + "'");
                }
                bits = word->value;
                Next();
            } else {
                Fail("expected a style word or number");
            }
            style = clear ? (style & ~bits) : (style | bits);
            if (!PeekPunct('|')) {
                return style;
            }
            Next();
        }
    }

    // Reads one resource: a name, its type keyword and its body. Names are unique within a type
    // only, so a dialog and a menu may share one.
    void ParseResource(ResourceScript& script) {
        if (Peek().type != TokenType::kName && Peek().type != TokenType::kString) {
            Fail("expected a resource name");
        }
        // Kept because the name is already consumed when the duplicate check runs, and Peek would
        // then give the line of a later token.
        const int nameLine = Peek().line;
        std::string name = Next().text;
        if (PeekKeyword("DIALOG") || PeekKeyword("DIALOGEX")) {
            // Has to be read before Next, while the keyword is still the current token.
            const bool extended = PeekKeyword("DIALOGEX");
            Next();
            CheckUnique(script.FindDialog(name) != nullptr, "dialog", name, nameLine);
            script.dialogs.push_back(ParseDialog(std::move(name), extended));
        } else if (PeekKeyword("MENU")) {
            Next();
            CheckUnique(script.FindMenu(name) != nullptr, "menu", name, nameLine);
            MenuTemplate menu;
            menu.name = std::move(name);
            menu.items = ParseMenuBlock();
            script.menus.push_back(std::move(menu));
        } else if (PeekKeyword("ICON")) {
            Next();
            CheckUnique(script.FindIcon(name) != nullptr, "icon", name, nameLine);
            IconResource icon;
            icon.name = std::move(name);
            icon.fileName = ExpectString("an icon file name");
            script.icons.push_back(std::move(icon));
        } else {
            Fail("expected DIALOG, DIALOGEX, MENU or ICON");
        }
    }

    // Takes the line as an argument instead of using Fail, so the error points at the repeated
    // name.
    void CheckUnique(bool exists, std::string_view kind, const std::string& name, int line) {
        if (exists) {
            throw ResourceScriptError(file_, line,
                                      "duplicate " + std::string(kind) + " '" + name + "'");
        }
    }

    // Reads the rectangle, then the header statements in any order, then the controls between
    // BEGIN and END, which keep the order of the script. An empty block gives a dialog without
    // controls.
    DialogTemplate ParseDialog(std::string name, bool extended) {
        DialogTemplate dialog;
        dialog.name = std::move(name);
        dialog.x = ExpectCoordinate("a number");
        ExpectPunct(',');
        dialog.y = ExpectCoordinate("a number");
        ExpectPunct(',');
        dialog.w = ExpectCoordinate("a number");
        ExpectPunct(',');
        dialog.h = ExpectCoordinate("a number");
        if (extended && PeekPunct(',')) {
            Next();
            // The help id is checked for range and then dropped.
            ExpectInt("a help id", 0, 0x7FFFFFFF);
        }
        bool hasStyle = false;
        bool hasClass = false;
        bool hasCaption = false;
        bool hasFont = false;
        // Fails while the repeated keyword is still current, so its line is reported; otherwise it
        // marks the statement as seen and steps over the keyword to its value.
        auto once = [&](bool& seen, std::string_view keyword) {
            if (seen) {
                Fail(std::string(keyword) + " given twice");
            }
            seen = true;
            Next();
        };
        for (;;) {
            if (PeekKeyword("STYLE")) {
                once(hasStyle, "STYLE");
                dialog.style = ParseStyle(0);
            } else if (PeekKeyword("CLASS")) {
                once(hasClass, "CLASS");
                dialog.className = ExpectString("a class name string");
            } else if (PeekKeyword("CAPTION")) {
                once(hasCaption, "CAPTION");
                dialog.caption = ExpectString("a caption string");
            } else if (PeekKeyword("FONT")) {
                once(hasFont, "FONT");
                dialog.fontSize = ExpectInt("a font size", 1, 32767);
                ExpectPunct(',');
                dialog.fontName = ExpectString("a font name string");
                if (extended) {
                    // Weight, italic flag and character set: accepted, not used.
                    for (int i = 0; i < 3 && PeekPunct(','); ++i) {
                        Next();
                        ExpectInt("a number", 0, 65535);
                    }
                }
            } else {
                break;
            }
        }
        // The flag is tested and not the value, so an explicit STYLE 0 keeps 0 instead of getting
        // these defaults.
        if (!hasStyle) {
            dialog.style = WS_POPUP | WS_BORDER | WS_SYSMENU;
        }
        // Not left to ExpectBegin, because at this point a misspelt header statement is as likely
        // as a missing BEGIN, and the message names both.
        if (!PeekPunct('{') && !PeekKeyword("BEGIN")) {
            Fail("expected STYLE, CLASS, CAPTION, FONT or BEGIN");
        }
        Next();
        while (!AtBlockEnd()) {
            dialog.controls.push_back(ParseControl());
        }
        Next();
        return dialog;
    }

    // x, y, w, h after a comma.
    void ParseRect(ControlTemplate& control) {
        ExpectPunct(',');
        control.x = ExpectCoordinate("a number");
        ExpectPunct(',');
        control.y = ExpectCoordinate("a number");
        ExpectPunct(',');
        control.w = ExpectCoordinate("a number");
        ExpectPunct(',');
        control.h = ExpectCoordinate("a number");
    }

    // A style in the script adds to the defaults and does not replace them. For a LISTBOX starting
    // at 0x50800001, "LBS_SORT | NOT WS_BORDER" gives 0x50800003 and then 0x50000003.
    void ParseOptionalStyle(ControlTemplate& control, std::uint32_t defaults) {
        control.style = defaults;
        if (PeekPunct(',')) {
            Next();
            control.style = ParseStyle(defaults);
        }
    }

    // Handles three statement shapes: CONTROL spells out class and style before the rectangle, the
    // input fields have no text, and labels and buttons begin with their text. The shorter
    // statements supply the class and default style themselves.
    ControlTemplate ParseControl() {
        constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;
        ControlTemplate control;
        // Remembered for ClassifyControl, which runs when the parser already stands behind the
        // statement.
        const int line = Peek().line;
        if (Peek().type != TokenType::kName) {
            Fail("expected a control statement or END");
        }
        // The keyword is copied, since is() goes on testing it after the parser has moved past it.
        const std::string keyword = Peek().text;
        auto is = [&](std::string_view k) { return EqualNoCase(keyword, k); };
        if (is("CONTROL")) {
            Next();
            control.text = ExpectString("a control text string");
            ExpectPunct(',');
            control.id = ExpectId();
            ExpectPunct(',');
            if (Peek().type != TokenType::kString && Peek().type != TokenType::kName) {
                Fail("expected a control class");
            }
            control.className = Next().text;
            ExpectPunct(',');
            // Starts from 0, so a CONTROL statement gets no WS_CHILD or WS_VISIBLE unless it names
            // them.
            control.style = ParseStyle(0);
            ParseRect(control);
        } else if (is("EDITTEXT") || is("LISTBOX") || is("COMBOBOX")) {
            Next();
            control.id = ExpectId();
            ParseRect(control);
            if (is("EDITTEXT")) {
                control.className = "EDIT";
                ParseOptionalStyle(control, kChild | WS_BORDER | WS_TABSTOP | ES_LEFT);
            } else if (is("LISTBOX")) {
                control.className = "LISTBOX";
                ParseOptionalStyle(control, kChild | WS_BORDER | LBS_NOTIFY);
            } else {
                control.className = "COMBOBOX";
                ParseOptionalStyle(control, kChild | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST);
            }
        } else if (is("LTEXT") || is("CTEXT") || is("PUSHBUTTON") || is("DEFPUSHBUTTON") ||
                   is("RADIOBUTTON")) {
            Next();
            control.text = ExpectString("a control text string");
            ExpectPunct(',');
            control.id = ExpectId();
            ParseRect(control);
            if (is("LTEXT") || is("CTEXT")) {
                control.className = "STATIC";
                ParseOptionalStyle(control,
                                   kChild | WS_GROUP | (is("CTEXT") ? SS_CENTER : SS_LEFT));
            } else {
                control.className = "BUTTON";
                const std::uint32_t type = is("PUSHBUTTON")      ? BS_PUSHBUTTON
                                           : is("DEFPUSHBUTTON") ? BS_DEFPUSHBUTTON
                                                                 : BS_RADIOBUTTON;
                ParseOptionalStyle(control, kChild | WS_TABSTOP | type);
            }
        } else {
            Fail("expected a control statement or END");
        }
        // The kind follows from the final class and style, not from the keyword. A PUSHBUTTON
        // whose style adds BS_RADIOBUTTON ends with type 4 and becomes a radio button, while a
        // DEFPUSHBUTTON with it gets 1 | 4 = 5 and is rejected.
        control.kind = ClassifyControl(control, line);
        return control;
    }

    // Maps the class name, in any case, to the kind. It throws with the line passed in, because
    // Fail would name the token after the statement.
    ControlTemplate::Kind ClassifyControl(const ControlTemplate& control, int line) const {
        using Kind = ControlTemplate::Kind;
        const std::string& c = control.className;
        if (EqualNoCase(c, "EDIT")) {
            return Kind::kEdit;
        }
        if (EqualNoCase(c, "STATIC")) {
            return Kind::kStatic;
        }
        if (EqualNoCase(c, "LISTBOX")) {
            return Kind::kListBox;
        }
        if (EqualNoCase(c, "COMBOBOX")) {
            return Kind::kComboBox;
        }
        if (EqualNoCase(c, "BorShade")) {
            return Kind::kShade;
        }
        if (EqualNoCase(c, "BUTTON")) {
            // Only the low four bits tell button types apart: 0x50010001 & 0xF is 1, a default
            // push button, which shares its kind with the plain one.
            const std::uint32_t type = control.style & BS_TYPEMASK;
            if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
                return Kind::kPushButton;
            }
            if (type == BS_RADIOBUTTON) {
                return Kind::kRadioButton;
            }
            throw ResourceScriptError(
                file_, line,
                "expected a button style BS_PUSHBUTTON, BS_DEFPUSHBUTTON or BS_RADIOBUTTON");
        }
        throw ResourceScriptError(
            file_, line,
            "expected a control class EDIT, STATIC, BUTTON, LISTBOX, COMBOBOX or BorShade");
    }

    // Reads one BEGIN ... END block and calls itself for each POPUP, so submenus nest as in the
    // script. A popup takes no command id, while a MENUITEM must have one. An empty block gives an
    // empty list.
    std::vector<MenuItemTemplate> ParseMenuBlock() {
        ExpectBegin();
        std::vector<MenuItemTemplate> items;
        while (!AtBlockEnd()) {
            MenuItemTemplate item;
            if (PeekKeyword("POPUP")) {
                Next();
                item.popup = true;
                item.text = ExpectString("a menu text string");
                item.items = ParseMenuBlock();
            } else if (PeekKeyword("MENUITEM")) {
                Next();
                item.text = ExpectString("a menu text string");
                ExpectPunct(',');
                item.id = ExpectInt("a command id", 0, 65535);
            } else {
                Fail("expected POPUP, MENUITEM or END");
            }
            items.push_back(std::move(item));
        }
        // Steps over the END of this block only; the enclosing call then goes on with its own next
        // item.
        Next();
        return items;
    }

    std::vector<Token> tokens_;
    std::string file_;
    std::size_t pos_ = 0;
};

// Returns a pointer into the list, or nullptr when no name matches. The pointer is good only until
// the list changes, for example when another resource is appended.
template <typename T>
const T* FindByName(const std::vector<T>& list, std::string_view name) {
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const T& item) { return EqualNoCase(item.name, name); });
    return it == list.end() ? nullptr : &*it;
}

int LineOfOffset(std::string_view text, std::size_t offset) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + offset, '\n'));
}

}  // namespace

// The base class is initialized before the members, so the message is built from `fileName` before
// the move empties it. The text reads like "a.rc:12: expected BEGIN", and the file and line are
// also kept apart for callers.
ResourceScriptError::ResourceScriptError(std::string fileName, int lineNumber,
                                         const std::string& expected)
    : std::runtime_error(fileName + ":" + std::to_string(lineNumber) + ": " + expected),
      file(std::move(fileName)),
      line(lineNumber) {}

// Ignores ASCII case. The parser uses the same lookup to reject duplicates, so in a script it
// built at most one entry matches.
const DialogTemplate* ResourceScript::FindDialog(std::string_view name) const {
    return FindByName(dialogs, name);
}

const MenuTemplate* ResourceScript::FindMenu(std::string_view name) const {
    return FindByName(menus, name);
}

const IconResource* ResourceScript::FindIcon(std::string_view name) const {
    return FindByName(icons, name);
}

ResourceScript ParseResourceScript(std::string_view text, std::string_view fileName) {
    const std::string file(fileName);
    const std::size_t valid = ValidUtf8Length(text);
    // A shorter valid length is taken as the position of the first bad byte. This check runs
    // before lexing because the lexer copies string bytes without looking at them.
    if (valid != text.size()) {
        throw ResourceScriptError(file, LineOfOffset(text, valid), "invalid UTF-8 text");
    }
    // Lexing finishes before parsing starts, so a bad character late in the script is reported
    // ahead of a grammar mistake near its top.
    return Parser(Lexer(text, file).Run(), file).Run();
}

}  // namespace lemvo
