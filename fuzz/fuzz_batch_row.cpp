// batch's CSV row writer on any fields: one record that a CSV reader splits
// back into exactly the fields written, whatever commas, quotes and line
// breaks they hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/csv_row.h"
#include "fuzz/fuzz_check.h"

namespace {

// The fields of one CSV record (RFC 4180), and where it ends.
std::vector<std::string> ReadRecord(std::string_view text, std::size_t& end) {
    std::vector<std::string> fields(1);
    std::size_t i = 0;
    bool quoted = false;
    bool fieldStart = true;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"' && fieldStart) {
            quoted = true;
            fieldStart = false;
        } else if (c == ',') {
            fields.emplace_back();
            fieldStart = true;
        } else if (c == '\n') {
            break;
        } else {
            fields.back() += c;
            fieldStart = false;
        }
    }
    end = i;
    return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Fields separated by the byte 0xFF, which then stands in no field.
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF) {
            fields.emplace_back();
        } else {
            fields.back() += static_cast<char>(data[i]);
        }
    }
    const std::string row = lemvo::ComposeCsvRow(fields) + "\n";
    std::size_t end = 0;
    const std::vector<std::string> back = ReadRecord(row, end);
    LEMVO_FUZZ_CHECK(end == row.size() - 1);  // one record, ended by the line end
    LEMVO_FUZZ_CHECK(back == fields);
    return 0;
}
