/*
 * Pins how a list of minerals, stored as alternating name and d-spacing lines, is loaded into a
 * table of numbered slots. Most cases write bytes to a temporary directory, load them with
 * ReadMineralFile and compare the returned count and the slots with the expected pairs; one feeds
 * the record reader from memory. Loading fills slots from 1 upwards and leaves slot 0 alone. The
 * length limits matter most, because an overlong line is read in pieces and shifts every later
 * name and d-spacing.
 */
#include "files/mineral_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "temp_dir.h"

namespace lemvo {
namespace {

using testing::ReadBytes;
using testing::TempDir;

using Record = std::pair<std::string, std::string>;  // name, d-spacing text

// Slots count from 1 but the vector from 0, so slot 1 becomes records[0]. The caller must keep n
// within the table's slots.
std::vector<Record> Records(const MineralTable& table, int n) {
    std::vector<Record> records;
    for (int slot = 1; slot <= n; ++slot) {
        records.emplace_back(table.slot[slot].Name, table.slot[slot].DSpacingText);
    }
    return records;
}

// One input file and the records it must give. `what` describes the case to the reader of the
// table; the test body does not use it.
struct MineralRow {
    const char* what;
    std::string bytes;
    std::vector<Record> expected;
};

class MineralFileTest : public ::testing::TestWithParam<MineralRow> {};

// Each row is read from a real file, as the main dialog reads "minerals.dat".
TEST_P(MineralFileTest, ReadsRecords) {
    const MineralRow& row = GetParam();
    TempDir dir;
    dir.Write("minerals.dat", row.bytes);
    MineralTable table;
    int n = ReadMineralFile(table, dir.File("minerals.dat"));
    // Stops the test on a wrong count, so that Records reads only as many slots as the row
    // expects.
    ASSERT_EQ(n, static_cast<int>(row.expected.size()));
    EXPECT_EQ(Records(table, n), row.expected);
    EXPECT_EQ(table.slot[0].Name, "");
    EXPECT_EQ(table.slot[0].DSpacingText, "");
}

// Lengths on both sides of the limits: a read takes at most 49 characters, and a d-spacing keeps
// 19 of them. The strings build on one another, so their order matters: k25 and k49d start with
// k19, and k50d is k49d plus one character.
const std::string k48(48, 'a');
const std::string k49(49, 'b');
const std::string k19 = "14.2000000000000000";  // 19 characters
const std::string k25 = k19 + "123456";
const std::string k49d = k19 + std::string(30, '7');
const std::string k50d = k49d + "X";

// A read ends at a line end or after 49 characters, whichever comes first. A 48-character name
// still takes its line end along; a 49-character name leaves it behind, and the next read returns
// an empty d-spacing, so "14.2" becomes the next name. With 50 characters in a d-spacing, the
// 50th, "X", is read as the next name. Ctrl-Z ends the data wherever it stands, and a record
// already begun is kept. Tests are named by index because gtest names cannot hold the spaces in
// `what`.
INSTANTIATE_TEST_SUITE_P(
    Rows, MineralFileTest,
    ::testing::Values(
        MineralRow{"crlf",
                   "Chlorite\r\n14.2\r\nIllite\r\n10.0\r\n",
                   {{"Chlorite", "14.2"}, {"Illite", "10.0"}}},
        MineralRow{
            "lf", "Chlorite\n14.2\nIllite\n10.0\n", {{"Chlorite", "14.2"}, {"Illite", "10.0"}}},
        MineralRow{"no final line end",
                   "Chlorite\r\n14.2\r\nIllite\r\n10.0",
                   {{"Chlorite", "14.2"}, {"Illite", "10.0"}}},
        MineralRow{"cr inside a name vanishes", "Chl\rorite\r\n14.2\r\n", {{"Chlorite", "14.2"}}},
        MineralRow{"last record without d-spacing line",
                   "Chlorite\n14.2\nIllite\n",
                   {{"Chlorite", "14.2"}, {"Illite", ""}}},
        MineralRow{"last record name without line end",
                   "Chlorite\n14.2\nIllite",
                   {{"Chlorite", "14.2"}, {"Illite", ""}}},
        MineralRow{
            "ctrl-z after a record", "Chlorite\n14.2\n\x1aIllite\n10.0\n", {{"Chlorite", "14.2"}}},
        MineralRow{
            "ctrl-z inside a record", "Chlorite\n14\x1a.2\nIllite\n10.0\n", {{"Chlorite", "14"}}},
        MineralRow{"blank line shifts the pairing",
                   "Chlorite\n14.2\n\nIllite\n10.0\n",
                   {{"Chlorite", "14.2"}, {"", "Illite"}, {"10.0", ""}}},
        MineralRow{"a lone line end is one record", "\n", {{"", ""}}},
        MineralRow{"48-character name read whole",
                   k48 + "\n14.2\nIllite\n10.0\n",
                   {{k48, "14.2"}, {"Illite", "10.0"}}},
        MineralRow{"49-character name shifts",
                   k49 + "\n14.2\nIllite\n10.0\n",
                   {{k49, ""}, {"14.2", "Illite"}, {"10.0", ""}}},
        MineralRow{"longer name continues into the d-spacing",
                   k49 + "tail\nIllite\n10.0\n",
                   {{k49, "tail"}, {"Illite", "10.0"}}},
        MineralRow{"19-character d-spacing kept",
                   "Chlorite\n" + k19 + "\nIllite\n10.0\n",
                   {{"Chlorite", k19}, {"Illite", "10.0"}}},
        MineralRow{"25-character d-spacing cut to 19",
                   "Chlorite\n" + k25 + "\nIllite\n10.0\n",
                   {{"Chlorite", k19}, {"Illite", "10.0"}}},
        MineralRow{"49-character d-spacing cut and shifts",
                   "Chlorite\n" + k49d + "\nIllite\n10.0\n",
                   {{"Chlorite", k19}, {"", "Illite"}, {"10.0", ""}}},
        MineralRow{"50-character d-spacing continues",
                   "Chlorite\n" + k50d + "\nIllite\n10.0\n",
                   {{"Chlorite", k19}, {"X", "Illite"}, {"10.0", ""}}},
        MineralRow{"empty file", "", {}}, MineralRow{"ctrl-z only", "\x1a\n", {}}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

// Gives each slot from 1 up its own old contents, so a slot that is overwritten, cleared or moved
// shows in a comparison. Slot 0 keeps its default.
MineralTable FilledTable() {
    MineralTable table;
    for (int slot = 1; slot < MineralTable::kSlots; ++slot) {
        table.slot[slot] = {"old " + std::to_string(slot), std::to_string(slot)};
    }
    return table;
}

TEST(MineralFile, MissingFileLeavesTableUnchanged) {
    TempDir dir;
    MineralTable table = FilledTable();
    // A missing file gives a count of 0, the same as an empty one, so the count alone does not
    // tell them apart.
    EXPECT_EQ(ReadMineralFile(table, dir.File("minerals.dat")), 0);
    EXPECT_EQ(Records(table, 49), Records(FilledTable(), 49));
}

TEST(MineralFile, SlotsPastTheLoadKeepTheirContents) {
    TempDir dir;
    MineralTable table = FilledTable();
    dir.Write("minerals.dat", "Chlorite\r\n14.2\r\nIllite\r\n10.0\r\n");
    EXPECT_EQ(ReadMineralFile(table, dir.File("minerals.dat")), 2);
    // Starts from the old contents of slots 1 to 49 and replaces the first two, so slots 3 to 49
    // must come through the load untouched.
    std::vector<Record> expected = Records(FilledTable(), 49);
    expected[0] = {"Chlorite", "14.2"};
    expected[1] = {"Illite", "10.0"};
    EXPECT_EQ(Records(table, 49), expected);
}

TEST(MineralFile, LoadStopsAfterTheFortyNinthRecord) {
    TempDir dir;
    std::string bytes;
    std::vector<Record> expected;
    // Writes 60 records, more than the load takes; records 50 to 60 must be ignored without harm
    // to the first 49.
    for (int i = 1; i <= 60; ++i) {
        bytes += "Mineral " + std::to_string(i) + "\r\n" + std::to_string(i) + ".5\r\n";
        if (i <= 49) {
            expected.emplace_back("Mineral " + std::to_string(i), std::to_string(i) + ".5");
        }
    }
    dir.Write("minerals.dat", bytes);
    MineralTable table;
    ASSERT_EQ(ReadMineralFile(table, dir.File("minerals.dat")), 49);
    EXPECT_EQ(Records(table, 49), expected);
    EXPECT_EQ(table.slot[0].Name, "");
}

TEST(MineralFile, ReadsFromMemory) {
    // The same record reader works on any TextReader, here one over a string, so no file is
    // involved.
    TextReader reader("Kaolinite\n7.15\n");
    MineralTable table;
    EXPECT_EQ(ReadMineralRecords(reader, table), 1);
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
    // further macro arguments.
    EXPECT_EQ(Records(table, 1), (std::vector<Record>{{"Kaolinite", "7.15"}}));
}

// The sample list: CR LF throughout, the default records in slots 1 and 5, and
// every record within the sizes that keep the pairing.
TEST(MineralFile, SampleListIsWellFormed) {
    const std::string path = LEMVO_DATA_DIR "/minerals.dat";
    std::string bytes = ReadBytes(path);
    // Must come before the check of the last two bytes: on an empty string, size() - 2 would wrap
    // round and substr would throw.
    ASSERT_FALSE(bytes.empty());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at byte " << i;
        }
    }
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");

    MineralTable table;
    int n = ReadMineralFile(table, path);
    // Slot 5 is checked below, so the list must have loaded that far for the check to mean
    // anything.
    ASSERT_GE(n, 6);
    EXPECT_EQ(table.slot[1].Name, "Chlorite");
    EXPECT_EQ(table.slot[1].DSpacingText, "14.2");
    EXPECT_EQ(table.slot[5].Name, "Illite");
    EXPECT_EQ(table.slot[5].DSpacingText, "10.0");
    int lines = 0;
    for (char c : bytes) {
        lines += c == '\n';
    }
    // Two line ends for each record show that no line was split and nothing was left unread. A
    // line of 49 characters would add an extra read, and a list of more than 49 records would have
    // more lines than the load can account for.
    EXPECT_EQ(lines, 2 * n);
    for (int slot = 1; slot <= n; ++slot) {
        // 48 is the longest name whose line end is still taken by the same read; one more
        // character would shift the pairing.
        EXPECT_LE(table.slot[slot].Name.size(), 48u) << slot;
        // An empty name or d-spacing would point to a blank line, which moves each later value
        // into the wrong field.
        EXPECT_FALSE(table.slot[slot].Name.empty()) << slot;
        EXPECT_FALSE(table.slot[slot].DSpacingText.empty()) << slot;
    }
}

}  // namespace
}  // namespace lemvo
