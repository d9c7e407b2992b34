// lemvo-cli batch --jobs: the files fitted in parallel, the rows in the order
// of the command line, each row written whole.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace lemvo::test {
namespace {

class BatchJobsTest : public CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        std::filesystem::copy_file(std::string(LEMVO_DATA_DIR) + "/illite_smectite.xy", "a.xy");
        // The sample's counts with a cobalt radiation of its own.
        std::string uxd =
            "_FILEVERSION=1\n_WL1=1.788970\n_WL2=1.792850\n_WLRATIO=0.500000\n"
            "_DRIVE=COUPLED\n_STEPTIME=1.000000\n_STEPSIZE=0.020000\n_STEPMODE=C\n"
            "_START=2.000000\n_2THETA=2.000000\n_COUNTS\n";
        std::istringstream in(ReadBytes("a.xy"));
        int count = 0;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line[0] != '#')
                uxd += " " + line.substr(line.find(' ') + 1) + (++count % 8 == 0 ? "\n" : "");
        }
        uxd += "\n";
        WriteBytes("co.uxd", uxd);
        WriteBytes("table.csv", "2theta,FWHM\n12.46,0.55\n31.50,0.62\n70.0,0.3\n");
        WriteBytes("bad.csv", "2theta,FWHM\n12.46,x\n");
    }
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

