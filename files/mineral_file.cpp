#include "files/mineral_file.h"

#include <memory>

#include "model/read_number.h"

namespace lemvo {

namespace {

// Both lines of a record are read with room for 49 characters; a longer line
// continues into the next field, which is what keeps the record pairing.
constexpr int kMineralLineLimit = 49;
constexpr int kLastSlot = MineralTable::kSlots - 1;

}  // namespace

MineralTable gMineralTable;

int ReadMineralRecords(TextReader& reader, MineralTable& table) {
    // Read aside: a file that fails part way leaves the table as it was and
    // counts no records, as one that cannot be opened.
    auto read = std::make_unique<MineralTable>(table);
    int slot = 1;
    // The table holds 49 records; the load stops after the 49th.
    while (slot <= kLastSlot && !reader.AtEnd()) {
        MineralEntry& entry = read->slot[slot];
        entry.Name = reader.ReadLine(kMineralLineLimit);
        // A d-spacing text longer than the 19 characters that can ever count
        // is stored cut to them.
        std::string text = reader.ReadLine(kMineralLineLimit);
        if (text.size() > static_cast<std::size_t>(kFieldTextLimit)) {
            text.resize(kFieldTextLimit);
        }
        entry.DSpacingText = std::move(text);
        ++slot;
    }
    if (reader.readFailed()) {
        return 0;
    }
    table = std::move(*read);
    return slot - 1;
}

int ReadMineralFile(MineralTable& table, const std::string& path) {
    TextReader reader = TextReader::OpenFile(path);
    return ReadMineralRecords(reader, table);
}

}  // namespace lemvo
