#pragma once

#include <array>
#include <string>

#include "files/text_reader.h"

namespace lemvo {

inline constexpr const char* kMineralFileName = "minerals.dat";

struct MineralEntry {
    std::string Name;          // at most 49 characters as read
    std::string DSpacingText;  // at most 19 characters
};

// Slot 0 stays empty (no selection); slots 1 ... 49 hold the records in file order.
struct MineralTable {
    static constexpr int kSlots = 50;
    std::array<MineralEntry, kSlots> slot{};
};

extern MineralTable gMineralTable;

// Reads the records into slots 1, 2, ... and returns their number N; slots
// past N keep their contents. A file that cannot be opened, or fails to be
// read part way, gives 0 and changes nothing.
int ReadMineralFile(MineralTable& table, const std::string& path = kMineralFileName);
int ReadMineralRecords(TextReader& reader, MineralTable& table);

}  // namespace lemvo
