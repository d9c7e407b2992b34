// Command-line conventions a Unix user expects, as a table of command lines.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/cli/json_value.h"
#include "tests/files/ordinary_user.h"

namespace lemvo::test {
namespace {

struct CommandLine {
    std::vector<std::string> words;
    int status;
    std::string outStart;  // what standard output begins with
    std::string err;       // standard error, exactly
};

const std::string kCommaD1 =
    "lemvo-cli: option '--d1': d-spacing '14,5' is not wholly a number (the decimal separator "
    "is '.')\n";

const CommandLine kCommandLines[] = {
    // A decimal comma in a d-spacing is refused as in --wavelength, for every
    // command that takes one; a unit after the number stays allowed.
    {{"fit", "standard.pks", "--d1", "14,5"}, 2, "", kCommaD1},
    {{"refine", "standard.pks", "--d1=14,5"}, 2, "", kCommaD1},
    {{"batch", "standard.pks", "--d1", "14,5", "--csv"}, 2, "", kCommaD1},
    {{"peaks", "standard.pks", "--d1", "14,5", "--d2", "10"}, 2, "", kCommaD1},
    {{"fit", "standard.pks", "--d2", " -0,5"},
     2,
     "",
     "lemvo-cli: option '--d2': d-spacing ' -0,5' is not wholly a number (the decimal separator "
     "is '.')\n"},
    {{"fit", "standard.pks", "--d1", "14.5 Å", "--d2", "10,"},
     0,
     "D1 (Å)  D2 (Å)\n14.500  10.000\n",
     ""},
    // q's d-spacings are read as the options' are.
    {{"q", "14,2", "10"},
     2,
     "",
     "lemvo-cli: D1 is written with a decimal comma (the decimal separator is '.')\n"},
    {{"q", "14.2", "10,5"},
     2,
     "",
     "lemvo-cli: D2 is written with a decimal comma (the decimal separator is '.')\n"},
    {{"q", "14.2", "10,"}, 0, "D1 (Å)  D2 (Å)\n14.200  10.000\n", ""},
    // A pattern given to fit or refine is named as one at once, before the
    // d-spacings a peak table would need are asked for.
    {{"fit", "sample.xy"},
     1,
     "",
     "lemvo-cli: 'sample.xy' is a measured pattern (2θ in even steps with counts): 'peaks' fits "
     "its basal peaks and 'batch' analyses it\n"},
    {{"refine", "sample.xy", "-o", "out.pks"},
     1,
     "",
     "lemvo-cli: 'sample.xy' is a measured pattern (2θ in even steps with counts): 'peaks' fits "
     "its basal peaks and 'batch' analyses it\n"},
    // A header of Greek names with units, as the help describes it.
    {{"fit", "greek.csv", "--d1", "14.2", "--d2", "10"}, 0, "D1 (Å)  D2 (Å)\n14.200  10.000\n", ""},
};

class ConventionsTest : public CliTest, public ::testing::WithParamInterface<CommandLine> {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        WriteBytes("greek.csv", "2θ,β [°]\n6.22,0.40\n12.46,0.55\n18.75,0.25\n");
        std::filesystem::copy_file(std::string(LEMVO_DATA_DIR) + "/illite_smectite.xy",
                                   "sample.xy");
    }
};

TEST_P(ConventionsTest, CommandLine) {
    const CommandLine& expected = GetParam();
    const CliRun run = RunCli(expected.words);
    EXPECT_EQ(run.status, expected.status) << run.err;
    EXPECT_EQ(run.out.substr(0, expected.outStart.size()), expected.outStart) << run.out;
    if (expected.outStart.empty() && expected.status != 0) {
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(run.err, expected.err);
}

INSTANTIATE_TEST_SUITE_P(Table, ConventionsTest, ::testing::ValuesIn(kCommandLines));

// Runs a shell script in the test's folder, `lemvo-cli` standing for the
// program; gives its exit status.
int Shell(std::string script) {
    for (std::size_t at = script.find("lemvo-cli"); at != std::string::npos;
         at = script.find("lemvo-cli", at + 1)) {
        const std::string program = std::string("'") + LEMVO_CLI_PATH + "'";
        script.replace(at, 9, program);
        at += program.size() - 1;
    }
    const int raw = std::system(script.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST_F(ConventionsTest, DashIsStandardOutputAndStreamsAreWrittenInPlace) {
    std::filesystem::copy_file(std::string(LEMVO_DATA_DIR) + "/illite_smectite.xy", "a.xy");
    // The files as a named output writes them, and the table fit prints.
    ASSERT_EQ(Shell("lemvo-cli fit standard.pks -o ref.pks > table.txt && "
                    "lemvo-cli refine standard.pks --surface ref.csv > /dev/null && "
                    "lemvo-cli instrument standard.pks -o ref.instrument > /dev/null && "
                    "lemvo-cli peaks a.xy --d1 17 --d2 10 -o peaks.pks > /dev/null"),
              0);
    const struct {
        const char* script;
        int status;
        std::string out;  // what out.txt holds afterwards
        const char* err;
    } rows[] = {
        {"lemvo-cli fit standard.pks -o - > out.txt", 0, ReadBytes("ref.pks"), ""},
        {"lemvo-cli refine standard.pks -o - > out.txt", 0, "", ""},
        {"lemvo-cli refine standard.pks --surface - > out.txt", 0, ReadBytes("ref.csv"), ""},
        {"lemvo-cli instrument standard.pks -o - > out.txt", 0, ReadBytes("ref.instrument"), ""},
        {"lemvo-cli peaks a.xy --d1 17 --d2 10 -o - > out.txt", 0, ReadBytes("peaks.pks"), ""},
        // A name of standard output: written through it, after the table,
        // never replaced by a new file that would lose the table.
        {"lemvo-cli fit standard.pks -o /dev/stdout > out.txt", 0,
         ReadBytes("ref.pks") + ReadBytes("table.txt"), ""},
        {"lemvo-cli fit standard.pks -o /dev/stdout | cat > out.txt", 0,
         ReadBytes("ref.pks") + ReadBytes("table.txt"), ""},
        {"lemvo-cli fit standard.pks -o /dev/null > out.txt", 0, ReadBytes("table.txt"), ""},
#ifdef LEMVO_CLI_PLOT  // plot is offered only where its helper is built
        {"lemvo-cli plot standard.pks -o - > out.txt", 2, "",
         "lemvo-cli: option '-o' needs a file name: a command line that draws a picture or a PDF "
         "writes no file to standard output\n"},
#endif
        {"lemvo-cli fit standard.pks --report x.pdf -o - > out.txt", 2, "",
         "lemvo-cli: option '-o' needs a file name: a command line that draws a picture or a PDF "
         "writes no file to standard output\n"},
    };
    for (const auto& row : rows) {
        std::filesystem::remove("out.txt");
        EXPECT_EQ(Shell(std::string(row.script) + " 2> err.txt"), row.status) << row.script;
        std::string expected = row.out;
        if (std::string(row.script).find("refine standard.pks -o -") != std::string::npos) {
            // The refined pair: the file refine -o writes.
            ASSERT_EQ(Shell("lemvo-cli refine standard.pks -o refined.pks > /dev/null"), 0);
            expected = ReadBytes("refined.pks");
        }
        EXPECT_EQ(ReadBytes("out.txt"), expected) << row.script;
        EXPECT_EQ(ReadBytes("err.txt"), row.err) << row.script;
    }
    // The HTML report on standard output is the report a name gets.
    ASSERT_EQ(Shell("lemvo-cli fit standard.pks --report - > out.txt"), 0);
    EXPECT_EQ(ReadBytes("out.txt").rfind("<!DOCTYPE html>", 0), 0u) << ReadBytes("out.txt");
}

// batch's progress line goes to standard error only where a person watches
// it (a terminal), and leaves the rows as they are.
TEST_F(ConventionsTest, BatchShowsProgressOnATerminalOnly) {
    if (Shell("command -v script > /dev/null") != 0) {
        GTEST_SKIP() << "script (util-linux) is not installed";
    }
    std::filesystem::copy_file("standard.pks", "b.pks");
    ASSERT_EQ(Shell("lemvo-cli batch standard.pks b.pks --csv > plain.csv 2> plain.err"), 0);
    EXPECT_EQ(ReadBytes("plain.err"), "");
    ASSERT_EQ(Shell("script -qec \"lemvo-cli batch standard.pks b.pks --csv > tty.csv\" tty.log "
                    "> /dev/null"),
              0);
    EXPECT_EQ(ReadBytes("tty.csv"), ReadBytes("plain.csv"));
    const std::string terminal = ReadBytes("tty.log");
    EXPECT_NE(terminal.find("batch: 1/2 standard.pks"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("batch: 2/2 b.pks"), std::string::npos) << terminal;
}

// What follows the first line (which names the file).
std::string AfterFirstLine(const std::string& text) {
    return text.substr(std::min(text.size(), text.find('\n') + 1));
}

TEST_F(ConventionsTest, DashIsStandardInputFromAPipeOrAFile) {
    std::filesystem::copy_file(std::string(LEMVO_DATA_DIR) + "/illite_smectite.xy", "a.xy");
    WriteBytes("table.csv", "2theta,FWHM\n12.46,0.55\n31.50,0.62\n");
    ASSERT_EQ(Shell("lemvo-cli fit standard.pks > fit.txt && "
                    "lemvo-cli fit table.csv --d1 14.2 --d2 10 > table.txt && "
                    "lemvo-cli pattern a.xy > pattern.txt && "
                    "lemvo-cli peaks a.xy --d1 17 --d2 10 > peaks.txt && "
                    "lemvo-cli minerals minerals.dat > minerals.txt"),
              0);
    const struct {
        const char* script;
        const char* same;  // the output of the file read by name
        bool named;        // whose first line names the file
    } rows[] = {
        {"cat standard.pks | lemvo-cli fit -", "fit.txt", false},
        {"lemvo-cli fit - < standard.pks", "fit.txt", false},
        {"cat table.csv | lemvo-cli fit - --d1 14.2 --d2 10", "table.txt", false},
        {"cat a.xy | lemvo-cli pattern -", "pattern.txt", true},
        {"lemvo-cli peaks - --d1 17 --d2 10 < a.xy", "peaks.txt", true},
        {"cat minerals.dat | lemvo-cli minerals -", "minerals.txt", false},
    };
    for (const auto& row : rows) {
        ASSERT_EQ(Shell(std::string(row.script) + " > out.txt 2> err.txt"), 0)
            << row.script << ReadBytes("err.txt");
        EXPECT_EQ(ReadBytes("err.txt"), "") << row.script;
        const std::string out = ReadBytes("out.txt");
        const std::string same = ReadBytes(row.same);
        EXPECT_EQ(row.named ? AfterFirstLine(out) : out, row.named ? AfterFirstLine(same) : same)
            << row.script;
    }
    // Read once, and the same bytes for every "-" of the command line.
    ASSERT_EQ(Shell("lemvo-cli batch - - --csv < standard.pks > out.txt"), 0);
    const std::string csv = ReadBytes("out.txt");
    const std::size_t first = csv.find("\n-,ok,");
    ASSERT_NE(first, std::string::npos) << csv;
    const std::size_t second = csv.find("\n-,ok,", first + 1);
    ASSERT_NE(second, std::string::npos) << csv;
    EXPECT_EQ(csv.substr(first, second - first) + "\n", csv.substr(second)) << csv;
}

TEST_F(ConventionsTest, PeaksOutputSaysWhichWavelengthItLeavesBehind) {
    // The sample's counts as a UXD file with a cobalt radiation of its own.
    std::string uxd =
        "_FILEVERSION=1\n_WL1=1.788970\n_WL2=1.792850\n_WLRATIO=0.500000\n"
        "_DRIVE=COUPLED\n_STEPTIME=1.000000\n_STEPSIZE=0.020000\n_STEPMODE=C\n"
        "_START=2.000000\n_2THETA=2.000000\n_COUNTS\n";
    std::istringstream in(ReadBytes(std::string(LEMVO_DATA_DIR) + "/illite_smectite.xy"));
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#')
            uxd += " " + line.substr(line.find(' ') + 1) + (++count % 8 == 0 ? "\n" : "");
    }
    WriteBytes("co.uxd", uxd + "\n");
    const std::string sample = std::string(LEMVO_DATA_DIR) + "/illite_smectite.xy";
    const std::string note =
        "lemvo-cli: note: out.pks holds no wavelength; the pattern's is Co Kα 1.79026 Å: analyse "
        "it with --wavelength 1.79026\n";
    const struct {
        std::vector<std::string> words;
        std::string err;
    } rows[] = {
        {{"peaks", "co.uxd", "--d1", "17", "--d2", "10", "-o", "out.pks"}, note},
        {{"peaks", sample, "--d1", "17", "--d2", "10", "-o", "out.pks", "--wavelength", "Co"},
         note},
        {{"peaks", sample, "--d1", "17", "--d2", "10", "-o", "out.pks"}, ""},
        {{"peaks", sample, "--d1", "17", "--d2", "10", "-o", "out.pks", "--wavelength", "Cu"}, ""},
        {{"peaks", "co.uxd", "--d1", "17", "--d2", "10"}, ""},
    };
    for (const auto& row : rows) {
        const CliRun run = RunCli(row.words);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, row.err) << row.words[1];
    }
}

// As an ordinary user, an output in a folder the user may not write is named
// before the input is read or fitted: nothing is printed, nothing is left in
// the folder, and peaks says it as fit does.
TEST_F(ConventionsTest, AnOutputTheUserCannotWriteIsNamedBeforeAnyResult) {
    const std::optional<testing::OrdinaryUser> user = testing::FindOrdinaryUser();
    if (!user) {
        GTEST_SKIP() << testing::NoOrdinaryUserMessage();
    }
    testing::GiveTreeTo(dir(), *user);
    const std::vector<std::vector<std::string>> rows = {
        {"fit", "standard.pks", "-o", "locked/out.pks"},
        {"fit", "standard.pks", "--report", "locked/out.html"},
        {"peaks", "sample.xy", "--d1", "17", "--d2", "10", "-o", "locked/out.pks"},
#ifdef LEMVO_CLI_PLOT  // a pattern's report is made by the helper lemvo-plot
        {"peaks", "sample.xy", "--d1", "17", "--d2", "10", "--report", "locked/out.html"},
        {"peaks", "sample.xy", "--d1", "17", "--d2", "10", "--json", "--report", "locked/out.html"},
        {"peaks", "sample.xy", "--d1", "17", "--d2", "10", "--report", "locked/out.pdf"},
        {"peaks", "sample.xy", "--d1", "17", "--d2", "10", "--plot", "locked/out.svg"},
        {"peaks", "sample.xy", "--all", "--plot", "locked/out.png"},
        // The first output refused is named, the others being writable.
        {"peaks", "sample.xy", "--d1", "17", "--d2", "10", "-o", "out.pks", "--plot", "out.svg",
         "--report", "locked/out.html"},
#endif
        // Before the read: a missing pattern is not reached.
        {"peaks", "missing.xy", "--d1", "17", "--d2", "10", "-o", "locked/out.pks"},
    };
    for (const std::vector<std::string>& words : rows) {
        const std::string seen = testing::RunAs(*user, [&words] {
            std::filesystem::create_directory("locked");
            ::chmod("locked", 0555);
            const CliRun run = RunCli(words);
            const bool empty = std::filesystem::is_empty("locked");
            return std::to_string(run.status) + " [" + run.out + "] " + run.err +
                   (empty ? "" : "locked/ is not empty\n");
        });
        const std::string& output = words.end()[-1];
        EXPECT_EQ(seen, "1 [] lemvo-cli: cannot write '" + output +
                            "': cannot create a file in 'locked': Permission denied\n")
            << words[0] << " " << output;
    }
}

TEST_F(CliTest, CsvAtAnotherWavelengthNamesItInEveryRow) {
    const struct {
        std::vector<std::string> words;
        std::string suffix;  // the end of the header and of every row
    } rows[] = {
        {{"fit", "standard.pks", "--table", "csv"}, ""},
        {{"fit", "standard.pks", "--table", "csv", "--wavelength", "Cu"}, ""},
        {{"fit", "standard.pks", "--table", "csv", "--wavelength", "Co"}, ",1.79026,option"},
        {{"refine", "standard.pks", "--table", "csv", "--wavelength", "1.5406"}, ",1.5406,option"},
        {{"batch", "standard.pks", "--csv", "--wavelength", "Fe"}, ",1.937355,option"},
    };
    for (const auto& row : rows) {
        const CliRun run = RunCli(row.words);
        ASSERT_EQ(run.status, 0) << run.err;
        std::istringstream lines(run.out);
        std::string header;
        std::getline(lines, header);
        const bool named = !row.suffix.empty();
        EXPECT_EQ(header.find(",wavelength_A,wavelength_source") != std::string::npos, named)
            << header;
        int count = 0;
        for (std::string line; std::getline(lines, line); ++count) {
            EXPECT_EQ(line.find("wavelength") == std::string::npos, true);
            if (named) {
                EXPECT_EQ(line.substr(line.size() - row.suffix.size()), row.suffix) << line;
            } else {
                EXPECT_EQ(line.find("option"), std::string::npos) << line;
            }
        }
        EXPECT_GT(count, 0);
    }
}

// A run that succeeds writes on standard error only the notes the README
// lists, each one line beginning "lemvo-cli: ".
TEST_F(CliTest, SuccessWritesOnlyTheDocumentedNotes) {
    std::filesystem::copy_file(std::string(LEMVO_DATA_DIR) + "/illite_smectite.xy", "a.xy");
    WriteBytes("std.csv", "2theta,FWHM\n12.46,0.05\n31.50,0.06\n");
    ASSERT_EQ(RunCli({"instrument", "std.csv", "-o", "narrow.instrument"}).status, 0);
    WriteBytes("t.csv", "2theta,FWHM\n6.22,0.40\n12.46,0.55\n12.60,0.5\n");
    const std::string extrapolated =
        " at 6.22 °2θ lies outside the standard's range 12.46 to 31.5 °2θ; its instrument "
        "breadth is extrapolated\n";
    const std::string lines = (std::filesystem::current_path() / "reference_lines.dat").string();
    const struct {
        std::vector<std::string> words;
        std::string referenceLines;  // reference_lines.dat of the folder, if any
        std::string err;             // how standard error begins, or all of it
        bool whole;
    } rows[] = {
        {{"fit", "standard.pks"}, "", "", true},
        {{"refine", "standard.pks", "-o", "r.pks"}, "", "", true},
        {{"peaks", "a.xy", "--d1", "17", "--d2", "10", "-o", "p.pks"}, "", "", true},
        {{"batch", "standard.pks", "--csv"}, "", "", true},
        // The peak set at a pair not its own: its warnings, named by the file.
        {{"batch", "standard.pks", "a.xy", "--d1", "17", "--d2", "10", "--csv"},
         "",
         "lemvo-cli: standard.pks: The mean size is unbounded: its 95 % interval has no upper "
         "end.\n"
         "lemvo-cli: standard.pks: R is not significant: p = 0.542 is above 0.05.\n"
         "lemvo-cli: standard.pks: The orders disagree: the stack may be ordered or hold a third "
         "component.\n",
         true},
        {{"fit", "t.csv", "--d1", "14.2", "--d2", "10"},
         "",
         "lemvo-cli: t.csv, line 4: the peak at 12.6 °2θ left out: order 2 takes line 3, nearer "
         "its place\n",
         true},
        {{"fit", "standard.pks", "--instrument", "narrow.instrument"},
         "",
         "lemvo-cli: order 1" + extrapolated,
         false},
        {{"batch", "standard.pks", "--instrument", "narrow.instrument", "--csv"},
         "",
         "lemvo-cli: standard.pks: order 1" + extrapolated,
         false},
        {{"peaks", "a.xy", "--d1", "17", "--d2", "10"},
         "quartz 4.26\n",
         "lemvo-cli: note: " + lines +
             ", line 1: it needs a mineral and a d-spacing separated by \";\"\n",
         true},
    };
    for (const auto& row : rows) {
        std::filesystem::remove("reference_lines.dat");
        if (!row.referenceLines.empty())
            WriteBytes("reference_lines.dat", row.referenceLines);
        const CliRun run = RunCli(row.words);
        EXPECT_EQ(run.status, 0) << row.words[0] << " " << row.words[1] << ": " << run.err;
        if (row.whole) {
            EXPECT_EQ(run.err, row.err) << row.words[0] << " " << row.words[1];
        } else {
            EXPECT_EQ(run.err.substr(0, row.err.size()), row.err) << run.err;
        }
        std::istringstream noteLines(run.err);
        for (std::string line; std::getline(noteLines, line);)
            EXPECT_EQ(line.rfind("lemvo-cli: ", 0), 0u) << line;
    }
}

std::vector<std::string> Keys(const JsonValue& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.members)
        keys.push_back(key);
    return keys;
}

TEST_F(CliTest, StatisticsHoldEveryKeyForEveryNumberOfPoints) {
    const std::vector<std::string> all = {"R",          "anode",        "intercept", "intercept_se",
                                          "mean_size",  "mean_size_ci", "n",         "r_p_value",
                                          "r_test",     "residual_sd",  "slope",     "slope_se",
                                          "wavelength", "weighted",     "x0"};
    const struct {
        const char* orders;
        const char* n;
        const char* rTest;  // the JSON text of r_test
    } rows[] = {{"1", "1", "null"},
                {"1,2", "2", "no test possible"},
                {"1,2,5", "3", "null"},
                {"all", "8", "null"}};
    // No order with a position and a breadth: n = 0.
    WriteBytes("none.pks", "0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n14.2\n10\n");
    for (const char* command : {"fit", "refine"}) {
        const std::optional<JsonValue> json =
            ParseJson(RunCli({command, "none.pks", "--json"}).out);
        ASSERT_TRUE(json.has_value()) << command;
        const JsonValue& s = (*json)["statistics"];
        EXPECT_EQ(Keys(s), all) << command << " none.pks";
        EXPECT_EQ(s["n"].text, "0");
        for (const char* key : {"slope", "R", "r_test", "mean_size", "x0"})
            EXPECT_EQ(s[key].kind, JsonValue::Kind::kNull) << key;
    }
    for (const auto& row : rows) {
        for (const char* command : {"fit", "refine"}) {
            const CliRun run = RunCli({command, "standard.pks", "--orders", row.orders, "--json"});
            const std::optional<JsonValue> json = ParseJson(run.out);
            ASSERT_TRUE(json.has_value()) << run.out;
            const JsonValue& s = (*json)["statistics"];
            EXPECT_EQ(Keys(s), all) << command << " --orders " << row.orders;
            EXPECT_EQ(s["n"].text, row.n);
            const bool null = std::string(row.rTest) == "null";
            EXPECT_EQ(s["r_test"].kind == JsonValue::Kind::kNull, null);
            EXPECT_EQ(s["r_test"].text, null ? "" : row.rTest);
        }
    }
}

}  // namespace
}  // namespace lemvo::test
