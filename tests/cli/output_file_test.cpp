// -o: the peak set written back through the atomic write, and read again.

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include <optional>

#include "files/stream_number.h"
#include "tests/cli/cli_fixture.h"
#include "tests/cli/json_value.h"
#include "tests/files/ordinary_user.h"
#include "tests/model/worked_example.h"

namespace lemvo::test {
namespace {

// Lines 1-16 of the sample file as read, with CR LF line ends.
std::string SampleFieldLines() {
    return WorkedPksText(16);
}

class OutputFileTest : public CliTest {};

TEST_F(OutputFileTest, FitWritesTheTextsAsReadAndTheResultingPair) {
    const CliRun run =
        RunCli({"fit", "standard.pks", "--orders", "2,5", "--d1", "14.5", "-o", "out.pks"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The selection is not part of the file; D1 is the replaced one.
    EXPECT_EQ(ReadBytes("out.pks"), SampleFieldLines() + "14.5\r\n10\r\n");

    // Reading it back gives what the replacements gave (the selection derived again).
    EXPECT_EQ(RunCli({"fit", "out.pks"}).out, RunCli({"fit", "standard.pks", "--d1", "14.5"}).out);
}

TEST_F(OutputFileTest, FitWritesOddTextsUnchanged) {
    // Texts that are no numbers and empty lines go back as they stand.
    std::string emptyLines;
    std::string emptyCrLfLines;
    for (int i = 0; i < 13; ++i) {
        emptyLines += "\n";
        emptyCrLfLines += "\r\n";
    }
    WriteBytes("odd.pks", "12.5\n\nabc\n" + emptyLines + "7\n-3.5e1\n");
    ASSERT_EQ(RunCli({"fit", "odd.pks", "-o", "odd-out.pks"}).status, 0);
    EXPECT_EQ(ReadBytes("odd-out.pks"), "12.5\r\n\r\nabc\r\n" + emptyCrLfLines + "7\r\n-35\r\n");
}

TEST_F(OutputFileTest, RefineWritesTheBestPair) {
    const CliRun json = RunCli({"refine", "standard.pks", "--json", "-o", "best.pks"});
    ASSERT_EQ(json.status, 0) << json.err;
    const std::optional<JsonValue> value = ParseJson(json.out);
    ASSERT_TRUE(value);
    const float d1 = std::strtof((*value)["best"]["d1"].text.c_str(), nullptr);
    const float d2 = std::strtof((*value)["best"]["d2"].text.c_str(), nullptr);
    EXPECT_EQ(ReadBytes("best.pks"), SampleFieldLines() + FormatStreamNumber(d1) + "\r\n" +
                                         FormatStreamNumber(d2) + "\r\n");
    EXPECT_EQ(ReadBytes("best.pks").substr(SampleFieldLines().size()),
              "14.646688\r\n10.306682\r\n");
}

TEST_F(OutputFileTest, OutputMayReplaceTheInputFile) {
    const CliRun run = RunCli({"fit", "standard.pks", "--d2", "10.5", "-o", "standard.pks"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes("standard.pks"), SampleFieldLines() + "14.2\r\n10.5\r\n");
}

TEST_F(OutputFileTest, FailedWriteIsReportedAndLeavesNothingBehind) {
    const CliRun run = RunCli({"fit", "standard.pks", "-o", "no-such-dir/out.pks"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("lemvo-cli: cannot write 'no-such-dir/out.pks'", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);  // one line
    EXPECT_FALSE(std::filesystem::exists("no-such-dir"));
}

TEST_F(OutputFileTest, DirectoryAsOutputIsRefusedAndKept) {
    std::filesystem::create_directory("taken.pks");
    WriteBytes("taken.pks/inside", "keep");
    const CliRun run = RunCli({"refine", "standard.pks", "-o", "taken.pks"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("lemvo-cli: cannot write 'taken.pks'", 0), 0u) << run.err;
    EXPECT_EQ(ReadBytes("taken.pks/inside"), "keep");
    // No temporary file is left beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir())) {
        ++entries;
    }
    EXPECT_EQ(entries, 3);  // standard.pks, minerals.dat, taken.pks
}

// As an ordinary user: a file the user may not write is refused with the
// system's reason and kept byte for byte; a file the user may not read says
// why. Each message names its file once.
TEST_F(OutputFileTest, PermissionsAreRespectedAndTheReasonGiven) {
    const std::optional<testing::OrdinaryUser> user = testing::FindOrdinaryUser();
    if (!user) {
        GTEST_SKIP() << testing::NoOrdinaryUserMessage();
    }
    testing::GiveTo(dir(), *user);
    const std::string seen = testing::RunAs(*user, [] {
        WriteBytes("ro.pks", "old\r\n");
        ::chmod("ro.pks", 0444);
        WriteBytes("secret.pks", ReadBytes("standard.pks"));
        ::chmod("secret.pks", 0200);
        const CliRun write = RunCli({"fit", "standard.pks", "-o", "ro.pks"});
        const CliRun read = RunCli({"fit", "secret.pks"});
        return std::to_string(write.status) + " " + write.err + ReadBytes("ro.pks") +
               std::to_string(read.status) + " " + read.err;
    });
    EXPECT_EQ(seen,
              "1 lemvo-cli: cannot write 'ro.pks': Permission denied\n"
              "old\r\n"
              "1 lemvo-cli: cannot open peak set file 'secret.pks': Permission denied\n");
}

TEST_F(OutputFileTest, WriteFailureNamesThePathOnce) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    std::filesystem::create_symlink("/dev/full", "full.pks");
    const CliRun run = RunCli({"fit", "standard.pks", "-o", "full.pks"});
    EXPECT_EQ(run.status, 1);
    // A device is written in place, so the reason is the device's own.
    EXPECT_EQ(run.err, "lemvo-cli: cannot write 'full.pks': No space left on device\n");
}

}  // namespace
}  // namespace lemvo::test
