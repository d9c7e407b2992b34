/*
 * Checks how TextReader turns bytes into lines and numbers, first from memory with tables of rows,
 * then from files. The tables fix the text rules: CR is dropped, Ctrl-Z ends the data, a leading
 * byte order mark is skipped and long lines come in pieces. The file tests show that the same
 * rules hold whatever the chunks, and that a path that is no regular file is refused without
 * waiting. Lines and tokens share one read position, so their calls can be mixed.
 */
#include "files/text_reader.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace lemvo {
namespace {

using testing::TempDir;

// Makes a fixed number of reads instead of stopping at the end, so blank lines and reads past the
// end both appear in the result as empty strings.
std::vector<std::string> ReadLines(TextReader& reader, int maxChars, int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        lines.push_back(reader.ReadLine(maxChars));
    }
    return lines;
}

// The description is for the person reading the table. The test names use the row's index, since
// GoogleTest does not accept blanks in a name.
struct LineRow {
    const char* what;
    std::string bytes;
    int maxChars;
    std::vector<std::string> expected;  // successive reads
};

class LineReaderTest : public ::testing::TestWithParam<LineRow> {};

// A row must list enough reads to use up its data, or the last check fails. Several rows add one
// empty string more, which is a read past the end.
TEST_P(LineReaderTest, ReadsLinesInTextMode) {
    const LineRow& row = GetParam();
    TextReader reader(row.bytes);
    EXPECT_EQ(ReadLines(reader, row.maxChars, static_cast<int>(row.expected.size())), row.expected);
    EXPECT_TRUE(reader.AtEnd());
}

// These lengths sit at the limits of 49 and 29 characters. A line of 48 is read together with its
// line end, so the next read gives the next line. A line of 49 fills the limit first and its LF
// stays, so the next read gives an empty string before "next". With a limit of 29 the same happens
// at 29.
const std::string k49(49, 'n');
const std::string k48(48, 'm');
const std::string k29(29, 'p');

// Some literals are split because a hex escape takes in all hex digits that follow: "\x1a" joined
// to "abc" would be one escape. The row with a zero byte passes its length, 9, as the string would
// otherwise end at the zero. Its first line gives "ab", and the "cd" behind the zero is consumed
// with the line, so the next read starts at "ef".
INSTANTIATE_TEST_SUITE_P(
    Rows, LineReaderTest,
    ::testing::Values(
        LineRow{"lf", "abc\ndef\n", 49, {"abc", "def", ""}},
        LineRow{"crlf", "abc\r\ndef\r\n", 49, {"abc", "def", ""}},
        LineRow{"no final line end", "abc\ndef", 49, {"abc", "def", ""}},
        LineRow{"stray cr vanishes", "a\rb\r\r\nc\rd", 49, {"ab", "cd"}},
        LineRow{"cr does not count toward the limit",
                "\r" + k48 + "\rx\r\nnext",
                49,
                {k48 + "x", "", "next"}},
        LineRow{"48 characters read whole", k48 + "\nnext\n", 49, {k48, "next"}},
        LineRow{"49 characters leave the lf", k49 + "\nnext\n", 49, {k49, "", "next"}},
        LineRow{"longer line continues", k49 + "tail\nnext\n", 49, {k49, "tail", "next"}},
        LineRow{"29 characters leave the lf", k29 + "\r\nnext\r\n", 29, {k29, "", "next"}},
        LineRow{
            "35 characters split 29 + 6", k29 + "123456\r\nnext\r\n", 29, {k29, "123456", "next"}},
        LineRow{"ctrl-z ends the data", "a\nb\x1a\nc\nd\n", 49, {"a", "b", "", ""}},
        LineRow{"ctrl-z at the start",
                std::string("\x1a"
                            "abc\n"),
                49,
                {""}},
        LineRow{"blank lines are lines", "\n\nx\n", 49, {"", "", "x", ""}},
        LineRow{"zero byte ends the text", std::string("ab\0cd\nef\n", 9), 49, {"ab", "ef"}},
        LineRow{"empty data", "", 49, {"", ""}},
        LineRow{"byte order mark skipped",
                "\xEF\xBB\xBF"
                "abc\r\ndef\n",
                49,
                {"abc", "def"}},
        LineRow{"only one mark skipped",
                "\xEF\xBB\xBF\xEF\xBB\xBF"
                "abc\n",
                49,
                {"\xEF\xBB\xBF"
                 "abc"}},
        LineRow{"mark past the start kept",
                "a\n\xEF\xBB\xBF"
                "b\n",
                49,
                {"a",
                 "\xEF\xBB\xBF"
                 "b"}},
        LineRow{"mark alone is empty data", "\xEF\xBB\xBF", 49, {""}}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

// Reading goes on without a crash after a failed open: lines are empty and tokens are absent, as
// with empty data. Only opened() and failed() tell the two apart.
TEST(TextReaderFile, MissingFileIsEmptyAndFailed) {
    TempDir dir;
    TextReader reader = TextReader::OpenFile(dir.File("missing.dat"));
    EXPECT_FALSE(reader.opened());
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.ReadLine(49), "");
    EXPECT_EQ(reader.ReadToken(), std::nullopt);
    EXPECT_TRUE(reader.failed());
}

// On POSIX systems a directory can be opened for reading and fails only at the read, so a
// successful open alone proves nothing.
TEST(TextReaderFile, DirectoryCountsAsUnopened) {
    TempDir dir;
    TextReader reader = TextReader::OpenFile(dir.path().string());
    EXPECT_FALSE(reader.opened());
    EXPECT_EQ(reader.ReadLine(49), "");
}

// The file is read in chunks; CR removal, line splitting and the Ctrl-Z must
// not depend on where a chunk ends.
TEST(TextReaderFile, ReadsAcrossChunks) {
    TempDir dir;
    // The CRs yield no characters at all, so a stretch of the file that comes out empty must not
    // be taken for its end.
    std::string bytes(70000, '\r');
    bytes += "abc\r\n";
    bytes += std::string(131072, 'x');
    bytes +=
        "\r\nlast\x1a"
        "after\n";
    dir.Write("big.dat", bytes);

    TextReader reader = TextReader::OpenFile(dir.File("big.dat"));
    ASSERT_TRUE(reader.opened());
    EXPECT_EQ(reader.ReadLine(49), "abc");
    std::string longLine;
    // 131072 is 2674 times 49 plus 46, so the last part has 46 characters and takes the line end
    // with it. The break on a short part is needed, as the next read would already append "last".
    for (std::string part; !(part = reader.ReadLine(49)).empty();) {
        longLine += part;
        if (part.size() < 49) {
            break;
        }
    }
    EXPECT_EQ(longLine, std::string(131072, 'x'));
    EXPECT_EQ(reader.ReadLine(49), "last");
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.ReadLine(49), "");
}

