// The mineral list reader on any bytes: at most 49 records, texts within
// their fields, slot 0 untouched, and the same records however the lines end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/mineral_file.h"
#include "fuzz/fuzz_check.h"

namespace {

bool HasLineBytes(const std::string& text) {
    return text.find_first_of(std::string_view("\r\n\x1a\0", 4)) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    lemvo::TextReader reader(bytes);
    lemvo::MineralTable table;
    int n = lemvo::ReadMineralRecords(reader, table);
    LEMVO_FUZZ_CHECK(n >= 0 && n <= 49);
    LEMVO_FUZZ_CHECK(table.slot[0].Name.empty() && table.slot[0].DSpacingText.empty());
    for (int slot = 1; slot <= n; ++slot) {
        const lemvo::MineralEntry& entry = table.slot[slot];
        LEMVO_FUZZ_CHECK(entry.Name.size() <= 49);
        LEMVO_FUZZ_CHECK(entry.DSpacingText.size() <= 19);
        LEMVO_FUZZ_CHECK(!HasLineBytes(entry.Name) && !HasLineBytes(entry.DSpacingText));
    }
    for (int slot = n + 1; slot < lemvo::MineralTable::kSlots; ++slot) {
        LEMVO_FUZZ_CHECK(table.slot[slot].Name.empty() && table.slot[slot].DSpacingText.empty());
    }

    // LF line ends turned into CR LF read the same records.
    std::string crlf;
    for (char c : bytes) {
        if (c == '\n') {
            crlf.push_back('\r');
        }
        crlf.push_back(c);
    }
    lemvo::TextReader crlfReader(crlf);
    lemvo::MineralTable crlfTable;
    LEMVO_FUZZ_CHECK(lemvo::ReadMineralRecords(crlfReader, crlfTable) == n);
    for (int slot = 1; slot <= n; ++slot) {
        LEMVO_FUZZ_CHECK(crlfTable.slot[slot].Name == table.slot[slot].Name);
        LEMVO_FUZZ_CHECK(crlfTable.slot[slot].DSpacingText == table.slot[slot].DSpacingText);
    }
    return 0;
}
