// An output never replaces an input of its command line, nor two outputs one
// file: such a command line is refused before anything is read or written.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace lemvo::test {
namespace {

namespace fs = std::filesystem;

// Every file of the working directory with its bytes, links by their target.
std::map<std::string, std::string> Snapshot() {
    // Keyed by name, because the order in which a directory is listed is not fixed and two
    // snapshots must compare equal when nothing changed.
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        // Links are tested for first. Reading through one would show the target's bytes and hide a
        // link that was replaced by a plain file, and dangling.csv has no target to read.
        files[name] = entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string()
                                         : ReadBytes(entry.path());
    }
    return files;
}

// Fills the working directory with several names for the same files, so that the tests can reach
// one file by a symbolic link, a hard link or a detour through a directory.
class OutputCheckTest : public CliTest {
  protected:
    void SetUp() override {
        // Has to come first: the copy of standard.pks below takes it from the working directory by
        // its relative name.
        CliTest::SetUp();
        fs::copy_file(fs::path(LEMVO_DATA_DIR) / "illite_smectite.xy", "m.xy");
        fs::copy_file("standard.pks", "s.pks");
        fs::create_symlink("m.xy", "link.xy");
        // A hard link has a path of its own that resolves to nothing else, so comparing resolved
        // paths cannot tell that it is s.pks; the identity of the file has to be compared.
        fs::create_hard_link("s.pks", "hard.pks");
        // new.csv does not exist yet. Writing to either name would create the same file, a clash
        // that must be found before there is any file to compare.
        fs::create_symlink("new.csv", "dangling.csv");
        // Gives the path sub/../m.xy a real directory to pass through.
        fs::create_directory("sub");
        WriteBytes("quartz.instrument", "lemvo-instrument 1\n");
    }
};

// A whole command line and the part of its error text that differs from row to row; the common
// ending is added from `done` in the loop.
struct ClashCase {
    std::vector<std::string> words;
    std::string message;  // after "lemvo-cli: "
};

// Messages quote each path as it was typed, not as resolved: input ./m.xy with output m.xy names
// both spellings. An input given by an option is followed by that option in parentheses, a
// positional one stands alone.
TEST_F(OutputCheckTest, RefusesAnOutputOnAnInputOrAnotherOutput) {
    const std::string done = ": nothing was read or written\n";
    const std::vector<ClashCase> cases = {
        {{"peaks", "m.xy", "--d1", "14", "--d2", "10", "-o", "m.xy"},
         "peaks: the output 'm.xy' (-o) is the input 'm.xy'"},
        {{"peaks", "./m.xy", "--all", "-o", "m.xy"},
         "peaks: the output 'm.xy' (-o) is the input './m.xy'"},
        {{"peaks", "m.xy", "--all", "-o", "link.xy"},
         "peaks: the output 'link.xy' (-o) is the input 'm.xy'"},
        {{"peaks", "m.xy", "--all", "--plot", "sub/../m.xy"},
         "peaks: the output 'sub/../m.xy' (--plot) is the input 'm.xy'"},
        {{"peaks", "m.xy", "--all", "-o", "out.pks", "--plot", "./out.pks"},
         "peaks: the outputs 'out.pks' (-o) and './out.pks' (--plot) are one file"},
        {{"peaks", "m.xy", "--all", "--instrument", "quartz.instrument", "-o", "quartz.instrument"},
         "peaks: the output 'quartz.instrument' (-o) is the input 'quartz.instrument' "
         "(--instrument)"},
        {{"refine", "s.pks", "--surface", "s.pks"},
         "refine: the output 's.pks' (--surface) is the input 's.pks'"},
        {{"refine", "s.pks", "--surface", "hard.pks"},
         "refine: the output 'hard.pks' (--surface) is the input 's.pks'"},
        {{"refine", "s.pks", "-o", "X", "--surface", "X"},
         "refine: the outputs 'X' (-o) and 'X' (--surface) are one file"},
        {{"refine", "s.pks", "-o", "dangling.csv", "--surface", "new.csv"},
         "refine: the outputs 'dangling.csv' (-o) and 'new.csv' (--surface) are one file"},
        {{"instrument", "s.pks", "-o", "s.pks"},
         "instrument: the output 's.pks' (-o) is the input 's.pks'"},
        {{"fit", "s.pks", "--report", "s.pks"},
         "fit: the output 's.pks' (--report) is the input 's.pks'"},
        {{"fit", "s.pks", "-o", "r.pdf", "--report", "r.pdf"},
         "fit: the outputs 'r.pdf' (-o) and 'r.pdf' (--report) are one file"},
        {{"fit", "s.pks", "--instrument", "quartz.instrument", "-o", "quartz.instrument"},
         "fit: the output 'quartz.instrument' (-o) is the input 'quartz.instrument' "
         "(--instrument)"},
#ifdef LEMVO_CLI_PLOT  // plot is offered only where its helper is built
        {{"plot", "s.pks", "-o", "s.pks"}, "plot: the output 's.pks' (-o) is the input 's.pks'"},
#endif
    };
    for (const ClashCase& row : cases) {
        SCOPED_TRACE(row.words[0] + " ... " + row.words.back());
        // Taken anew for each row, so that a change is charged to the command that made it and not
        // to the rows after it.
        const std::map<std::string, std::string> before = Snapshot();
        const CliRun run = RunCli(row.words);
        // Exit code 2 means that the command line itself is wrong; a read or write that fails
        // gives 1.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "lemvo-cli: " + row.message + done);
        EXPECT_EQ(Snapshot(), before);  // nothing written, nothing created
    }
}

// The counterpart of the refusals: the check must not grow so strict that it stops an update. For
// fit and refine, -o may name the peak set being read, also as ./s.pks or through the hard link,
// whereas --report and --surface may not.
TEST_F(OutputCheckTest, DistinctFilesAndThePeakSetUpdateStillRun) {
    // The rows share one directory and run in order: the first rewrites s.pks with 10.5 as its
    // second value, and the refine rows start from that file.
    const std::vector<std::vector<std::string>> cases = {
        // A peak set file written back with the resulting pair is an update.
        {"fit", "s.pks", "--d2", "10.5", "-o", "s.pks"},
        {"refine", "s.pks", "-o", "./s.pks", "--surface", "surface.csv"},
        {"refine", "s.pks", "-o", "hard.pks"},
        {"instrument", "m.xy", "-o", "m.instrument"},
    };
    for (const std::vector<std::string>& words : cases) {
        SCOPED_TRACE(words[0] + " ... " + words.back());
        const CliRun run = RunCli(words);
        EXPECT_EQ(run.status, 0) << run.err;
    }
    // Exit code 0 alone would not show that the files beside the peak set were written.
    EXPECT_TRUE(fs::is_regular_file("surface.csv"));
    EXPECT_TRUE(fs::is_regular_file("m.instrument"));
}

}  // namespace
}  // namespace lemvo::test
