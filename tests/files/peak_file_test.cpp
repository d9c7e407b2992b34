/*
 * Checks peak set files in both directions: field texts composed into eighteen CRLF lines, and
 * files read back into peaks and d-spacings. Two ways of reading are kept apart. The line reader
 * puts each text in the field of its line number, and ApplyPeakFileLines then overwrites peaks,
 * d-spacings and selection alike. The token reader takes up to sixteen numbers wherever the line
 * ends fall, stops at the first failure with the old values kept from there on, and leaves the
 * selection to DeriveSelection. Many cases are the worked example with one line changed.
 */
#include "files/peak_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "tests/model/worked_example.h"

namespace lemvo {
namespace {

using testing::ReadBytes;
using testing::TempDir;

// The worked example as a user types it into the dialog's fields.
const PeakFieldTexts kExampleTexts = [] {
    PeakFieldTexts texts;
    // The size of `texts` stops the copy after the sixteen field texts. The two d-spacings are no
    // field texts here; ExampleFileLines adds them.
    std::copy_n(test::kWorkedFileLines.begin(), texts.size(), texts.begin());
    return texts;
}();
const OrderFloats kExamplePositions = {6.22f,  12.46f, 18.75f, 25.08f,
                                       31.50f, 38.00f, 44.62f, 51.38f};
const OrderFloats kExampleBreadths = {0.40f, 0.55f, 0.25f, 0.33f, 0.62f, 0.36f, 0.22f, 0.55f};

// The last line gets its `end` too, as in a written file, so no case built here has an
// unterminated last line.
std::string Join(const std::vector<std::string>& lines, const std::string& end) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + end;
    }
    return text;
}

// Index 0 to 7 are the positions, 8 to 15 the breadths, 16 is D1 and 17 is D2. The writer renders
// 10.0f as "10", so "10.0" here would break the byte comparisons.
std::vector<std::string> ExampleFileLines() {
    std::vector<std::string> lines(kExampleTexts.begin(), kExampleTexts.end());
    lines.push_back("14.2");
    lines.push_back("10");
    return lines;
}

// Lines absent from a short list stay empty and lines past the array's end are dropped, which is
// what the reader is expected to do with files of other lengths.
PeakFileLines ToLines(const std::vector<std::string>& lines) {
    PeakFileLines result;
    for (std::size_t i = 0; i < lines.size() && i < result.size(); ++i) {
        result[i] = lines[i];
    }
    return result;
}

TEST(PeakFile, CurrentFileNameStartsAsStandar) {
    // Spelled without a final d, unlike the sample standard.pks, so the two are different files.
    // Completing the word would change the name this test holds fixed.
    EXPECT_EQ(CurrentPeakFileName, "standar.pks");
}

struct NameRow {
    std::string name;
    std::string composed;
};

class ComposeNameTest : public ::testing::TestWithParam<NameRow> {};

TEST_P(ComposeNameTest, AppendsTheExtension) {
    EXPECT_EQ(ComposePeakFileName(GetParam().name), GetParam().composed);
}

// The extension is added even where one is present, so "run1.pks" becomes "run1.pks.pks". The name
// is cut to 19 characters first: the fourth row has exactly 19 and stays whole, the fifth loses
// its last four, "ters", before ".pks" follows.
INSTANTIATE_TEST_SUITE_P(
    Rows, ComposeNameTest,
    ::testing::Values(NameRow{"run1", "run1.pks"}, NameRow{"run1.pks", "run1.pks.pks"},
                      NameRow{"", ".pks"},
                      NameRow{"a name of 19 chars.", "a name of 19 chars..pks"},
                      NameRow{"a name of 24 characters", "a name of 24 charac.pks"}));

// The sample file is exactly what the program writes for the worked example.
TEST(PeakFile, SampleFileIsWhatTheProgramWrites) {
    EXPECT_EQ(ComposePeakFileText(kExampleTexts, 14.2f, 10.0f),
              ReadBytes(LEMVO_DATA_DIR "/standard.pks"));
    // Comparing with the lines as well shows that the sample file itself has CRLF ends, the last
    // line included, and was not merely matched by a writer with the same deviation.
    EXPECT_EQ(ComposePeakFileText(kExampleTexts, 14.2f, 10.0f), Join(ExampleFileLines(), "\r\n"));
}

TEST(PeakFile, SampleFileReadsAsTheWorkedExample) {
    PeakSet peaks;
    DSpacingPair pair;
    PeakFileLines lines = ReadPeakFileLines(LEMVO_DATA_DIR "/standard.pks");
    EXPECT_EQ(lines, ToLines(ExampleFileLines()));
    // Nothing else sets the selection in this test, so the eight ones below show that applying the
    // lines derives it too.
    ApplyPeakFileLines(lines, peaks, pair);
    EXPECT_EQ(peaks.position, kExamplePositions);
    EXPECT_EQ(peaks.breadth, kExampleBreadths);
    EXPECT_EQ(pair.D1, 14.2f);
    EXPECT_EQ(pair.D2, 10.0f);
    EXPECT_EQ(peaks.selected, (OrderFlags{1, 1, 1, 1, 1, 1, 1, 1}));
}