int Shell(const std::string& script) {
    const int raw = std::system(("/bin/sh -c '" + script + "'").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string Cli() {
    return std::string("\"") + LEMVO_CLI_PATH + "\"";
}

// A mix of every kind of row: patterns (one with its own wavelength), a peak
// set, a table with a left-out peak, files that fail (a pattern among them);
// some more than once.
const std::vector<std::string> kFiles = {"a.xy",        "empty.xy",     "standard.pks", "co.uxd",
                                         "missing.pks", "table.csv",    "a.xy",         "bad.csv",
                                         "co.uxd",      "standard.pks", "a.xy"};

TEST_F(BatchJobsTest, OutputIsTheSameForAnyNumberOfJobs) {
    WriteBytes("empty.xy", "# no points\n");
    const std::vector<std::vector<std::string>> modes = {
        {"--csv"}, {"--csv", "--refine"}, {}, {"--json"}, {"--csv", "--wavelength", "Co"}};
    for (const std::vector<std::string>& mode : modes) {
        std::vector<std::string> words = {"batch"};
        words.insert(words.end(), kFiles.begin(), kFiles.end());
        words.insert(words.end(), {"--d1", "17", "--d2", "10"});
        words.insert(words.end(), mode.begin(), mode.end());
        std::vector<std::string> one = words;
        one.insert(one.end(), {"--jobs", "1"});
        const CliRun serial = RunCli(one);
        EXPECT_EQ(serial.status, 1);  // missing.pks and bad.csv fail
        ASSERT_FALSE(serial.out.empty());
        for (const char* jobs : {"2", "3", "8", "64"}) {
            std::vector<std::string> many = words;
            many.insert(many.end(), {"--jobs", jobs});
            const CliRun parallel = RunCli(many);
            SCOPED_TRACE(std::string(jobs) + " jobs, " + (mode.empty() ? "" : mode[0]));
            EXPECT_EQ(parallel.status, serial.status);
            EXPECT_EQ(parallel.out, serial.out);
            EXPECT_EQ(parallel.err, serial.err);
        }
        std::vector<std::string> all = words;  // the default: every core
        EXPECT_EQ(RunCli(all).out, serial.out);
    }
    // With no file's own wavelength the CSV's look at the files before the
    // rows goes through all of them, and keeps the patterns it reads.
    std::vector<std::string> plain = {"batch", "--d1", "17", "--d2", "10", "--csv"};
    for (const std::string& file : kFiles) {
        if (file != "co.uxd")
            plain.push_back(file);
    }
    std::vector<std::string> plainOne = plain;
    plainOne.insert(plainOne.end(), {"--jobs", "1"});
    const CliRun plainSerial = RunCli(plainOne);
    EXPECT_EQ(plainSerial.status, 1);
    EXPECT_EQ(plainSerial.out.find("wavelength"), std::string::npos);
    for (const char* jobs : {"3", "8"}) {
        std::vector<std::string> many = plain;
        many.insert(many.end(), {"--jobs", jobs});
        const CliRun parallel = RunCli(many);
        EXPECT_EQ(parallel.out, plainSerial.out) << jobs << " jobs";
        EXPECT_EQ(parallel.err, plainSerial.err) << jobs << " jobs";
    }
    // The program itself writes each row with one write of its own.
    std::string list;
    for (const std::string& file : kFiles)
        list += file + ' ';
    ASSERT_EQ(Shell(Cli() + " batch " + list + "--d1 17 --d2 10 --csv --jobs 1 > one.csv; " +
                    Cli() + " batch " + list + "--d1 17 --d2 10 --csv --jobs 7 > seven.csv; " +
                    "cmp one.csv seven.csv"),
              0);
    std::vector<std::string> words = {"batch"};
    words.insert(words.end(), kFiles.begin(), kFiles.end());
    words.insert(words.end(), {"--d1", "17", "--d2", "10", "--csv"});
    EXPECT_EQ(ReadBytes("one.csv"), RunCli(words).out);
}

TEST_F(BatchJobsTest, RowsKeepTheOrderOfTheCommandLine) {
    const CliRun run = RunCli({"batch", "co.uxd", "standard.pks", "a.xy", "missing.pks", "--d1",
                               "17", "--d2", "10", "--csv", "--jobs", "4"});
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out;
    EXPECT_EQ(lines[0].substr(lines[0].size() - 31), ",wavelength_A,wavelength_source");
    const char* files[] = {"co.uxd,ok,", "standard.pks,ok,", "a.xy,ok,", "missing.pks,cannot"};
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(lines[k + 1].rfind(files[k], 0), 0u) << lines[k + 1];
    EXPECT_EQ(lines[1].substr(lines[1].size() - 13), ",1.79026,file");
}

TEST_F(BatchJobsTest, JobsTakesAWholeNumberFromOne) {
    const struct {
        const char* value;
        int status;
    } rows[] = {{"0", 2},    {"-2", 2},          {"x", 2}, {"1.5", 2}, {"", 2},
                {"1025", 2}, {"99999999999", 2}, {"1", 0}, {"1024", 0}};
    for (const auto& row : rows) {
        const CliRun run = RunCli({"batch", "standard.pks", "--jobs", row.value, "--csv"});
        EXPECT_EQ(run.status, row.status) << row.value << run.err;
        if (row.status == 2) {
            EXPECT_EQ(run.err, std::string("lemvo-cli: option '--jobs' needs a whole number from 1 "
                                           "to 1024, not '") +
                                   row.value + "'\n");
            EXPECT_EQ(run.out, "");
        }
    }
}

// Where the system gives fewer threads than --jobs asks for (here the
// address space holds only a few of the 61 thread stacks asked for, 500 MB
// each), the batch goes on with those it gets: it stopped the program
// before. The sanitizers reserve more address space than the limit.
TEST_F(BatchJobsTest, ABatchGoesOnWithTheThreadsItGets) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit";
#else
    std::string files;
    for (int k = 0; k < 60; ++k)
        files += k == 30 ? "table.csv " : "a.xy ";
    files += "co.uxd ";
    for (const std::string mode : {"--csv", "--json"}) {
        SCOPED_TRACE(mode);
        const std::string words = " batch " + files + "--d1 17 --d2 10 " + mode;
        ASSERT_EQ(
            Shell(Cli() + words + " --jobs 1 > one.txt; ulimit -s 500000; ulimit -v 2000000; " +
                  Cli() + words + " --jobs 1024 > many.txt"),
            0);
        EXPECT_EQ(ReadBytes("many.txt"), ReadBytes("one.txt"));
        EXPECT_GT(ReadBytes("one.txt").size(), 60u * 50u);
    }
#endif
}

// Every line of a CSV of 12 columns is whole: it ends with a line end and
// has the header's number of fields (the test's file names hold no comma).
void ExpectWholeRows(const std::string& csv) {
    ASSERT_FALSE(csv.empty());
    EXPECT_EQ(csv.back(), '\n');
    for (const std::string& line : Lines(csv)) {
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 11) << line;
        const bool header = line.rfind("file,status,", 0) == 0;
        EXPECT_TRUE(header || line.rfind("a.xy,ok,8,", 0) == 0) << line;
    }
}

