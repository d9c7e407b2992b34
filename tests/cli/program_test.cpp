// The lemvo-cli executable itself: exit codes and the two output streams.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/cli/cli_fixture.h"
#include "tests/pattern/archive_samples.h"

namespace lemvo::test {
namespace {

class ProgramTest : public CliTest {
  protected:
    // Runs the program with `arguments` (shell words), output into two files.
    CliRun Run(const std::string& arguments) {
        return Run(std::string("'") + LEMVO_CLI_PATH + "' " + arguments, "");
    }
    // Runs the shell command line `program` after the shell commands `before`.
    CliRun Run(const std::string& program, const std::string& before) {
        const std::string command = before + program + " >stdout.txt 2>stderr.txt </dev/null";
        const int raw = std::system(command.c_str());
        CliRun run;
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = ReadBytes("stdout.txt");
        run.err = ReadBytes("stderr.txt");
        return run;
    }
};

TEST_F(ProgramTest, PrintsResultsOnStandardOutput) {
    const CliRun run = Run("q 14.2 10");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, RunCli({"q", "14.2", "10"}).out);
    EXPECT_NE(run.out.find("005 002 008 001 006 004 003 007"), std::string::npos);
}

TEST_F(ProgramTest, ExitCodesTellUsageFromFailure) {
    const CliRun usage = Run("fit");
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.out, "");
    EXPECT_EQ(usage.err.rfind("lemvo-cli: fit: missing argument", 0), 0u) << usage.err;

    const CliRun missing = Run("fit missing.pks");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
              "lemvo-cli: cannot open peak set file 'missing.pks': No such file or directory\n");

    const CliRun refused = Run("refine standard.pks --d1 101");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "lemvo-cli: Fine-tune needs d-spacings between 0 and 100 Å.\n");
}

TEST_F(ProgramTest, OutputThatCannotBeWrittenIsAFailure) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    const std::string command =
        std::string("'") + LEMVO_CLI_PATH + "' fit standard.pks >/dev/full 2>stderr.txt";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_EQ(ReadBytes("stderr.txt"), "lemvo-cli: cannot write the output\n");
}

// Running out of memory was "no columns of 2θ and counts" (or std::bad_alloc):
// it says so now. The sanitizers reserve more address space than the limit.
// A text is read holding little more than its points, so the pattern's
// points alone (16 bytes each) pass the limit of some 100 MB.
TEST_F(ProgramTest, OutOfMemorySaysSo) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit";
#else
    {
        std::ofstream big("big.xy");
        for (int i = 0; i < 7000000; ++i)
            big << 5 + i / 100000 << '.' << i % 100000 << ' ' << 100 + i % 50 << '\n';
    }
    for (const char* words : {"pattern big.xy", "peaks big.xy --d1 14 --d2 10 -o out.pks"}) {
        SCOPED_TRACE(words);
        const CliRun run =
            Run(std::string("'") + LEMVO_CLI_PATH + "' " + words, "ulimit -v 100000; ");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "lemvo-cli: big.xy: not enough memory to read it\n");
        EXPECT_FALSE(std::filesystem::exists("out.pks"));
    }
#endif
}

TEST_F(ProgramTest, HelpAndVersionPrintOnStandardOutput) {
    const CliRun help = Run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out, UsageText());
    EXPECT_NE(help.out.find("  lemvo-cli --help | --version\n"), std::string::npos) << help.out;

    const CliRun version = Run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.out, std::string("lemvo-cli ") + LEMVO_VERSION + "\n");
}

// The tool starts without the toolkit: nothing it loads, directly or through
// another library, is a Qt library (pictures are drawn by its helper).
TEST_F(ProgramTest, LoadsNoQtLibrary) {
    const std::string command = std::string("ldd '") + LEMVO_CLI_PATH + "' >ldd.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadBytes("ldd.txt");
    const std::string libraries = ReadBytes("ldd.txt");
    EXPECT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("libQt"), std::string::npos) << libraries;
}