// A file and the same bytes in memory read alike, the leading mark included.
TEST(TextReaderFile, ByteOrderMarkOfAFileIsSkipped) {
    TempDir dir;
    dir.Write("bom.pks",
              "\xEF\xBB\xBF"
              "6.22\r\nabc\r\n");
    TextReader lines = TextReader::OpenFile(dir.File("bom.pks"));
    EXPECT_EQ(lines.ReadLine(29), "6.22");
    EXPECT_EQ(lines.ReadLine(29), "abc");
    // A second reader starts at the beginning again, so the mark is also met by ReadToken as the
    // first call.
    TextReader tokens = TextReader::OpenFile(dir.File("bom.pks"));
    EXPECT_EQ(tokens.ReadToken(), 6.22f);
}

// The file is made by a function, not named in the table, because its directory does not exist
// until the test body runs. A plain function pointer takes both the named helpers and lambdas
// without captures.
struct SpecialFileRow {
    const char* what;
    // Makes the special file in `dir` and returns its name; empty to skip.
    std::string (*make)(const TempDir& dir);
    TextReader::OpenFailure failure;
};

class SpecialFileTest : public ::testing::TestWithParam<SpecialFileRow> {};

// Only regular files are read. A FIFO without a writer would block the open
// and the read for good, /dev/zero never ends: both must fail at once, as a
// file that cannot be opened (a regression hangs here until the test's time
// limit).
TEST_P(SpecialFileTest, IsAFileThatCannotBeOpened) {
    const SpecialFileRow& row = GetParam();
    TempDir dir;
    const std::string name = row.make(dir);
    if (name.empty()) {
        GTEST_SKIP() << row.what << " cannot be made here";
    }
    TextReader reader = TextReader::OpenFile(name);
    EXPECT_FALSE(reader.opened());
    EXPECT_EQ(reader.openFailure(), row.failure);
    // No system call is blamed: the kind of file is the reason, so the message is the reader's own
    // and not one from strerror.
    EXPECT_EQ(reader.openError(), 0);
    EXPECT_EQ(reader.OpenFailureReason(), row.failure == TextReader::OpenFailure::kDirectory
                                              ? "it is a directory"
                                              : "it is not a regular file");
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.ReadLine(49), "");
    EXPECT_EQ(reader.ReadToken(), std::nullopt);
}

std::string MakeFifo(const TempDir& dir) {
    return ::mkfifo(dir.File("f.pks").c_str(), 0600) == 0 ? dir.File("f.pks") : std::string();
}

// Opening follows the link, so the kind that counts is the device's. The device is checked first
// because a link to nothing can be created too, and the row would then fail as a missing file.
std::string MakeLinkTo(const TempDir& dir, const char* device) {
    if (!std::filesystem::exists(device)) {
        return {};
    }
    std::filesystem::create_symlink(device, dir.path() / "minerals.dat");
    return dir.File("minerals.dat");
}