TEST_F(BatchJobsTest, AKilledBatchLeavesOnlyWholeRows) {
    std::string files;
    for (int k = 0; k < 400; ++k)
        files += "a.xy ";
    // Killed once some rows are out, long before the last.
    const int status = Shell(": > out.csv; " + Cli() + " batch " + files +
                             "--d1 17 --d2 10 --csv --jobs 2 > out.csv & pid=$!; "
                             "while [ $(wc -l < out.csv) -lt 4 ]; do sleep 0.01; done; "
                             "kill -9 $pid; wait $pid; exit 0");
    ASSERT_EQ(status, 0);
    const std::string csv = ReadBytes("out.csv");
    ExpectWholeRows(csv);
    EXPECT_LT(Lines(csv).size(), 401u) << "the batch ended before it was killed";
}

TEST_F(BatchJobsTest, BatchesAppendingToOneFileNeverSplitARow) {
    std::string files;
    for (int k = 0; k < 40; ++k)
        files += "a.xy ";
    std::string script;
    for (int b = 0; b < 4; ++b)
        script += Cli() + " batch " + files + "--d1 17 --d2 10 --csv --jobs 3 >> all.csv & ";
    ASSERT_EQ(Shell(script + "wait"), 0);
    const std::string csv = ReadBytes("all.csv");
    ExpectWholeRows(csv);
    EXPECT_EQ(Lines(csv).size(), 4u * 41u);
}

TEST_F(BatchJobsTest, AJobArrayOfBatchesMergesWithoutSorting) {
    // The help's recipe, with two tasks on this machine.
    // A name with a blank is one file; a task left with no file writes none.
    for (const char* name : {"b.xy", "c d.xy", "d.xy", "e.xy"})
        std::filesystem::copy_file("a.xy", name);
    std::string script;
    for (int k = 0; k < 2; ++k) {
        script += "printf '%s\\n' *.xy | awk -v k=" + std::to_string(k) +
                  " -v m=2 \"NR % m == k\" | xargs -r -d '\\n' " + Cli() +
                  " batch --d1 17 --d2 10 --csv > part-" + std::to_string(k) + ".csv; ";
    }
    script += "printf '%s\\n' *.xy | awk -v k=7 -v m=8 \"NR % m == k\" | xargs -r -d '\\n' " +
              Cli() + " batch --d1 17 --d2 10 --csv > part-7.csv; ";
    script +=
        "awk -F, \"NR == 1 || !(\\$1 == \\\"file\\\" && \\$2 == \\\"status\\\")\" "
        "part-*.csv > all.csv";
    ASSERT_EQ(std::system(script.c_str()), 0);
    std::vector<std::string> merged = Lines(ReadBytes("all.csv"));
    EXPECT_EQ(ReadBytes("part-7.csv"), "");
    std::vector<std::string> whole = Lines(RunCli({"batch", "a.xy", "b.xy", "c d.xy", "d.xy",
                                                   "e.xy", "--d1", "17", "--d2", "10", "--csv"})
                                               .out);
    ASSERT_EQ(merged.size(), 6u);
    EXPECT_EQ(merged[0], whole[0]);
    std::sort(merged.begin(), merged.end());
    std::sort(whole.begin(), whole.end());
    EXPECT_EQ(merged, whole);
}

}  // namespace
}  // namespace lemvo::test