// The pattern readers' libraries are loaded by the first command that reads a
// pattern, not at every start: the program itself needs none of them.
TEST_F(ProgramTest, StartsWithoutThePatternLibraries) {
    const std::string command = std::string("ldd '") + LEMVO_CLI_PATH + "' >ldd.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadBytes("ldd.txt");
    const std::string libraries = ReadBytes("ldd.txt");
    for (const char* library :
         {"libxy", "libz.", "libbz2", "libexpat", "libzip", "libcrypto", "libgcrypt"}) {
        EXPECT_EQ(libraries.find(library), std::string::npos) << library << " in\n" << libraries;
    }
    const CliRun pattern = Run("pattern '" LEMVO_DATA_DIR "/illite_smectite.xy'");
    EXPECT_EQ(pattern.status, 0) << pattern.err;
    EXPECT_EQ(pattern.err, "");
    EXPECT_EQ(pattern.out, RunCli({"pattern", LEMVO_DATA_DIR "/illite_smectite.xy"}).out);
}

// fit --report names the SHA-256 of the peak set file or table it read, as
// sha256sum prints it, through the digest's module (the program itself links
// no digest library); without the module the report is still written, with a note.
TEST_F(ProgramTest, FitReportNamesTheChecksumOfItsPeakFile) {
    WriteBytes("table.csv", "2theta,FWHM\n12.46,0.55\n31.50,0.62\n18.75,0.25\n");
    const struct {
        std::string command;  // shell words after the program
        std::string input;    // the file sha256sum reads
    } rows[] = {
        {"fit standard.pks --report r.html", "standard.pks"},
        {"fit table.csv --d1 14.2 --d2 10 --report r.html", "table.csv"},
        {"fit - --report r.html < standard.pks", "standard.pks"},
        {"fit - --report - < standard.pks > r.html", "standard.pks"},
    };
    for (const auto& row : rows) {
        ASSERT_EQ(std::system(("sha256sum '" + row.input + "' > sum.txt").c_str()), 0);
        const std::string sum = ReadBytes("sum.txt").substr(0, 64);
        std::filesystem::remove("r.html");
        const int raw = std::system(
            (std::string("'") + LEMVO_CLI_PATH + "' " + row.command + " 2>stderr.txt").c_str());
        ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << row.command;
        EXPECT_EQ(ReadBytes("stderr.txt"), "") << row.command;
        EXPECT_NE(ReadBytes("r.html").find("SHA-256 " + sum + "</span>"), std::string::npos)
            << row.command;
    }

    std::filesystem::create_directory("alone");
    std::filesystem::copy_file(LEMVO_CLI_PATH, "alone/lemvo-cli");
    const CliRun alone = Run("alone/lemvo-cli fit standard.pks --report r.html", "");
    EXPECT_EQ(alone.status, 0);
    EXPECT_EQ(alone.err.rfind("lemvo-cli: note: the report names no SHA-256 of standard.pks: the "
                              "SHA-256 cannot be loaded: lemvo-checksum.so is neither beside the "
                              "program nor in ",
                              0),
              0u)
        << alone.err;
    EXPECT_EQ(ReadBytes("r.html").find("SHA-256"), std::string::npos);
    EXPECT_NE(ReadBytes("r.html").find("standard.pks"), std::string::npos);
}

