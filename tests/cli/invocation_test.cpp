// Whole invocations of lemvo-cli: arguments in, exact output texts and exit code out.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "files/instrument_file.h"
#include "tests/cli/cli_fixture.h"
#include "tests/files/failing_read.h"

namespace lemvo::test {
namespace {

// One row of the table: the arguments without the program's name, the exit code, and the complete
// text expected on each stream. In the rows below, 0 is success, 1 a file or value the command
// refuses, and 2 a fault in the arguments.
struct Invocation {
    std::vector<std::string> words;
    int status;
    std::string out;
    std::string err;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Invocation. With it a failing row is reported by its command line.
void PrintTo(const Invocation& invocation, std::ostream* os) {
    for (const std::string& word : invocation.words) {
        *os << word << ' ';
    }
}

// Q is the distance of l·D2/D1 from the nearest whole number, and the expected texts show it
// rounded up in the third decimal. For order 2, 20/14.2 is 1.40845, which lies 0.40845 from 1 and
// appears as 0.409. Ordinary rounding would print 0.408 and fail the row.
const char* const kQ14_2_10 =
    "D1 (Å)  D2 (Å)\n"
    "14.200  10.000\n"
    "\n"
    "Order      Q\n"
    "001    0.296\n"
    "002    0.409\n"
    "003    0.113\n"
    "004    0.184\n"
    "005    0.479\n"
    "006    0.226\n"
    "007    0.071\n"
    "008    0.367\n"
    "\n"
    "Rank, max. to min. broadening: 005 002 008 001 006 004 003 007\n";

// A ratio above 1 with results on the edge of rounding. Order 5 gives 5·12/10 = 6, a whole number,
// yet 0.001 is expected: a trace above zero is rounded up. The ranking goes by finer values than
// those shown, as orders 7 and 2 both print 0.401 but 7 comes first.
const char* const kQ10_12 =
    "D1 (Å)  D2 (Å)\n"
    "10.000  12.000\n"
    "\n"
    "Order      Q\n"
    "001    0.201\n"
    "002    0.401\n"
    "003    0.400\n"
    "004    0.200\n"
    "005    0.001\n"
    "006    0.201\n"
    "007    0.401\n"
    "008    0.400\n"
    "\n"
    "Rank, max. to min. broadening: 007 002 003 008 006 001 004 005\n";

// With a negative ratio the fraction keeps its sign and is not folded to the nearest whole number:
// order 3 gives -0.900, not 0.100, and order 4, at -1.2, gives -0.200. The ranking then names
// order 1 in all eight places, and the command still succeeds.
const char* const kQ10_Minus3 =
    "D1 (Å)  D2 (Å)\n"
    "10.000  -3.000\n"
    "\n"
    "Order       Q\n"
    "001    -0.300\n"
    "002    -0.600\n"
    "003    -0.900\n"
    "004    -0.200\n"
    "005    -0.500\n"
    "006    -0.800\n"
    "007    -0.100\n"
    "008    -0.400\n"
    "\n"
    "Rank, max. to min. broadening: 001 001 001 001 001 001 001 001\n";

// |D2/D1| of 4096 and more leaves the 16-bit integer part: no Q, no ranking.
const char* const kQOutOfRange =
    "D1 (Å)    D2 (Å)\n"
    " 0.001  1000.000\n"
    "\n"
    "Order    Q\n"
    "001    n/a\n"
    "002    n/a\n"
    "003    n/a\n"
    "004    n/a\n"
    "005    n/a\n"
    "006    n/a\n"
    "007    n/a\n"
    "008    n/a\n"
    "\n"
    "Rank, max. to min. broadening: n/a n/a n/a n/a n/a n/a n/a n/a\n";

// The breadth is converted to radians before the cosine of half the position is applied: 0.40° is
// 0.006981, times cos 3.11° gives 0.006971. The line gives Q as slope times β cos θ plus
// intercept, so Q = 0 lies at 0.132578/58.282 = 0.002275 rad. A wavelength of about 1.542 Å
// divided by that gives the mean size of 678 Å.
const char* const kFitAll =
    "D1 (Å)  D2 (Å)\n"
    "14.200  10.000\n"
    "\n"
    "Order  Position (°2θ)  Breadth (°2θ)  Used  β cos θ (rad)      Q\n"
    "001              6.22           0.40  yes        0.006971  0.296\n"
    "002             12.46           0.55  yes        0.009543  0.409\n"
    "003             18.75           0.25  yes        0.004305  0.113\n"
    "004             25.08           0.33  yes        0.005622  0.184\n"
    "005             31.50           0.62  yes        0.010415  0.479\n"
    "006             38.00           0.36  yes        0.005941  0.226\n"
    "007             44.62           0.22  yes        0.003552  0.071\n"
    "008             51.38           0.55  yes        0.008650  0.367\n"
    "\n"
    "Rank, max. to min. broadening: 005 002 008 001 006 004 003 007\n"
    "\n"
    "n   Slope  Intercept      R  Mean size (Å)\n"
    "8  58.282  -0.132578  0.996            678\n";

// Orders left out of the fit lose only their β cos θ, while Q and the ranking still cover all
// eight. A line through two points meets both, so R is 1.000 whatever the breadths are: (0.4789 -
// 0.4085) / (0.010415 - 0.009543) gives the slope of about 80.7.
const char* const kFitOrders2And5 =
    "D1 (Å)  D2 (Å)\n"
    "14.200  10.000\n"
    "\n"
    "Order  Position (°2θ)  Breadth (°2θ)  Used  β cos θ (rad)      Q\n"
    "001              6.22           0.40  no                -  0.296\n"
    "002             12.46           0.55  yes        0.009543  0.409\n"
    "003             18.75           0.25  no                -  0.113\n"
    "004             25.08           0.33  no                -  0.184\n"
    "005             31.50           0.62  yes        0.010415  0.479\n"
    "006             38.00           0.36  no                -  0.226\n"
    "007             44.62           0.22  no                -  0.071\n"
    "008             51.38           0.55  no                -  0.367\n"
    "\n"
    "Rank, max. to min. broadening: 005 002 008 001 006 004 003 007\n"
    "\n"
    "n    Slope  Intercept      R  Mean size (Å)\n"
    "2  80.7478  -0.361596  1.000            344\n";

// One point fixes no line, so all four results are n/a. That is still a valid answer: the row
// using this text expects status 0 and an empty error stream.
const char* const kFitOrder1 =
    "D1 (Å)  D2 (Å)\n"
    "14.200  10.000\n"
    "\n"
    "Order  Position (°2θ)  Breadth (°2θ)  Used  β cos θ (rad)      Q\n"
    "001              6.22           0.40  yes        0.006971  0.296\n"
    "002             12.46           0.55  no                -  0.409\n"
    "003             18.75           0.25  no                -  0.113\n"
    "004             25.08           0.33  no                -  0.184\n"
    "005             31.50           0.62  no                -  0.479\n"
    "006             38.00           0.36  no                -  0.226\n"
    "007             44.62           0.22  no                -  0.071\n"
    "008             51.38           0.55  no                -  0.367\n"
    "\n"
    "Rank, max. to min. broadening: 005 002 008 001 006 004 003 007\n"
    "\n"
    "n  Slope  Intercept    R  Mean size (Å)\n"
    "1    n/a        n/a  n/a            n/a\n";

// The log of the worked example, listed as the results dialog sorts it (line 1,
// the starting point, prints D1 with three decimals and sorts after 14.1), then
// the fit at the best pair.
const char* const kRefine =
    "Start\n"
    "D1 (Å)  D2 (Å)      R\n"
    "14.200  10.000  0.996\n"
    "\n"
    "     1-R          D1              D2\n"
    "  0.004      13.7      9.667\n"
    "  0.004      13.7      9.667\n"
    "  0.004      13.8      9.687\n"
    "  0.004      14.1      9.927\n"
    "  0.004      14.200      10.000\n"
    "  0.004      14.6      10.307\n"
    "\n"
    "Log lines: 6 (6 listed), improving grid points: 5\n"
    "\n"
    "Best pair\n"
    "D1 (Å)  D2 (Å)\n"
    "14.647  10.307\n"
    "\n"
    "Order  Position (°2θ)  Breadth (°2θ)  Used  β cos θ (rad)      Q\n"
    "001              6.22           0.40  yes        0.006971  0.297\n"
    "002             12.46           0.55  yes        0.009543  0.408\n"
    "003             18.75           0.25  yes        0.004305  0.112\n"
    "004             25.08           0.33  yes        0.005622  0.186\n"
    "005             31.50           0.62  yes        0.010415  0.482\n"
    "006             38.00           0.36  yes        0.005941  0.223\n"
    "007             44.62           0.22  yes        0.003552  0.075\n"
    "008             51.38           0.55  yes        0.008650  0.371\n"
    "\n"
    "Rank, max. to min. broadening: 005 002 008 001 006 004 003 007\n"
    "\n"
    "n   Slope  Intercept      R  Mean size (Å)\n"
    "8  58.429  -0.132646  0.996            679\n";

// Follows messages about the shape of the command line, such as an unknown option or a missing
// value, hence the leading space. A value that is present but wrong, such as '--d1 x', is reported
// without it.
const char* const kFitUsage =
    " (usage: lemvo-cli fit FILE.pks [--orders 1,2,5|all] [--d1 X] [--d2 Y] [-o OUT.pks] "
    "[--json])\n";
// Stops before the rejected value, so that each row can add its own in quotes with the line end.
const char* const kOrdersMessage =
    "lemvo-cli: option '--orders' needs \"all\" or a comma list of orders 1 to 8, not ";

// Rows that must behave alike share one expected text: '--orders=5,2' ahead of the file gives the
// output of '--orders 2,5' after it, so neither the order of the list nor the place of the option
// matters. The runs without --d1 and --d2 match the one that gives 14.2 and 10.000, so these
// values come from the peak set file.
const Invocation kInvocations[] = {
    {{"q", "14.2", "10"}, 0, kQ14_2_10, ""},
    {{"q", "10", "12"}, 0, kQ10_12, ""},
    {{"q", "10", "-3"}, 0, kQ10_Minus3, ""},
    {{"q", "0.001", "1000"}, 0, kQOutOfRange, ""},
    // The number reader takes the leading number and ignores the rest, as in the windows.
    {{"q", " 14.2 Å", "10abc"}, 0, kQ14_2_10, ""},
    {{"q", "abc", "10"}, 2, "", "lemvo-cli: D1 must be a number, not 'abc'\n"},
    {{"q", "10", ""}, 2, "", "lemvo-cli: D2 must be a number, not ''\n"},
    {{"q", "10", "."}, 2, "", "lemvo-cli: D2 must be a number, not '.'\n"},
    {{"q", "10"}, 2, "", "lemvo-cli: q: missing argument (usage: lemvo-cli q D1 D2 [--json])\n"},
    {{"q", "1", "2", "3"},
     2,
     "",
     "lemvo-cli: q: unexpected argument '3' (usage: lemvo-cli q D1 D2 [--json])\n"},
    {{"q", "1", "2", "--orders", "1"},
     2,
     "",
     "lemvo-cli: q: unknown option '--orders' (usage: lemvo-cli q D1 D2 [--json])\n"},

    {{"fit", "standard.pks"}, 0, kFitAll, ""},
    {{"fit", "standard.pks", "--orders", "all"}, 0, kFitAll, ""},
    {{"fit", "standard.pks", "--orders", "2,5"}, 0, kFitOrders2And5, ""},
    {{"fit", "--orders=5,2", "standard.pks"}, 0, kFitOrders2And5, ""},
    {{"fit", "standard.pks", "--orders", "1"}, 0, kFitOrder1, ""},
    {{"fit", "standard.pks", "--d1", "14.2", "--d2", "10.000"}, 0, kFitAll, ""},
    {{"fit", "standard.pks", "--orders", "9"}, 2, "", std::string(kOrdersMessage) + "'9'\n"},
    {{"fit", "standard.pks", "--orders", "0"}, 2, "", std::string(kOrdersMessage) + "'0'\n"},
    {{"fit", "standard.pks", "--orders", "1,,2"}, 2, "", std::string(kOrdersMessage) + "'1,,2'\n"},
    {{"fit", "standard.pks", "--orders", "1,2,"}, 2, "", std::string(kOrdersMessage) + "'1,2,'\n"},
    {{"fit", "standard.pks", "--orders", "1 2"}, 2, "", std::string(kOrdersMessage) + "'1 2'\n"},
    {{"fit", "standard.pks", "--orders", "ALL"}, 2, "", std::string(kOrdersMessage) + "'ALL'\n"},
    {{"fit", "standard.pks", "--orders", ""}, 2, "", std::string(kOrdersMessage) + "''\n"},
    {{"fit", "standard.pks", "--d1", "x"},
     2,
     "",
     "lemvo-cli: option '--d1' needs a number, not 'x'\n"},
    {{"fit", "standard.pks", "--d2", "-"},
     2,
     "",
     "lemvo-cli: option '--d2' needs a number, not '-'\n"},
    // Usage faults are reported before the file is looked at.
    {{"fit", "missing.pks", "--d1", "x"},
     2,
     "",
     "lemvo-cli: option '--d1' needs a number, not 'x'\n"},
    {{"fit", "standard.pks", "--d1"},
     2,
     "",
     std::string("lemvo-cli: fit: option '--d1' needs a value") + kFitUsage},
    {{"fit", "standard.pks", "--json", "--json"},
     2,
     "",
     std::string("lemvo-cli: fit: option '--json' given more than once") + kFitUsage},
    {{"fit", "standard.pks", "--json=yes"},
     2,
     "",
     std::string("lemvo-cli: fit: option '--json' takes no value") + kFitUsage},
    {{"fit", "standard.pks", "-x"},
     2,
     "",
     std::string("lemvo-cli: fit: unknown option '-x'") + kFitUsage},
    {{"fit"}, 2, "", std::string("lemvo-cli: fit: missing argument") + kFitUsage},
    {{"fit", "a.pks", "b.pks"},
     2,
     "",
     std::string("lemvo-cli: fit: unexpected argument 'b.pks'") + kFitUsage},
    {{"fit", "standard.pks", "-o", ""}, 2, "", "lemvo-cli: option '-o' needs a file name\n"},
    {{"refine", "standard.pks", "-o", "out.pks", "--surface", ""},
     2,
     "",
     "lemvo-cli: option '--surface' needs a file name\n"},
    // A missing file is an error, not a peak set of zeros.
    {{"fit", "missing.pks"},
     1,
     "",
     "lemvo-cli: cannot open peak set file 'missing.pks': No such file or directory\n"},
    {{"fit", "."}, 1, "", "lemvo-cli: cannot read peak set file '.': it is a directory\n"},

    {{"refine", "standard.pks"}, 0, kRefine, ""},
    // At zero or below the grid would be empty: refused like a start above 100 Å.
    {{"refine", "standard.pks", "--d1", "0"},
     1,
     "",
     "lemvo-cli: Fine-tune needs d-spacings between 0 and 100 Å.\n"},
    {{"refine", "standard.pks", "--d1", "-14.2"},
     1,
     "",
     "lemvo-cli: Fine-tune needs d-spacings between 0 and 100 Å.\n"},
    {{"refine", "standard.pks", "--d2", "-0"},
     1,
     "",
     "lemvo-cli: Fine-tune needs d-spacings between 0 and 100 Å.\n"},
    {{"refine", "standard.pks", "--d1", "100.5"},
     1,
     "",
     "lemvo-cli: Fine-tune needs d-spacings between 0 and 100 Å.\n"},
    {{"refine", "standard.pks", "--d2", "1e3"},
     1,
     "",
     "lemvo-cli: Fine-tune needs d-spacings between 0 and 100 Å.\n"},
    {{"refine", "missing.pks"},
     1,
     "",
     "lemvo-cli: cannot open peak set file 'missing.pks': No such file or directory\n"},

    {{"minerals", "missing.dat"},
     1,
     "",
     "lemvo-cli: cannot open mineral list 'missing.dat': No such file or directory\n"},
    {{"minerals", "."}, 1, "", "lemvo-cli: cannot read mineral list '.': it is a directory\n"},
    {{"minerals", "a", "b"},
     2,
     "",
     "lemvo-cli: minerals: unexpected argument 'b' (usage: lemvo-cli minerals [FILE] "
     "[--json])\n"},

    {{}, 2, "", "lemvo-cli: missing command (try 'lemvo-cli --help')\n"},
    {{"draw"}, 2, "", "lemvo-cli: unknown command 'draw' (try 'lemvo-cli --help')\n"},
    {{"Q", "1", "2"}, 2, "", "lemvo-cli: unknown command 'Q' (try 'lemvo-cli --help')\n"},
};

// CliTest already brings GoogleTest's Test as a base, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class InvocationTest : public CliTest, public ::testing::WithParamInterface<Invocation> {};

TEST_P(InvocationTest, PrintsExactTextsAndExitCode) {
    const Invocation& expected = GetParam();
    const CliRun run = RunCli(expected.words);
    EXPECT_EQ(run.status, expected.status);
    // Both streams are compared whole, so an additional warning or a changed column width fails
    // the row even when the numbers are right.
    EXPECT_EQ(run.out, expected.out);
    EXPECT_EQ(run.err, expected.err);
}

// The instances are numbered by their place in the table, so a row inserted in the middle
// renumbers those after it. Test filters that name a number then select a different row.
INSTANTIATE_TEST_SUITE_P(Table, InvocationTest, ::testing::ValuesIn(kInvocations));

TEST_F(CliTest, HelpListsEveryCommand) {
    const CliRun run = RunCli({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // A match at position 0 is required, so the usage must open the output, with q and fit first.
    // The two searches below accept their lines anywhere.
    EXPECT_EQ(run.out.rfind("Usage:\n  lemvo-cli q D1 D2 [--json]\n  lemvo-cli fit FILE.pks", 0),
              0u)
        << run.out;
    EXPECT_NE(run.out.find("  lemvo-cli refine FILE.pks"), std::string::npos);
    EXPECT_NE(run.out.find("  lemvo-cli minerals [FILE] [--json]\n"), std::string::npos);
}

TEST_F(CliTest, MineralsListsTheSampleFileWithItsDefaultRecords) {
    const CliRun run = RunCli({"minerals"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Slot 1 (main component) and slot 5 (second component) are the defaults.
    EXPECT_EQ(run.out.rfind("Slot  Name ", 0), 0u) << run.out;
    // The line break in front ties the slot number to the start of a row, so the digit can't match
    // inside another column.
    EXPECT_NE(run.out.find("\n   1  Chlorite "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n   5  Illite "), std::string::npos) << run.out;
    // Without an argument the command reads minerals.dat, so naming that file must change nothing
    // in the output.
    EXPECT_EQ(RunCli({"minerals", "minerals.dat"}).out, run.out);
}

TEST_F(CliTest, MineralsShowsRecordsAsTheDialogLoadsThem) {
    // CR LF and LF alike; a 49-character name line leaves its line end for the
    // next field; the text after a Ctrl-Z is not read; a Latin-1 byte shows as
    // its character.
    const std::string name49(49, 'n');
    WriteBytes("list.dat", "Chlorite\r\n14.2\nIllite \xC5\n10.0\n" + name49 +
                               "\n7.15\nTalc\n\x1A"
                               "Lost\n1\n");
    const CliRun run = RunCli({"minerals", "list.dat"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // In record 3 the name field is full after 49 characters, so the line end left over is read as
    // an empty d-spacing. From there the pairs are shifted by one line: 7.15 becomes the name of
    // record 4 and Talc its d-spacing. The Å takes one column although it is two bytes in UTF-8,
    // so the padding goes by characters.
    EXPECT_EQ(run.out,
              "Slot  Name                                               d-spacing (Å)\n"
              "   1  Chlorite                                           14.2\n"
              "   2  Illite Å                                           10.0\n"
              "   3  " +
                  name49 +
                  "\n"
                  "   4  7.15                                               Talc\n");
}

TEST_F(CliTest, MineralsOfAnEmptyFileListsNoRecord) {
    WriteBytes("empty.dat", "");
    const CliRun run = RunCli({"minerals", "empty.dat"});
    EXPECT_EQ(run.status, 0);
    // The columns shrink to their headings when there are no rows, and an empty list counts as
    // success.
    EXPECT_EQ(run.out, "Slot  Name  d-spacing (Å)\n");
}

// Editors on other systems start a file with a UTF-8 byte order mark; it must
// not cost order 1 its position (R 0.998 instead of 0.996) or the first mineral
// its name.
TEST_F(CliTest, ByteOrderMarkReadsLikeTheFileWithout) {
    WriteBytes("bom.pks", "\xEF\xBB\xBF" + ReadBytes("standard.pks"));
    WriteBytes("bom.dat", "\xEF\xBB\xBF" + ReadBytes("minerals.dat"));
    const CliRun fit = RunCli({"fit", "bom.pks"});
    EXPECT_EQ(fit.status, 0);
    EXPECT_EQ(fit.out, RunCli({"fit", "standard.pks"}).out);
    // Comparing the two runs alone would also pass if both went wrong in the same way, so the
    // known R is looked for as well.
    EXPECT_NE(fit.out.find("  0.996  "), std::string::npos) << fit.out;
    EXPECT_EQ(RunCli({"minerals", "bom.dat"}).out, RunCli({"minerals", "minerals.dat"}).out);
}

// Only regular files are read: a FIFO or a link to a device fails at once
// (a regression blocks here until the test's time limit).
TEST_F(CliTest, SpecialFilesAreFilesThatCannotBeRead) {
    // Opening a FIFO for reading normally waits for a writer, and none comes in this test. The
    // kind of file must therefore be found out without a blocking open.
    ASSERT_EQ(::mkfifo("fifo.pks", 0600), 0);
    const CliRun fifo = RunCli({"fit", "fifo.pks"});
    EXPECT_EQ(fifo.status, 1);
    EXPECT_EQ(fifo.out, "");
    EXPECT_EQ(fifo.err,
              "lemvo-cli: cannot read peak set file 'fifo.pks': it is not a regular file\n");

    // The device never reports an end, so reading it to the end would not finish. Going through a
    // link shows that the target's kind decides, not the link's.
    std::filesystem::create_symlink("/dev/zero", "zero.dat");
    const CliRun zero = RunCli({"minerals", "zero.dat"});
    EXPECT_EQ(zero.status, 1);
    EXPECT_EQ(zero.err,
              "lemvo-cli: cannot read mineral list 'zero.dat': it is not a regular file\n");

    // The same refusal with an output file named: the command must stop before it creates that
    // file.
    const CliRun refine = RunCli({"refine", "fifo.pks", "-o", "out.pks"});
    EXPECT_EQ(refine.status, 1);
    EXPECT_FALSE(std::filesystem::exists("out.pks"));
}

// A file whose read fails part way is refused with the system's reason, as
// one whose first read fails, and nothing is made of the part that was read.
TEST_F(CliTest, AFileThatFailsPartWayIsRefused) {
    // The file's text split after its `lines`-th line, the failing part between.
    auto padded = [](const std::string& text, int lines) {
        std::size_t at = 0;
        for (int i = 0; i < lines; ++i) {
            // Leaves `at` just after the line end found. The text needs at least `lines` line
            // ends: when none is left, find returns npos, adding 1 wraps to 0, and the search
            // starts again from the top. For the table below, 2 puts the header and the 8.84 row
            // before the failing part and the other two rows after it.
            at = text.find('\n', at) + 1;
        }
        // Inside this namespace the plain name testing finds the project's own namespace, which
        // holds FailingRead. GoogleTest's is therefore written ::testing in this file.
        return testing::FailingRead::Padded(text.substr(0, at), text.substr(at));
    };
    WriteBytes("long.pks", padded(ReadBytes("standard.pks"), 9));
    WriteBytes("long.dat", padded(ReadBytes("minerals.dat"), 4));
    WriteBytes("long.csv", padded("2theta,FWHM\n8.84,0.30\n17.7,0.35\n26.6,0.40\n", 2));
    InstrumentProfile profile;
    profile.form = InstrumentProfile::Form::kConstant;
    profile.coefficients = {0.1};
    profile.low = 5;
    profile.high = 60;
    profile.points = 1;
    WriteBytes("long.instrument",
               padded(ComposeInstrumentFileText(profile) + "# a closing comment\n", 8));
    struct Row {
        std::vector<std::string> words;
        std::string err;
    };
    // The rows take a failed read through each kind of input: peak set, mineral list, peak table
    // and instrument file. Each must name its own kind of file and end with the system's text for
    // an I/O error.
    const Row rows[] = {
        {{"fit", "long.pks"},
         "lemvo-cli: cannot read peak set file 'long.pks': Input/output error\n"},
        {{"refine", "long.pks", "-o", "out.pks"},
         "lemvo-cli: cannot read peak set file 'long.pks': Input/output error\n"},
        {{"minerals", "long.dat"},
         "lemvo-cli: cannot read mineral list 'long.dat': Input/output error\n"},
        {{"fit", "long.csv", "--d1", "10", "--d2", "10"},
         "lemvo-cli: cannot read peak table 'long.csv': Input/output error\n"},
        {{"fit", "standard.pks", "--instrument", "long.instrument"},
         "lemvo-cli: cannot read instrument file 'long.instrument': Input/output error\n"},
    };
    // Nothing refers to this object again; it acts by being alive. It is made after the files are
    // written and must last until the loop ends.
    const testing::FailingRead failing;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words[0] + " " + row.words[1]);
        const CliRun run = RunCli(row.words);
        EXPECT_EQ(run.status, 1);
        // The lines before the failure were readable, so output here would mean that a partial
        // file had been used.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, row.err);
    }
    EXPECT_FALSE(std::filesystem::exists("out.pks"));
}

// Control characters from a file or a name are shown escaped: a crafted list
// cannot drive the terminal, one row stays one row and one error one line.
TEST_F(CliTest, ControlCharactersAreShownEscaped) {
    // The literal is split after \x9b because a hex escape takes every hex digit that follows, and
    // the 2 would become part of it. The first line break ends the name and the second the
    // d-spacing, so this is one record.
    WriteBytes("evil.dat",
               "\x1b[31mRed\x07\tx\n1\x9b"
               "2\n");
    const CliRun list = RunCli({"minerals", "evil.dat"});
    EXPECT_EQ(list.status, 0);
    // The width of the name column is measured after escaping: the name grows to 20 visible
    // characters, and two spaces follow. Measured on the raw bytes, the heading and the row would
    // not line up.
    EXPECT_EQ(list.out,
              "Slot  Name                  d-spacing (Å)\n"
              "   1  \\x1b[31mRed\\x07\\x09x  1\\x9b2\n");

    // The line break in the file name must appear as \x0a, or the message would spread over two
    // lines.
    const CliRun missing = RunCli({"fit", "a\nb\x1b.pks"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
              "lemvo-cli: cannot open peak set file 'a\\x0ab\\x1b.pks': No such file or "
              "directory\n");

    // Values quoted from the command line are escaped like names from files, and DEL (0x7f) counts
    // as a control character along with those below the space.
    const CliRun option = RunCli({"fit", "standard.pks", "--d1", "\r\x7f"});
    EXPECT_EQ(option.status, 2);
    EXPECT_EQ(option.err, "lemvo-cli: option '--d1' needs a number, not '\\x0d\\x7f'\n");
}

}  // namespace
}  // namespace lemvo::test
