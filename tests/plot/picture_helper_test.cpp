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

// A peak fit without the helper says which of its outputs cannot be made.
TEST_F(PictureHelperTest, AMissingHelperNamesThePeakFitsOutput) {
    const std::filesystem::path copy = LoneCopy();
    const struct {
        const char* words;
        const char* failure;
    } rows[] = {
        {"peaks pattern.xy --report report.html", "cannot write the report"},
        {"peaks pattern.xy --plot fit.svg", "cannot draw the fit"},
        {"peaks pattern.xy --plot fit.svg --report report.html", "cannot write the report"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.words);
        const CliRun run = Run(copy, "/nonexistent", row.words);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "lemvo-cli: " + std::string(row.failure) +
                               ": its helper 'lemvo-plot' is neither beside lemvo-cli nor on "
                               "PATH\n");
    }
}

// SVG is written by a module of its own: a helper without it beside it says
// so in one line for an SVG picture and for a web page report, which draws the
// pattern as SVG, and writes nothing, while PNG and PDF are drawn.
TEST_F(PictureHelperTest, WithoutTheSvgModuleOnlySvgFailsInOneLine) {
    const std::filesystem::path copy = LoneCopy();
    for (const char* file : {"lemvo-plot", "lemvo-pattern-readers.so", "lemvo-zip-archive.so"}) {
        std::filesystem::copy_file(kBinDir + "/" + file, copy.parent_path() / file);
    }
    const std::string pattern = "'" LEMVO_DATA_DIR "/illite_smectite.xy' --d1 17 --d2 10";
    const struct {
        std::string arguments;
        std::string output;
        bool drawn;
    } rows[] = {
        {"plot standard.pks -o plot.svg", "plot.svg", false},
        {"peaks " + pattern + " --report r.html", "r.html", false},
        {"plot standard.pks -o plot.png", "plot.png", true},
        {"plot standard.pks -o plot.pdf", "plot.pdf", true},
        {"peaks " + pattern + " --report r.pdf", "r.pdf", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments);
        const CliRun run = Run(copy, "/nonexistent", row.arguments);
        if (row.drawn) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            EXPECT_GT(std::filesystem::file_size(dir() / row.output), 0u);
            continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind("lemvo-cli: cannot write '" + row.output +
                                    "': SVG pictures cannot be written: lemvo-svg.so is neither "
                                    "beside the program nor in ",
                                0),
                  0u)
            << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir() / row.output));
    }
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