// A program without its module of readers still runs every command that
// reads no pattern, and refuses a pattern with the reason.
TEST_F(ProgramTest, WithoutItsModuleOnlyPatternsFail) {
    std::filesystem::create_directory("alone");
    std::filesystem::copy_file(LEMVO_CLI_PATH, "alone/lemvo-cli");
    const std::string program = (std::filesystem::current_path() / "alone/lemvo-cli").string();
    const struct {
        std::string arguments;
        int status;
        std::string err;  // how standard error begins: then the module folder
    } rows[] = {
        {"q 14.2 10", 0, ""},
        {"fit standard.pks", 0, ""},
        {"pattern '" LEMVO_DATA_DIR "/illite_smectite.xy'", 1,
         "lemvo-cli: " LEMVO_DATA_DIR
         "/illite_smectite.xy: the pattern readers cannot be loaded: lemvo-pattern-readers.so is "
         "neither beside the program nor in " +
             (std::filesystem::current_path() / "alone").string() + "/../lib/"},
    };
    for (const auto& row : rows) {
        const int raw = std::system(
            ("'" + program + "' " + row.arguments + " >stdout.txt 2>stderr.txt </dev/null")
                .c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), row.status) << row.arguments;
        const std::string err = ReadBytes("stderr.txt");
        EXPECT_EQ(err.substr(0, row.err.size()), row.err) << row.arguments;
        if (row.status == 0) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(err.substr(err.size() - 7), "/lemvo\n") << err;
        }
    }
}

// Installed as the package lays it out, the program reads zip-based files
// through the readers' module and its module of zip archives as the readers
// linked into the tests do; without the zip module it refuses them alone, in
// one line naming what is missing, and still reads every other file.
TEST_F(ProgramTest, ReadsZipBasedFilesThroughTheInstalledModules) {
    const std::filesystem::path modules = std::filesystem::path("root/usr") / LEMVO_MODULE_DIR;
    std::filesystem::create_directories("root/usr/bin");
    std::filesystem::create_directories(modules);
    std::filesystem::copy_file(LEMVO_CLI_PATH, "root/usr/bin/lemvo-cli");
    std::filesystem::copy_file(LEMVO_READERS_MODULE_PATH, modules / "lemvo-pattern-readers.so");
    std::filesystem::copy_file(LEMVO_ZIP_MODULE_PATH, modules / "lemvo-zip-archive.so");
    const std::string program =
        (std::filesystem::current_path() / "root/usr/bin/lemvo-cli").string();
    lemvo::testing::Scan scan;
    scan.count = 400;
    WriteBytes("scan.brml", lemvo::testing::BrmlFile({{scan}}));
    WriteBytes("scan.rasx", lemvo::testing::RasxFile({{scan}}));
    for (const char* command : {"pattern", "peaks"}) {
        for (const char* file : {"scan.brml", "scan.rasx"}) {
            SCOPED_TRACE(std::string(command) + " " + file);
            const CliRun run = Run("'" + program + "' " + command + " " + file, "");
            const CliRun linked = RunCli({command, file});
            EXPECT_EQ(run.status, linked.status);
            EXPECT_EQ(run.out, linked.out);
            EXPECT_EQ(run.err, linked.err);
        }
    }
    EXPECT_NE(Run("'" + program + "' pattern scan.brml", "").out.find("\nPoints:      400\n"),
              std::string::npos);

    std::filesystem::remove(modules / "lemvo-zip-archive.so");
    const CliRun refused = Run("'" + program + "' pattern scan.brml", "");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    const std::string because =
        "zip archives cannot be read: lemvo-zip-archive.so is neither "
        "beside the program nor in " +
        (std::filesystem::current_path() / "root/usr/bin").string() + "/../" + LEMVO_MODULE_DIR +
        "\n";
    EXPECT_EQ(refused.err.rfind("lemvo-cli: scan.brml: ", 0), 0u) << refused.err;
    ASSERT_GE(refused.err.size(), because.size());
    EXPECT_EQ(refused.err.substr(refused.err.size() - because.size()), because) << refused.err;
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
    const CliRun rasx = Run("'" + program + "' pattern scan.rasx", "");
    EXPECT_EQ(rasx.status, 1);
    EXPECT_NE(rasx.err.find(because), std::string::npos) << rasx.err;
    const CliRun plain =
        Run("'" + program + "' pattern '" LEMVO_DATA_DIR "/illite_smectite.xy'", "");
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
}

}  // namespace
}  // namespace lemvo::test
