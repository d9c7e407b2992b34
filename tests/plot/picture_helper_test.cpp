// lemvo-cli hands a command line that draws to its helper lemvo-plot: found
// beside the program, else on PATH, and a clear failure where there is none.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/cli/cli_fixture.h"
#include "tests/files/comma_locale.h"

namespace lemvo::test {
namespace {

class PictureHelperTest : public CliTest {
  protected:
    // Runs `program` with the shell words `arguments` and PATH set to `path`.
    CliRun Run(const std::filesystem::path& program, const std::string& path,
               const std::string& arguments) {
        const std::string command = "PATH='" + path + "' '" + program.string() + "' " + arguments +
                                    " >stdout.txt 2>stderr.txt </dev/null";
        const int raw = std::system(command.c_str());
        CliRun run;
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = ReadBytes("stdout.txt");
        run.err = ReadBytes("stderr.txt");
        return run;
    }

    // A copy of lemvo-cli in a directory of its own, without the helper.
    std::filesystem::path LoneCopy() {
        std::filesystem::create_directory(dir() / "alone");
        const std::filesystem::path copy = dir() / "alone" / "lemvo-cli";
        std::filesystem::copy_file(LEMVO_CLI_PATH, copy);
        return copy;
    }
};

const std::string kBinDir = std::filesystem::path(LEMVO_CLI_PATH).parent_path().string();

TEST_F(PictureHelperTest, TheHelperBesideTheProgramDrawsEvenOffPath) {
    const CliRun run = Run(LEMVO_CLI_PATH, "/nonexistent", "plot standard.pks -o plot.svg");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadBytes(dir() / "plot.svg").rfind("<?xml", 0), 0u);
}

TEST_F(PictureHelperTest, WithoutOneBesideItTheHelperOnPathDraws) {
    const CliRun run = Run(LoneCopy(), "/nonexistent:" + kBinDir, "plot standard.pks -o plot.svg");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(dir() / "plot.svg").rfind("<?xml", 0), 0u);
}

// Only drawing needs the helper: the other commands run as before.
TEST_F(PictureHelperTest, AMissingHelperFailsTheDrawingInOneLine) {
    const std::filesystem::path copy = LoneCopy();
    const CliRun plot = Run(copy, "/nonexistent", "plot standard.pks -o plot.svg");
    EXPECT_EQ(plot.status, 1);
    EXPECT_EQ(plot.out, "");
    EXPECT_EQ(plot.err,
              "lemvo-cli: cannot plot: its helper 'lemvo-plot' is neither beside lemvo-cli nor on "
              "PATH\n");
    EXPECT_FALSE(std::filesystem::exists(dir() / "plot.svg"));

    const CliRun q = Run(copy, "/nonexistent", "q 14.2 10");
    EXPECT_EQ(q.status, 0) << q.err;
    EXPECT_NE(q.out.find("005 002 008 001 006 004 003 007"), std::string::npos);
}

// What the helper prints comes out through lemvo-cli on the same streams.
TEST_F(PictureHelperTest, TheHelpersStreamsAndStatusPassThrough) {
    const CliRun run = Run(LEMVO_CLI_PATH, "/nonexistent", "plot missing.pks -o plot.svg");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "lemvo-cli: cannot open peak set file 'missing.pks': No such file or directory\n");
}

// On a German desktop without a runtime directory, as a login over ssh may
// leave it: the legend keeps its decimal point and a successful run prints
// nothing on standard error.
TEST_F(PictureHelperTest, CommaLocaleKeepsThePointAndTheToolkitQuiet) {
    const std::string command = "env -u XDG_RUNTIME_DIR LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 '" +
                                std::string(LEMVO_CLI_PATH) +
                                "' plot standard.pks -o plot.svg >stdout.txt 2>stderr.txt "
                                "</dev/null";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    EXPECT_EQ(ReadBytes("stdout.txt"), "");
    EXPECT_EQ(ReadBytes("stderr.txt"), "");
    const std::string svg = ReadBytes("plot.svg");
    EXPECT_NE(svg.find("R = 0.996     D1 = 14.200 Å    D2 = 10.000 Å    mean size = 678 Å"),
              std::string::npos);
    EXPECT_NE(svg.find(">0.030<"), std::string::npos);
    // No text of the picture holds a decimal comma.
    EXPECT_FALSE(testing::HasDecimalComma(testing::SvgTexts(svg)));
}

// A failed write of the helper gives the system's reason in the words lemvo-cli
// uses for its own files, not in the desktop's language.
TEST_F(PictureHelperTest, CommaLocaleFailureSpeaksAsLemvoCli) {
    const std::string command = "env LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 '" +
                                std::string(LEMVO_CLI_PATH) +
                                "' plot standard.pks -o missing/plot.svg >stdout.txt "
                                "2>stderr.txt </dev/null";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_EQ(ReadBytes("stderr.txt"),
              "lemvo-cli: cannot write 'missing/plot.svg': cannot create a file in 'missing': No "
              "such file or directory\n");
}

}  // namespace
}  // namespace lemvo::test
