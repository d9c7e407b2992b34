// A file whose read fails after its first chunk: every reader refuses it with
// the system's reason, as it refuses one whose first read fails, and takes
// nothing of the part that was read.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "files/instrument_file.h"
#include "files/mineral_file.h"
#include "files/peak_file.h"
#include "files/peak_table.h"
#include "files/text_reader.h"
#include "tests/files/failing_read.h"
#include "tests/files/temp_dir.h"

namespace lemvo {
namespace {

using testing::FailingRead;
using testing::TempDir;

constexpr const char* kIoError = "Input/output error";

std::string InstrumentText() {
    InstrumentProfile profile;
    profile.form = InstrumentProfile::Form::kConstant;
    profile.coefficients = {0.1};
    profile.low = 5;
    profile.high = 60;
    profile.points = 1;
    profile.note = "constant";
    return ComposeInstrumentFileText(profile);
}

struct ReaderRow {
    const char* name;
    std::string head, tail;  // the text in front of the failing part, and after it
    // What the reader makes of the file: a summary of what it takes.
    std::function<std::string(TextReader&)> read;
    std::string whole;   // of the whole text
    std::string failed;  // when the read fails after the head
};

std::string PeakLinesText(TextReader& reader) {
    const PeakFileLines lines = ReadPeakLines(reader);
    return lines[0] + "|" + lines[1] + "|" + lines[17];
}

std::string PeakTokensText(TextReader& reader) {
    PeakSet peaks;
    peaks.position[Order(1)] = 9;
    peaks.breadth[Order(8)] = 9;
    ReadDefaultPeakTokens(reader, peaks);
    return std::to_string(peaks.position[Order(1)]) + "|" + std::to_string(peaks.breadth[Order(8)]);
}

std::string MineralText(TextReader& reader) {
    MineralTable table;
    table.slot[1].Name = "kept";
    const int count = ReadMineralRecords(reader, table);
    return std::to_string(count) + "|" + table.slot[1].Name + "|" + table.slot[2].Name;
}

std::string PeakTableText(TextReader& reader) {
    const PeakTableResult table = ReadPeakTable(reader);
    return table.ok ? std::to_string(table.table.rows.size()) + " rows" : table.error;
}

std::string InstrumentFileText(TextReader& reader) {
    const InstrumentFileResult result = ParseInstrumentFile(reader);
    return result.ok ? "note " + result.profile.note : result.error;
}

std::string Numbers(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) {
        text += std::to_string(i) + "\n";
    }
    return text;
}

TEST(ReadError, EveryReaderRefusesAFileThatFailsPartWay) {
    const ReaderRow rows[] = {
        {"peak set lines", Numbers(1, 9), Numbers(10, 18), PeakLinesText, "1|2|18", "||"},
        {"default peak tokens", "2 ", Numbers(3, 17), PeakTokensText, "2.000000|17.000000",
         "9.000000|9.000000"},
        {"mineral records", "Illite\n10\n", "Smectite\n17\n", MineralText, "2|Illite|Smectite",
         "0|kept|"},
        {"peak table", "2theta,FWHM\n6.22,0.40\n", "12.46,0.55\n", PeakTableText, "2 rows",
         kIoError},
        {"instrument file", InstrumentText(), "# a closing comment\n", InstrumentFileText,
         "note constant", kIoError},
    };
    for (const ReaderRow& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        dir.Write("file", FailingRead::Padded(row.head, row.tail));
        {
            TextReader reader = TextReader::OpenFile(dir.File("file"));
            ASSERT_TRUE(reader.opened());
            EXPECT_EQ(row.read(reader), row.whole);
            EXPECT_FALSE(reader.readFailed());
        }
        const FailingRead failing;
        TextReader reader = TextReader::OpenFile(dir.File("file"));
        ASSERT_TRUE(reader.opened());
        EXPECT_EQ(row.read(reader), row.failed);
        EXPECT_TRUE(reader.readFailed());
        EXPECT_EQ(reader.ReadFailureReason(), kIoError);
    }
}

// The file-named readers of the dialogs take nothing of it, as of a file
// they cannot open.
TEST(ReadError, TheDialogsReadersTakeNothing) {
    TempDir dir;
    dir.Write("peaks.pks", FailingRead::Padded(Numbers(1, 9), Numbers(10, 18)));
    dir.Write("minerals.dat", FailingRead::Padded("Illite\n10\n", "Smectite\n17\n"));
    const FailingRead failing;
    EXPECT_EQ(ReadPeakFileLines(dir.File("peaks.pks")), PeakFileLines{});
    PeakSet peaks;
    peaks.position[Order(1)] = 9;
    ReadDefaultPeakValues(dir.File("peaks.pks"), peaks);
    EXPECT_EQ(peaks.position[Order(1)], 9.0f);
    MineralTable table;
    EXPECT_EQ(ReadMineralFile(table, dir.File("minerals.dat")), 0);
    EXPECT_EQ(table.slot[1].Name, "");
}

}  // namespace
}  // namespace lemvo
