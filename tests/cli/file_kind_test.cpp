// Peak tables and measured patterns told apart by their content, the same way
// for every command: misleading tables refused with their line and reason,
// patterns never read as peak sets.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/file_kind.h"
#include "tests/cli/cli_fixture.h"

namespace lemvo::test {
namespace {

class FileKindTest : public CliTest {
  protected:
    // The sample pattern with its counts divided by 100 (all below 180), with
    // `delimiter` between the columns and without its comments.
    static std::string WeakPattern(char delimiter) {
        std::ifstream in(std::string(LEMVO_DATA_DIR) + "/illite_smectite.xy");
        std::ostringstream out;
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream fields(line);
            std::string x;
            double y = 0.0;
            fields >> x >> y;
            out << x << delimiter << static_cast<int>(y / 100.0) << '\n';
        }
        return out.str();
    }
};

// Each input misled a command before: read with wrong numbers, or as the
// wrong kind of file. Now each is refused with its reason and nothing is
// written.
TEST_F(FileKindTest, MisleadingInputsAreRefusedAndNothingIsWritten) {
    WriteBytes("comma.csv", "2theta,fwhm\n6,22,0,40\n12,46,0,55\n18,75,0,25\n");
    WriteBytes("extra.csv", "2theta,fwhm\n6.22,0.40\n12.46,0.55,3\n");
    WriteBytes("weak.xy", WeakPattern(' '));
    WriteBytes("weak.csv", WeakPattern(','));
    WriteBytes("single.csv", "6.22\n12.46\n18.75\n");
    WriteBytes("empty.csv", "# nothing\n");
    struct Case {
        std::vector<std::string> words;
        const char* err;
    };
    const Case cases[] = {
        {{"fit", "comma.csv"},
         "lemvo-cli: cannot read peak table 'comma.csv': line 2: 4 fields where the header (line "
         "1) has 2: decimal commas need a tab or ';' between columns\n"},
        {{"refine", "extra.csv"},
         "lemvo-cli: cannot read peak table 'extra.csv': line 3: 3 fields where the header (line "
         "1) has 2\n"},
        {{"fit", "weak.xy"},
         "lemvo-cli: 'weak.xy' is a measured pattern (2θ in even steps with counts): 'peaks' fits "
         "its basal peaks and 'batch' analyses it\n"},
        {{"refine", "weak.csv"},
         "lemvo-cli: 'weak.csv' is a measured pattern (2θ in even steps with counts): 'peaks' "
         "fits its basal peaks and 'batch' analyses it\n"},
        {{"fit", "single.csv"},
         "lemvo-cli: cannot read 'single.csv': one field a line is no peak table (it needs a "
         "position and a breadth column) and a peak set file ends in '.pks'\n"},
        {{"fit", "empty.csv"}, "lemvo-cli: cannot read 'empty.csv': the file holds no peaks\n"},
        {{"instrument", "single.csv"},
         "lemvo-cli: cannot read 'single.csv': one field a line is no peak table (it needs a "
         "position and a breadth column) and a peak set file ends in '.pks'\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = c.words;
        SCOPED_TRACE(words[0] + " " + words[1]);
        if (words[0] != "instrument") {
            words.insert(words.end(), {"--d1", "14.2", "--d2", "10"});
        }
        words.insert(words.end(), {"-o", "out.file"});
        const CliRun run = RunCli(words);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        EXPECT_FALSE(std::filesystem::exists("out.file"));
    }
}

// One rule for every command: a pattern under a table's name is analysed by
// batch as the same pattern under its own name.
TEST_F(FileKindTest, APatternIsAPatternWhateverItsName) {
    WriteBytes("weak.xy", WeakPattern(' '));
    WriteBytes("weak.csv", WeakPattern(','));
    WriteBytes("weak.txt", WeakPattern('\t'));
    for (const char* name : {"weak.xy", "weak.csv", "weak.txt"}) {
        EXPECT_EQ(DetectFileKind(name).kind, FileKind::kPattern) << name;
    }
    const CliRun run =
        RunCli({"batch", "weak.xy", "weak.csv", "weak.txt", "--d1", "17", "--d2", "10", "--csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream rows(run.out);
    std::string header, xy, csv, txt;
    std::getline(rows, header);
    std::getline(rows, xy);
    std::getline(rows, csv);
    std::getline(rows, txt);
    ASSERT_EQ(xy.rfind("weak.xy,ok,", 0), 0u) << run.out;
    EXPECT_EQ(csv.substr(csv.find(',')), xy.substr(xy.find(',')));
    EXPECT_EQ(txt.substr(txt.find(',')), xy.substr(xy.find(',')));
}

// Peak tables, peak set files and patterns by their content and their names.
TEST_F(FileKindTest, KindsByContentAndName) {
    struct Case {
        const char* name;
        const char* bytes;
        FileKind kind;
    };
    const Case cases[] = {
        {"peaks.csv", "2theta,fwhm\n6.22,0.40\n12.46,0.55\n", FileKind::kPeakTable},
        {"peaks.txt", "6.22 0.40\n12.46 0.55\n18.75 0.25\n", FileKind::kPeakTable},
        // Ten peaks, but not in even steps.
        {"many.csv",
         "6.22,0.40\n12.46,0.55\n18.75,0.25\n25.08,0.33\n31.50,0.62\n38.00,0.36\n44.62,0.22\n"
         "51.38,0.55\n58.1,0.3\n64.9,0.4\n",
         FileKind::kPeakTable},
        {"sample.txt", "6.22\n12.46\n", FileKind::kPeakSet},
        {"odd.pks", "6.22 0.4\n", FileKind::kPeakSet},
        {"scan.csv", "2theta,counts\n2.00,1373\n2.02,1337\n", FileKind::kPattern},
        {"short.xy", "6.22 0.40\n12.46 0.55\n", FileKind::kPattern},
        {"single.tsv", "6.22\n", FileKind::kRefused},
    };
    for (const Case& c : cases) {
        WriteBytes(c.name, c.bytes);
        EXPECT_EQ(DetectFileKind(c.name).kind, c.kind) << c.name;
    }
}

}  // namespace
}  // namespace lemvo::test
