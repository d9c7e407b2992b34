#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/order_tables.h"

namespace lemvo {

// One option a subcommand accepts: "--json" (a switch) or "--d1 X" (with a value,
// also written "--d1=X"). The same entry gives the parser the name and the
// command's --help its line: `value` names the value ("X", "FILE") and `help`
// says what the option does, so the help cannot miss an option the parser takes.
struct OptionDefinition {
    std::string_view name;
    bool takesValue = false;
    std::string_view value = {};
    std::string_view help = {};
};

// The options' part of a command's --help: one line "  NAME VALUE  help" per
// option, in the table's order, the help texts aligned.
std::string OptionHelpText(std::span<const OptionDefinition> options);

// The command line of one subcommand after parsing: its operands in order and
// the options given, each at most once.
struct Arguments {
    std::vector<std::string> operands;
    std::map<std::string, std::string, std::less<>> options;  // switch -> ""

    bool Has(std::string_view name) const { return options.find(name) != options.end(); }
    std::optional<std::string> Value(std::string_view name) const;
};

// Parses `words` (the arguments after the subcommand's name) against the options
// the subcommand accepts. A word beginning with "-" and a letter, or with "--", is
// an option; "-3" and "-.5" are operands, so negative numbers need no quoting;
// after "--" every word is an operand. On a usage fault returns false with a
// one-line `error`.
bool ParseArguments(std::span<const std::string> words, std::span<const OptionDefinition> accepted,
                    int minOperands, int maxOperands, Arguments& args, std::string& error);

// Whether the number reader finds a number at the start of `text` (after white
// space: optional sign, then a digit, or a point and a digit). A text without one
// would silently read as 0, which a command line rejects instead.
bool StartsWithNumber(std::string_view text);

// The value of a number argument as the edit fields read it (ReadNumber: the
// longest leading number counts, the rest is ignored); nullopt when the text does
// not start with a number at all.
std::optional<float> ParseNumberArgument(std::string_view text);

// Whether a number argument is written with a decimal comma ("14,5"): a
// number whose digits go on after a comma. The number reader would take the
// leading 14 and drop the rest silently, so the command line refuses it.
bool HasDecimalComma(std::string_view text);

// "all" or a comma list of order numbers 1 ... 8 ("1,2,5"): the selection flags.
// nullopt for anything else (empty items, other numbers, blanks, signs).
std::optional<OrderFlags> ParseOrderList(std::string_view text);

}  // namespace lemvo