// /dev/null would pass for an empty file if a successful open were enough, so it has a row of its
// own.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SpecialFileTest,
    ::testing::Values(
        SpecialFileRow{"a FIFO", MakeFifo, TextReader::OpenFailure::kNotRegular},
        SpecialFileRow{"a link to /dev/zero",
                       [](const TempDir& dir) { return MakeLinkTo(dir, "/dev/zero"); },
                       TextReader::OpenFailure::kNotRegular},
        SpecialFileRow{"/dev/null", [](const TempDir&) { return std::string("/dev/null"); },
                       TextReader::OpenFailure::kNotRegular},
        SpecialFileRow{"a directory", [](const TempDir& dir) { return dir.path().string(); },
                       TextReader::OpenFailure::kDirectory}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

TEST(TextReaderFile, MissingFileGivesTheSystemsReason) {
    TempDir dir;
    TextReader reader = TextReader::OpenFile(dir.File("missing.pks"));
    EXPECT_EQ(reader.openFailure(), TextReader::OpenFailure::kSystem);
    EXPECT_EQ(reader.openError(), ENOENT);
    // Compared with strerror and not with a literal, as the wording belongs to the platform.
    EXPECT_EQ(reader.OpenFailureReason(), std::strerror(ENOENT));
}

TEST(TextReaderFile, FileReadsLikeItsBytes) {
    TempDir dir;
    dir.Write("a.dat", "one\r\n2.5\r\n");
    TextReader reader = TextReader::OpenFile(dir.File("a.dat"));
    EXPECT_TRUE(reader.opened());
    EXPECT_EQ(reader.ReadLine(49), "one");
    EXPECT_EQ(reader.ReadToken(), 2.5f);
    EXPECT_FALSE(reader.AtEnd());  // the token leaves its line end
    // Takes what is left of the number's line, which is nothing but its end. A caller that goes
    // from tokens to lines therefore gets one empty string first.
    EXPECT_EQ(reader.ReadLine(49), "");
    EXPECT_TRUE(reader.AtEnd());
}

struct TokenRow {
    const char* what;
    std::string bytes;
    std::vector<std::optional<float>> expected;  // successive extractions
};

class TokenReaderTest : public ::testing::TestWithParam<TokenRow> {};

TEST_P(TokenReaderTest, ExtractsNumbers) {
    const TokenRow& row = GetParam();
    TextReader reader(row.bytes);
    std::vector<std::optional<float>> got;
    // Goes on after a failure, which is how the rows show that a failed reader stays failed.
    for (std::size_t i = 0; i < row.expected.size(); ++i) {
        got.push_back(reader.ReadToken());
    }
    EXPECT_EQ(got, row.expected);
}

constexpr float kMax = std::numeric_limits<float>::max();
// Empty, which is what ReadToken returns when there is no number to take.
const std::optional<float> kFail;

// A token ends at the first character that cannot continue it, and that character stays: "12abc 3"
// gives 12, then fails at the "a" and never reaches 3, while "1.5.5" gives 1.5 and then .5. An
// exponent letter is taken before its digits are seen, so "1e 5" fails instead of giving 1. Values
// beyond the float range become the largest float with their sign and do not count as failures, so
// 4e38 gives kMax and reading goes on.
INSTANTIATE_TEST_SUITE_P(
    Rows, TokenReaderTest,
    ::testing::Values(TokenRow{"forms",
                               "1 2.5 -3 +4 .5 6. 1e3 1E-2 2e+1 -.25e1",
                               {1.0f, 2.5f, -3.0f, 4.0f, 0.5f, 6.0f, 1000.0f, 0.01f, 20.0f, -2.5f}},
                      TokenRow{
                          "white space and line ends", "\t\v\f 7\r\n\n\n 8", {7.0f, 8.0f, kFail}},
                      TokenRow{"not a number fails for good", "abc 1 2", {kFail, kFail, kFail}},
                      TokenRow{"failure after a number", "1 abc 2", {1.0f, kFail, kFail}},
                      TokenRow{"rest of a token stays", "12abc 3", {12.0f, kFail, kFail}},
                      TokenRow{"exponent letter without digits", "1e 5", {kFail, kFail}},
                      TokenRow{"exponent sign without digits", "1e+ 5", {kFail, kFail}},
                      TokenRow{"exponent letter before text", "2 1ex", {2.0f, kFail}},
                      TokenRow{"point alone", ". 1", {kFail, kFail}},
                      TokenRow{"sign alone", "- 1", {kFail, kFail}},
                      TokenRow{"point starts the next token", "1.5.5", {1.5f, 0.5f}},
                      TokenRow{"beyond the float range",
                               "3e38 4e38 -1e39 1e99999999999999999999",
                               {3e38f, kMax, -kMax, kMax}},
                      TokenRow{"ctrl-z ends the data", "1 2\x1a 3", {1.0f, 2.0f, kFail}},
                      TokenRow{"cr inside a number vanishes", "1\r2 3", {12.0f, 3.0f}},
                      TokenRow{"end of data fails", "", {kFail}},
                      TokenRow{"byte order mark skipped",
                               "\xEF\xBB\xBF"
                               "6.22\r\n12.46",
                               {6.22f, 12.46f}},
                      TokenRow{"mark before a blank skipped",
                               "\xEF\xBB\xBF"
                               " 1",
                               {1.0f}}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

}  // namespace
}  // namespace lemvo