TEST(PeakFile, SavedTextsComeBackUnchanged) {
    TempDir dir;
    PeakFieldTexts texts = kExampleTexts;
    // One changed number, one empty field and one text that is no number. The file keeps them as
    // typed; only applying the lines turns "" and "abc" into 0, which deselects orders 2 and 3
    // although their breadths are still positive.
    texts[0] = "12.5";
    texts[1] = "";
    texts[2] = "abc";
    const std::string path = dir.File("run1.pks");
    ASSERT_TRUE(WritePeakFile(path, texts, 14.2f, 10.0f).ok);

    std::vector<std::string> expectedLines(texts.begin(), texts.end());
    expectedLines.push_back("14.2");
    expectedLines.push_back("10");
    EXPECT_EQ(ReadBytes(path), Join(expectedLines, "\r\n"));

    PeakFileLines lines = ReadPeakFileLines(path);
    EXPECT_EQ(lines, ToLines(expectedLines));
    PeakSet peaks;
    DSpacingPair pair;
    ApplyPeakFileLines(lines, peaks, pair);
    EXPECT_EQ(peaks.position[Order(1)], 12.5f);
    EXPECT_EQ(peaks.position[Order(2)], 0.0f);
    EXPECT_EQ(peaks.position[Order(3)], 0.0f);
    EXPECT_EQ(peaks.selected, (OrderFlags{1, 0, 0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(pair.D1, 14.2f);
    EXPECT_EQ(pair.D2, 10.0f);
}

// A field text is written as the field is read: its first 19 characters; bytes
// that would break the line structure are left out.
TEST(PeakFile, WritesFieldTextsAsLines) {
    PeakFieldTexts texts{};
    texts[0] = "12.345678901234567890123";
    texts[1] = "1\r\n2";
    // The literal is split so that the hex escape cannot take in the 4, nor the octal escape the
    // 5. The explicit length 5 keeps the text from ending at the NUL.
    texts[2] = std::string(
        "3\x1a"
        "4\0"
        "5",
        5);
    std::string text = ComposePeakFileText(texts, 0.0f, -0.0f);
    std::vector<std::string> expected(18, "");
    // Nineteen characters: "12." and sixteen digits. In the next two texts the CR, LF, Ctrl-Z and
    // NUL vanish without a replacement, so their neighbours join up.
    expected[0] = "12.3456789012345678";
    expected[1] = "12";
    expected[2] = "345";
    expected[16] = "0";
    // The sign of a negative zero is written, although -0.0f compares equal to 0.0f.
    expected[17] = "-0";
    EXPECT_EQ(text, Join(expected, "\r\n"));
}

struct LinesRow {
    const char* what;
    std::string bytes;
    std::vector<std::string> expected;  // the 18 texts (missing ones empty)
};

class PeakLinesTest : public ::testing::TestWithParam<LinesRow> {};

TEST_P(PeakLinesTest, ReadsEighteenTexts) {
    const LinesRow& row = GetParam();
    TempDir dir;
    dir.Write("picked.pks", row.bytes);
    EXPECT_EQ(ReadPeakFileLines(dir.File("picked.pks")), ToLines(row.expected));
}

// The texts read from the example file whose first line is split in two:
// every later field takes the line before its own.
std::vector<std::string> SplitFirst(const std::string& head, const std::string& tail) {
    // The insertion makes nineteen lines and the resize drops the last, "10". Position 2 therefore
    // holds `tail`, D1 gets "0.55" from breadth 8 and D2 gets "14.2".
    std::vector<std::string> lines = ExampleFileLines();
    lines[0] = tail;
    lines.insert(lines.begin(), head);
    lines.resize(18);
    return lines;
}

// 29 characters are the most the reader takes as one line. A 35-character line gives 29 and then
// its last six, "234567"; a line of exactly 29 leaves its line end unread, which then counts as an
// empty line of its own.
const std::string k29(29, '1');
const std::string k35 = k29 + "234567";

std::vector<std::string> WithFirst(const std::string& first) {
    std::vector<std::string> lines = ExampleFileLines();
    lines[0] = first;
    return lines;
}

// In the stray CR row, substr(5) removes "6.22" and its LF, and the text in front replaces them
// with CRs inside and doubled at the end; the reader drops each CR. In the Ctrl-Z row the "3" is
// never reached, though the "2" on the same line as the mark still counts.
INSTANTIATE_TEST_SUITE_P(
    Rows, PeakLinesTest,
    ::testing::Values(
        LinesRow{"crlf", Join(ExampleFileLines(), "\r\n"), ExampleFileLines()},
        LinesRow{"lf", Join(ExampleFileLines(), "\n"), ExampleFileLines()},
        LinesRow{"stray cr", "6.\r22\r\r\n" + Join(ExampleFileLines(), "\n").substr(5),
                 ExampleFileLines()},
        LinesRow{"lines past 18 ignored", Join(ExampleFileLines(), "\r\n") + "extra\r\nmore\r\n",
                 ExampleFileLines()},
        LinesRow{"16 lines",
                 Join(std::vector<std::string>(kExampleTexts.begin(), kExampleTexts.end()), "\r\n"),
                 std::vector<std::string>(kExampleTexts.begin(), kExampleTexts.end())},
        LinesRow{"35-character first line", Join(WithFirst(k35), "\r\n"),
                 SplitFirst(k29, "234567")},
        LinesRow{"29-character first line", Join(WithFirst(k29), "\r\n"), SplitFirst(k29, "")},
        LinesRow{"ctrl-z ends the data", "1\r\n2\x1a\r\n3\r\n", {"1", "2"}},
        LinesRow{"empty file", "", {}}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

TEST(PeakFile, SixteenLineFileClearsTheDSpacings) {
    TempDir dir;
    dir.Write("short.pks",
              Join(std::vector<std::string>(kExampleTexts.begin(), kExampleTexts.end()), "\r\n"));
    PeakSet peaks;
    DSpacingPair pair{14.2f, 10.0f};
    ApplyPeakFileLines(ReadPeakFileLines(dir.File("short.pks")), peaks, pair);
    EXPECT_EQ(pair.D1, 0.0f);
    EXPECT_EQ(pair.D2, 0.0f);
    EXPECT_EQ(peaks.position, kExamplePositions);
}

TEST(PeakFile, UnreadableFileZeroesEverything) {
    TempDir dir;
    PeakFileLines lines = ReadPeakFileLines(dir.File("missing.pks"));
    EXPECT_EQ(lines, PeakFileLines{});
    // Filled beforehand, because a default PeakSet could not show the difference between zeroing
    // and doing nothing. The token reader does the opposite with a missing file and keeps the
    // values.
    PeakSet peaks{kExamplePositions, kExampleBreadths, {1, 1, 1, 1, 1, 1, 1, 1}};
    DSpacingPair pair{14.2f, 10.0f};
    ApplyPeakFileLines(lines, peaks, pair);
    EXPECT_EQ(peaks.position, OrderFloats{});
    EXPECT_EQ(peaks.breadth, OrderFloats{});
    EXPECT_EQ(peaks.selected, OrderFlags{});
    EXPECT_EQ(pair.D1, 0.0f);
    EXPECT_EQ(pair.D2, 0.0f);
}

struct DefaultRow {
    const char* what;
    std::string bytes;
    OrderFloats positions;
    OrderFloats breadths;
};

class DefaultValuesTest : public ::testing::TestWithParam<DefaultRow> {};

constexpr float kOld = -7.0f;  // what the fields held before the read
// A negative value occurs in none of the files, so a field still holding it was certainly not
// written.
const OrderFloats kOldValues = {kOld, kOld, kOld, kOld, kOld, kOld, kOld, kOld};

TEST_P(DefaultValuesTest, ExtractsSixteenNumbers) {
    const DefaultRow& row = GetParam();
    TempDir dir;
    dir.Write("standard.pks", row.bytes);
    // The alternating flags match no selection the values could lead to, so a reader that derived
    // the selection itself would be noticed.
    PeakSet peaks{kOldValues, kOldValues, {1, 0, 1, 0, 1, 0, 1, 0}};
    ReadDefaultPeakValues(dir.File("standard.pks"), peaks);
    OrderFloats positions = row.positions;
    OrderFloats breadths = row.breadths;
    EXPECT_EQ(peaks.position, positions);
    EXPECT_EQ(peaks.breadth, breadths);
    // The selection is the dialog's to derive afterwards.
    EXPECT_EQ(peaks.selected, (OrderFlags{1, 0, 1, 0, 1, 0, 1, 0}));
}

// `index` counts from 0, so 10 is the breadth of order 3 and 3 is the position of order 4.
std::vector<std::string> WithLine(std::size_t index, const std::string& text) {
    std::vector<std::string> lines = ExampleFileLines();
    lines[index] = text;
    return lines;
}

// White space separates tokens, so an empty line is no value: without 0.25 at index 10 the later
// breadths move up one place and D1, 14.2, becomes the sixteenth number. A bad token ends the
// reading: "x25.08" at index 3 leaves positions 1 to 3 new and the rest at -7. "1e" fails as a
// whole and is not read as 1.
INSTANTIATE_TEST_SUITE_P(
    Rows, DefaultValuesTest,
    ::testing::Values(
        DefaultRow{"worked example", Join(ExampleFileLines(), "\r\n"), kExamplePositions,
                   kExampleBreadths},
        DefaultRow{"line boundaries carry no meaning",
                   "6.22 12.46\t18.75\n\n25.08 31.50 38.00 44.62 51.38 0.40 0.55 0.25 0.33 0.62 "
                   "0.36 0.22 0.55",
                   kExamplePositions, kExampleBreadths},
        DefaultRow{"empty breadth line shifts D1 into breadth 8",
                   Join(WithLine(10, ""), "\r\n"),
                   kExamplePositions,
                   {0.40f, 0.55f, 0.33f, 0.62f, 0.36f, 0.22f, 0.55f, 14.2f}},
        DefaultRow{"abc first line keeps every value", Join(WithLine(0, "abc"), "\r\n"), kOldValues,
                   kOldValues},
        DefaultRow{"failure keeps the rest",
                   Join(WithLine(3, "x25.08"), "\r\n"),
                   {6.22f, 12.46f, 18.75f, kOld, kOld, kOld, kOld, kOld},
                   kOldValues},
        DefaultRow{"exponent without digits fails",
                   Join(WithLine(1, "1e"), "\r\n"),
                   {6.22f, kOld, kOld, kOld, kOld, kOld, kOld, kOld},
                   kOldValues},
        DefaultRow{"short file keeps the rest",
                   "1 2 3",
                   {1.0f, 2.0f, 3.0f, kOld, kOld, kOld, kOld, kOld},
                   kOldValues}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

TEST(PeakFile, MissingDefaultFileKeepsEveryValue) {
    TempDir dir;
    PeakSet peaks{kExamplePositions, kExampleBreadths, {}};
    ReadDefaultPeakValues(dir.File("standard.pks"), peaks);
    EXPECT_EQ(peaks.position, kExamplePositions);
    EXPECT_EQ(peaks.breadth, kExampleBreadths);
}

struct SelectionRow {
    float position;
    float breadth;
    int selected;
};

class DeriveSelectionTest : public ::testing::TestWithParam<SelectionRow> {};

TEST_P(DeriveSelectionTest, SelectsOrdersWithBothValuesPositive) {
    const SelectionRow& row = GetParam();
    // Starting from both 0 and 1 shows that the flag is set as well as cleared, whatever it held
    // before.
    for (int start = 0; start <= 1; ++start) {
        PeakSet peaks;
        peaks.position[Order(3)] = row.position;
        peaks.breadth[Order(3)] = row.breadth;
        peaks.selected.fill(static_cast<std::int16_t>(start));
        DeriveSelection(peaks);
        EXPECT_EQ(peaks.selected[Order(3)], row.selected);
        EXPECT_EQ(peaks.selected[Order(1)], 0);  // position and breadth 0
    }
}

// Both values must be strictly above zero. 1e-45f rounds to the smallest positive float and still
// counts, while -0.0f equals zero and a NaN fails any such comparison.
INSTANTIATE_TEST_SUITE_P(
    Rows, DeriveSelectionTest,
    ::testing::Values(SelectionRow{6.22f, 0.40f, 1}, SelectionRow{1e-45f, 1e-45f, 1},
                      SelectionRow{0.0f, 0.40f, 0}, SelectionRow{6.22f, 0.0f, 0},
                      SelectionRow{-6.22f, 0.40f, 0}, SelectionRow{6.22f, -0.40f, 0},
                      SelectionRow{-0.0f, 0.40f, 0}, SelectionRow{std::nanf(""), 0.40f, 0}));

TEST(PeakFile, TokenAndLineReadersWorkOnMemory) {
    TextReader lineReader("1\n2\n");
    PeakFileLines lines = ReadPeakLines(lineReader);
    EXPECT_EQ(lines[0], "1");
    EXPECT_EQ(lines[1], "2");
    EXPECT_EQ(lines[2], "");

    TextReader tokenReader("1 2");
    PeakSet peaks;
    ReadDefaultPeakTokens(tokenReader, peaks);
    EXPECT_EQ(peaks.position[Order(1)], 1.0f);
    EXPECT_EQ(peaks.position[Order(2)], 2.0f);
    // The text ran out after two tokens, so this is the zero a new PeakSet starts with.
    EXPECT_EQ(peaks.position[Order(3)], 0.0f);
}

TEST(PeakFile, FailedWriteIsReported) {
    TempDir dir;
    WriteResult result = WritePeakFile(dir.File("no-such-dir/run1.pks"), kExampleTexts, 1, 2);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    // The failed write leaves nothing behind, neither a directory created on the way nor a partial
    // file.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace lemvo
