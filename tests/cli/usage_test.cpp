// Every command's --help lists every option its parser takes, the usage
// lines name only options that exist, and the README's usage block is the
// program's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/lemvo_cli.h"
#include "tests/cli/cli_fixture.h"

namespace lemvo::test {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The option names that begin the help's option lines ("  --d1 X  ...").
std::set<std::string> HelpOptionNames(const std::string& help) {
    std::set<std::string> names;
    for (const std::string& line : Lines(help)) {
        if (line.rfind("  -", 0) != 0)
            continue;
        const std::string name = line.substr(2, line.find_first_of(" ,", 2) - 2);
        names.insert(name);
    }
    return names;
}

// The option names a usage line mentions: every word that starts with "-"
// and a letter, without the brackets and bars around it.
std::set<std::string> SynopsisOptionNames(std::string_view synopsis) {
    std::set<std::string> names;
    std::size_t i = 0;
    while ((i = synopsis.find('-', i)) != std::string_view::npos) {
        const bool starts = i == 0 || synopsis[i - 1] == ' ' || synopsis[i - 1] == '[';
        std::size_t end = synopsis.find_first_of(" ]|=", i);
        if (end == std::string_view::npos)
            end = synopsis.size();
        if (starts && end > i + 1)
            names.emplace(synopsis.substr(i, end - i));
        i = end;
    }
    return names;
}

TEST(CommandHelp, ListsEveryOptionTheParserTakesAndNoOther) {
    for (const CommandDefinition* command : Commands()) {
        SCOPED_TRACE(command->name);
        for (const char* ask : {"--help", "-h"}) {
            const CliRun run = RunCli({std::string(command->name), "x", ask});
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.out.rfind("Usage: lemvo-cli " + std::string(command->synopsis) + "\n", 0),
                      0u)
                << run.out;
            std::set<std::string> parsed{"-h", "--help"};
            for (const OptionDefinition& option : command->options) {
                parsed.emplace(option.name);
                EXPECT_FALSE(option.help.empty()) << option.name;
                EXPECT_EQ(option.takesValue, !option.value.empty()) << option.name;
            }
            std::set<std::string> listed = HelpOptionNames(run.out);
            listed.insert("--help");  // "-h, --help" is one line
            EXPECT_EQ(listed, parsed) << run.out;
            for (const std::string& name : SynopsisOptionNames(command->synopsis)) {
                EXPECT_TRUE(parsed.count(name)) << name << " in the usage line is not an option";
            }
        }
    }
}

TEST(CommandHelp, FitHelpStartsWithItsUsageAndNamesTheAnalysisOptions) {
    const CliRun run = RunCli({"fit", "--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1),
              "Usage: lemvo-cli fit FILE.pks [--orders 1,2,5|all] [--d1 X] [--d2 Y] [-o OUT.pks] "
              "[--json]\n");
    for (const char* line : {"\n  --wavelength L|Cu|Co|Fe|Cr|Mo\n", "\n  --weighted ",
                             "\n  --table csv|text ", "\n  --instrument FILE.instrument ",
                             "\n  --instrument-breadth B ", "\n  --report OUT.html|pdf "}) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line;
    }
    EXPECT_NE(RunCli({"refine", "-h"}).out.find("\n  --surface OUT.csv "), std::string::npos);
}

TEST(CommandHelp, TheProgramsHelpHoldsEachCommandsOptions) {
    const std::string usage = UsageText();
    for (const CommandDefinition* command : Commands()) {
        const std::string section =
            "\nOptions of " + std::string(command->name) + ":\n" + CommandOptionsText(*command);
        EXPECT_NE(usage.find(section), std::string::npos) << command->name;
    }
}

// The README's block of usage lines after "## lemvo-cli", a line indented
// by blanks continuing the one before it.
std::vector<std::string> ReadmeUsageLines() {
    std::ifstream in(std::string(LEMVO_DATA_DIR) + "/../README.md", std::ios::binary);
    std::vector<std::string> lines;
    bool section = false;
    bool block = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "## lemvo-cli") {
            section = true;
        } else if (section && line == "```") {
            if (block)
                break;
            block = true;
        } else if (block && !line.empty() && line[0] == ' ' && !lines.empty()) {
            lines.back() += ' ' + line.substr(line.find_first_not_of(' '));
        } else if (block) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST(CommandHelp, ReadmeUsageBlockIsTheProgramsUsage) {
    std::vector<std::string> program;
    for (const std::string& line : Lines(UsageText())) {
        if (line.rfind("  lemvo-cli ", 0) == 0)
            program.push_back(line.substr(2));
    }
    std::vector<std::string> readme = ReadmeUsageLines();
#ifndef LEMVO_CLI_PLOT
    // A build without the window program offers no plot.
    std::erase_if(readme, [](const std::string& l) { return l.rfind("lemvo-cli plot ", 0) == 0; });
#endif
    EXPECT_EQ(readme, program);
}

#ifdef LEMVO_CLI_MANUAL_PAGE
// The text of a manual page's line with the roff escapes for a minus and the
// font changes taken out.
std::string Unroffed(std::string line) {
    for (const char* escape : {"\\fB", "\\fR", "\\fI"}) {
        for (std::size_t at = line.find(escape); at != std::string::npos; at = line.find(escape))
            line.erase(at, 3);
    }
    for (std::size_t at = line.find("\\-"); at != std::string::npos; at = line.find("\\-"))
        line.erase(at, 1);
    return line;
}

// The manual page is made from the help: every usage line of the program on a
// line of its own, and under "Options of COMMAND:" every option the command's
// parser takes and no other.
TEST(CommandHelp, ManualPageHoldsEveryUsageAndOption) {
    std::ifstream in(LEMVO_CLI_MANUAL_PAGE, std::ios::binary);
    ASSERT_TRUE(in) << LEMVO_CLI_MANUAL_PAGE;
    std::vector<std::string> page;
    for (std::string line; std::getline(in, line);)
        page.push_back(line);
    for (const CommandDefinition* command : Commands()) {
        SCOPED_TRACE(command->name);
        const std::string usage = "lemvo-cli " + std::string(command->synopsis);
        EXPECT_TRUE(std::any_of(page.begin(), page.end(),
                                [&](const std::string& line) { return Unroffed(line) == usage; }));
        const std::string heading = ".SS \"Options of " + std::string(command->name) + ":\"";
        auto line = std::find(page.begin(), page.end(), heading);
        ASSERT_NE(line, page.end());
        std::set<std::string> listed;
        for (++line; line != page.end() && line->rfind(".SS ", 0) != 0; ++line) {
            if (*line == ".TP" && line + 1 != page.end()) {
                const std::string option = Unroffed(*(line + 1));
                listed.insert(option.substr(0, option.find_first_of(" ,")));
            }
        }
        listed.insert("--help");  // "-h, --help" is one entry
        std::set<std::string> parsed{"-h", "--help"};
        for (const OptionDefinition& option : command->options)
            parsed.emplace(option.name);
        EXPECT_EQ(listed, parsed);
    }
}
#endif

}  // namespace
}  // namespace lemvo::test
