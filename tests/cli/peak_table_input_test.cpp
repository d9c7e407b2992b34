// Peak tables of other programs wherever a peak set file is taken.

#include <gtest/gtest.h>

#include <string>

#include "tests/cli/cli_fixture.h"
#include "tests/cli/json_value.h"

namespace lemvo::test {
namespace {

// The sample peak set as another program's export: decimal commas, tabs,
// units in the header, breadth errors, and a quartz peak to leave out.
const char* const kSampleTable =
    "Pos. [°2Th.]\tFWHM [°2Th.]\tesd\r\n"
    "6,22\t0,40\t0,01\r\n12,46\t0,55\t0,02\r\n18,75\t0,25\t0,01\r\n25,08\t0,33\t0,02\r\n"
    "26,64\t0,10\t0,01\r\n"
    "31,50\t0,62\t0,03\r\n38,00\t0,36\t0,02\r\n44,62\t0,22\t0,01\r\n51,38\t0,55\t0,02\r\n";

class PeakTableInputTest : public CliTest {};

// Cuts the line that names the input, from the "file" key through its newline, so that runs on
// differently named files can be compared byte for byte. The key must be present: without it
// find() gives npos and erase() throws std::out_of_range.
std::string WithoutFile(std::string json) {
    const std::size_t start = json.find("\"file\"");
    const std::size_t end = json.find('\n', start);
    return json.erase(start, end - start + 1);
}

TEST_F(PeakTableInputTest, TableGivesTheSameFitAsThePeakSetFile) {
    WriteBytes("peaks.tsv", kSampleTable);
    // The table holds no d-spacings, so the options supply them; the peak set file in the next run
    // carries its own pair and needs none.
    const CliRun table = RunCli({"fit", "peaks.tsv", "--d1", "14.2", "--d2", "10", "--json"});
    ASSERT_EQ(table.status, 0) << table.err;
    const CliRun pks = RunCli({"fit", "standard.pks", "--json"});
    EXPECT_EQ(WithoutFile(table.out), WithoutFile(pks.out));
    EXPECT_EQ(table.err,
              "lemvo-cli: peaks.tsv, line 6: the peak at 26.64 °2θ left out: order 4 takes line "
              "5, nearer its place\n");

    // Written as a peak set file, the table reads back as the same analysis.
    ASSERT_EQ(RunCli({"fit", "peaks.tsv", "--d1", "14.2", "--d2", "10", "-o", "copy.pks"}).status,
              0);
    // Eight positions, eight breadths, then D1 and D2, one value to a line. The decimal commas
    // have become points and trailing zeros are gone, as in 31,50 to 31.5; the standard errors
    // have no place in this format.
    EXPECT_EQ(ReadBytes("copy.pks"),
              std::string("6.22\r\n12.46\r\n18.75\r\n25.08\r\n31.5\r\n38\r\n44.62\r\n"
                          "51.38\r\n0.4\r\n0.55\r\n0.25\r\n0.33\r\n0.62\r\n0.36\r\n"
                          "0.22\r\n0.55\r\n14.2\r\n10\r\n"));
}

TEST_F(PeakTableInputTest, ErrorColumnAllowsTheWeightedFit) {
    WriteBytes("peaks.tsv", kSampleTable);
    const CliRun run =
        RunCli({"refine", "peaks.tsv", "--d1", "14.2", "--d2", "10", "--weighted", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::optional<JsonValue> json = ParseJson(run.out);
    ASSERT_TRUE(json.has_value());
    // The flag is read twice, once for the refinement itself and once for the fit nested in its
    // report, since both have to use the table's standard errors.
    EXPECT_TRUE((*json)["statistics"]["weighted"].boolean);
    EXPECT_TRUE((*json)["fit"]["statistics"]["weighted"].boolean);
}

TEST_F(PeakTableInputTest, FaultsSayWhatIsWrong) {
    WriteBytes("bad.csv", "2theta,FWHM\n6.22,0.40\n12.46,x\n");
    // This well-formed table serves two cases: it lacks d-spacings and it lacks a column of
    // breadth errors, and each becomes a fault only through what the command line asks for.
    WriteBytes("good.csv", "order,2theta,FWHM\n1,6.22,0.40\n2,12.46,0.55\n");
    WriteBytes("twice.csv", "order,2theta,FWHM\n1,6.22,0.40\n1,12.46,0.55\n");
    WriteBytes("scan.xy", "2.00 1373\n2.02 1370\n2.04 1366\n");
    struct Case {
        std::vector<std::string> words;
        int status;
        const char* err;
    };
    // Status 1 stands for a file whose content cannot be used, status 2 for a command line that
    // lacks an option or asks for something the table cannot give.
    const Case cases[] = {
        {{"fit", "bad.csv", "--d1", "14.2", "--d2", "10"},
         1,
         "lemvo-cli: cannot read peak table 'bad.csv': line 3: breadth 'x' is not a number (the "
         "decimal separator is '.' unless columns are separated by ';' or tabs)\n"},
        {{"fit", "good.csv"},
         2,
         "lemvo-cli: peak table 'good.csv' holds no d-spacings: give --d1 and --d2\n"},
        {{"fit", "twice.csv", "--d1", "14.2", "--d2", "10"},
         1,
         "lemvo-cli: peak table 'twice.csv': line 3: order 1 given twice (also line 2)\n"},
        {{"fit", "scan.xy", "--d1", "14.2", "--d2", "10"},
         1,
         "lemvo-cli: cannot read peak table 'scan.xy': line 1: breadth 1373 °2θ is not above 0 and "
         "below 180 (a measured pattern? 'peaks' fits its basal peaks and 'batch' analyses it)\n"},
        {{"fit", "good.csv", "--d1", "14.2", "--d2", "10", "--weighted"},
         2,
         "lemvo-cli: option '--weighted' needs a breadth standard error above 0 for every used "
         "order (order 1 has none); a peak table gives them in a column such as 'breadth_se'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[1]);
        const CliRun run = RunCli(c.words);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}

TEST_F(PeakTableInputTest, PeakSetFilesOfAnyNameStayPeakSetFiles) {
    // One value per line is a peak set file, whatever its name says.
    WriteBytes("sample.txt", ReadBytes("standard.pks"));
    // The whole text is compared without cutting anything, so this output must not depend on the
    // file's name.
    EXPECT_EQ(RunCli({"fit", "sample.txt"}).out, RunCli({"fit", "standard.pks"}).out);
    // A .pks is always read as one, even with two fields on its first line.
    WriteBytes("odd.pks", "6.22 0.4\n");
    // Status 0 without --d1 and --d2 tells how the file was read: taken as a table it would end
    // with status 2, as good.csv does.
    const CliRun odd = RunCli({"fit", "odd.pks"});
    EXPECT_EQ(odd.status, 0);
    EXPECT_EQ(odd.err, "");
}

}  // namespace
}  // namespace lemvo::test
