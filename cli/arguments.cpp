/*
 * Splits a command's words into options and operands by a table of accepted options, lays out the
 * help for such a table, and reads numbers and order lists from single words. ParseArguments makes
 * one pass and keeps values as text, which the caller then reads, for instance with
 * ParseNumberArgument. Nothing is printed here: a failure comes back as false with a message, or
 * as an empty optional.
 */
#include "cli/arguments.h"

#include "files/display_text.h"
#include "model/read_number.h"

namespace lemvo {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Blanks as the C library's isspace counts them in the "C" locale.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A minus counts only before a letter or another minus, so "-5", "-.5" and a lone "-" stay
// operands. A bare "--" passes too, and ParseArguments picks it out.
bool LooksLikeOption(std::string_view word) {
    if (word.size() >= 2 && word[0] == '-' && word[1] == '-') {
        return true;
    }
    return word.size() >= 2 && word[0] == '-' && IsLetter(word[1]);
}

// The result points into `accepted` and lives no longer than that table.
const OptionDefinition* FindOption(std::span<const OptionDefinition> accepted,
                                   std::string_view name) {
    for (const OptionDefinition& option : accepted) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

}  // namespace

// An option that takes no value is stored with an empty text, so it gives "" here when present, as
// "--name=" does.
std::optional<std::string> Arguments::Value(std::string_view name) const {
    auto it = options.find(name);
    if (it == options.end()) {
        return std::nullopt;
    }
    return it->second;
}

// After false, `args` may be partly filled and only `error` is of use.
bool ParseArguments(std::span<const std::string> words, std::span<const OptionDefinition> accepted,
                    int minOperands, int maxOperands, Arguments& args, std::string& error) {
    args = Arguments{};
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (optionsEnded || !LooksLikeOption(word)) {
            args.operands.push_back(word);
            continue;
        }
        // Only the first "--" ends the options; a later one is an operand, as `optionsEnded` is
        // tested before.
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        std::string_view name = word;
        std::optional<std::string> attached;
        // Splits at the first equals sign: "--name=a=b" has the value "a=b".
        if (std::size_t equals = name.find('='); equals != std::string_view::npos) {
            attached = std::string(name.substr(equals + 1));
            name = name.substr(0, equals);
        }
        const OptionDefinition* option = FindOption(accepted, name);
        if (option == nullptr) {
            error = "unknown option " + Quoted(name);
            return false;
        }
        // Without this test emplace would keep the first value and drop the second unnoticed.
        if (args.Has(name)) {
            error = "option " + Quoted(name) + " given more than once";
            return false;
        }
        std::string value;
        if (option->takesValue) {
            if (attached) {
                value = *attached;
            } else if (i + 1 < words.size()) {
                // The next word is taken whatever it looks like, so a value may begin with a
                // minus; the increment keeps the loop from reading it again.
                value = words[++i];
            } else {
                error = "option " + Quoted(name) + " needs a value";
                return false;
            }
        } else if (attached) {
            error = "option " + Quoted(name) + " takes no value";
            return false;
        }
        args.options.emplace(std::string(name), std::move(value));
    }
    // Counted after all words, so a wrong option is reported before a wrong number of operands.
    const int count = static_cast<int>(args.operands.size());
    if (count < minOperands) {
        error = "missing argument";
        return false;
    }
    if (count > maxOperands) {
        error =
            "unexpected argument " + Quoted(args.operands[static_cast<std::size_t>(maxOperands)]);
        return false;
    }
    return true;
}

std::string OptionHelpText(std::span<const OptionDefinition> options) {
    // The help texts start in this column; a longer name has its help on the
    // next line. Lines break between words before kWidth.
    constexpr std::size_t kColumn = 32;
    constexpr std::size_t kWidth = 79;
    std::string text;
    for (const OptionDefinition& option : options) {
        std::string line = "  " + std::string(option.name);
        if (option.takesValue) {
            line += ' ';
            line += option.value.empty() ? std::string_view("VALUE") : option.value;
        }
        // Two blanks must fit between name and help: 30 characters share the line (30 + 2 = 32),
        // 31 do not.
        if (line.size() + 2 > kColumn) {
            text += line + '\n';
            line.clear();
        }
        // Pads the name to the help column, or makes the whole indent if the name has its own
        // line.
        line.resize(kColumn, ' ');
        std::string_view rest = option.help;
        std::size_t used = kColumn;
        while (!rest.empty()) {
            const std::size_t space = rest.find(' ');
            const std::string_view word = rest.substr(0, space);
            // The 1 is the blank before the word: at 70 used, a word of 8 ends at 79 and fits, one
            // of 9 moves down. The first word on a line is placed however long it is.
            if (used > kColumn && used + 1 + word.size() > kWidth) {
                text += line + '\n';
                line.assign(kColumn, ' ');
                used = kColumn;
            } else if (used > kColumn) {
                line += ' ';
                ++used;
            }
            line += word;
            used += word.size();
            rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        }
        text += line + '\n';
    }
    return text;
}

// Looks only at the start: " -.5" and "5 mm" pass; "-", "." and "nan" do not.
bool StartsWithNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    if (i < text.size() && IsDigit(text[i])) {
        return true;
    }
    return i + 1 < text.size() && text[i] == '.' && IsDigit(text[i + 1]);
}

std::optional<float> ParseNumberArgument(std::string_view text) {
    if (!StartsWithNumber(text)) {
        return std::nullopt;
    }
    return ReadNumber(text);
}

// True for "17,5" but not for "17,". An order list such as "1,2" gives true as well, so ask only
// where a single number is expected.
bool HasDecimalComma(std::string_view text) {
    if (!StartsWithNumber(text)) {
        return false;
    }
    std::size_t i = 0;
    while (i < text.size() && (IsSpace(text[i]) || text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    while (i < text.size() && (IsDigit(text[i]) || text[i] == '.')) {
        ++i;
    }
    return i + 1 < text.size() && text[i] == ',' && IsDigit(text[i + 1]);
}

// "1,3" sets two flags, and a repeated order sets its flag again without harm. Empty text, "12"
// and "1," are refused, the last because a digit must follow each comma.
std::optional<OrderFlags> ParseOrderList(std::string_view text) {
    OrderFlags flags{};
    if (text == "all") {
        flags.fill(1);
        return flags;
    }
    // Items are single digits 1 ... 8, separated by single commas.
    std::size_t i = 0;
    while (true) {
        // The upper limit is a character, which works while kOrderCount is a single digit.
        if (i >= text.size() || text[i] < '1' || text[i] > '0' + kOrderCount) {
            return std::nullopt;
        }
        flags[Order(text[i] - '0')] = 1;
        ++i;
        if (i == text.size()) {
            return flags;
        }
        if (text[i] != ',') {
            return std::nullopt;
        }
        ++i;
    }
}

}  // namespace lemvo
