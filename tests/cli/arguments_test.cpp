// Command-line parsing: option forms, order lists, number arguments.

#include "cli/arguments.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace lemvo {
namespace {

// `flags` has order 1 at index 0 and counts only when `valid` is true.
struct OrderListRow {
    const char* text;
    bool valid;
    OrderFlags flags;
};

// The sequence of the orders does not matter and a repeated one counts once: "2,2" selects just
// order 2. Each item is a single digit from 1 to 8 without blanks, sign or leading zero, and "all"
// must be in lower case.
TEST(ParseOrderList, AcceptsAllOrCommaListsOfOrdersOneToEight) {
    const OrderListRow rows[] = {
        {"all", true, {1, 1, 1, 1, 1, 1, 1, 1}},
        {"1", true, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"8", true, {0, 0, 0, 0, 0, 0, 0, 1}},
        {"1,2,5", true, {1, 1, 0, 0, 1, 0, 0, 0}},
        {"5,2", true, {0, 1, 0, 0, 1, 0, 0, 0}},
        {"2,2", true, {0, 1, 0, 0, 0, 0, 0, 0}},
        {"", false, {}},
        {"0", false, {}},
        {"9", false, {}},
        {"10", false, {}},
        {"01", false, {}},
        {"1,", false, {}},
        {",1", false, {}},
        {"1,,2", false, {}},
        {"1;2", false, {}},
        {"1 ,2", false, {}},
        {" 1", false, {}},
        {"+1", false, {}},
        {"1-3", false, {}},
        {"All", false, {}},
        {"none", false, {}},
    };
    for (const OrderListRow& row : rows) {
        const std::optional<OrderFlags> flags = ParseOrderList(row.text);
        EXPECT_EQ(flags.has_value(), row.valid) << '"' << row.text << '"';
        // The second condition keeps a list that was wrongly refused from being read as a value;
        // the line above has already reported it.
        if (row.valid && flags) {
            EXPECT_EQ(*flags, row.flags) << '"' << row.text << '"';
        }
    }
}

// Reading stops at the first character that cannot continue the number, so "14,2" gives 14. "1e39"
// is too large for a float and gives the largest finite one, not infinity, and the words "inf" and
// "nan" are no numbers.
TEST(ParseNumberArgument, TakesTheLeadingNumberAndRefusesTextsWithoutOne) {
    const struct {
        const char* text;
        std::optional<float> value;
    } rows[] = {
        {"14.2", 14.2f},       {" 14.2", 14.2f},      {"\t-3", -3.0f},
        {"+10", 10.0f},        {".5", 0.5f},          {"-.5", -0.5f},
        {"5.", 5.0f},          {"1e2", 100.0f},       {"14,2", 14.0f},
        {"10 Å", 10.0f},       {"0", 0.0f},           {"1e39", 3.40282347e38f},
        {"", std::nullopt},    {" ", std::nullopt},   {".", std::nullopt},
        {"-", std::nullopt},   {"+.", std::nullopt},  {"e5", std::nullopt},
        {"abc", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ParseNumberArgument(row.text), row.value) << '"' << row.text << '"';
    }
}

// The second member tells whether the option takes a value. "--orders" is not in this table, so
// the tests below can use it as an unknown name.
constexpr std::array<OptionDefinition, 3> kOptions{
    {{"--d1", true}, {"-o", true}, {"--json", false}}};

// The word after "--d1" is its value even though "-3" begins with a minus, and "-o=out.pks" shows
// the form with an equals sign for a short option.
TEST(ParseArguments, SeparatesOperandsAndOptionsInAnyOrder) {
    const std::vector<std::string> words = {"--d1", "-3", "a.pks", "-o=out.pks", "--json"};
    Arguments args;
    std::string error;
    ASSERT_TRUE(ParseArguments(words, kOptions, 1, 1, args, error)) << error;
    EXPECT_EQ(args.operands, (std::vector<std::string>{"a.pks"}));
    EXPECT_EQ(args.Value("--d1"), "-3");
    EXPECT_EQ(args.Value("-o"), "out.pks");
    EXPECT_TRUE(args.Has("--json"));
    EXPECT_FALSE(args.Value("--orders").has_value());
}

TEST(ParseArguments, NegativeNumbersAndWordsAfterDoubleDashAreOperands) {
    const std::vector<std::string> words = {"-3", "-.5", "--", "--json", "-o"};
    Arguments args;
    std::string error;
    // Five words give four operands, the most allowed here, because "--" itself is dropped.
    ASSERT_TRUE(ParseArguments(words, kOptions, 0, 4, args, error)) << error;
    EXPECT_EQ(args.operands, (std::vector<std::string>{"-3", "-.5", "--json", "-o"}));
    EXPECT_TRUE(args.options.empty());
}

// Most rows carry the one operand that the limits 1 and 1 require, so that the option's fault is
// what gets reported. A repeated option is noticed across its two forms, "--d1 1" and "--d1=2".
TEST(ParseArguments, ReportsEachUsageFaultInOneLine) {
    const struct {
        std::vector<std::string> words;
        const char* error;
    } rows[] = {
        {{"a", "--orders", "1"}, "unknown option '--orders'"},
        {{"a", "-O", "x"}, "unknown option '-O'"},
        {{"a", "--d1"}, "option '--d1' needs a value"},
        {{"a", "--json=1"}, "option '--json' takes no value"},
        {{"a", "--d1", "1", "--d1=2"}, "option '--d1' given more than once"},
        {{}, "missing argument"},
        {{"a", "b"}, "unexpected argument 'b'"},
    };
    for (const auto& row : rows) {
        Arguments args;
        std::string error;
        EXPECT_FALSE(ParseArguments(row.words, kOptions, 1, 1, args, error));
        EXPECT_EQ(error, row.error);
    }
}

}  // namespace
}  // namespace lemvo
