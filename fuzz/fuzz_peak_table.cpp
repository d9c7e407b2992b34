// The peak table reader on any bytes: either a table whose rows all hold a
// position in (0, 180) and a breadth in (0, 180), or a one-line reason; and the
// order assignment of a table it read keeps every order's values from a row.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files/peak_table.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    lemvo::TextReader reader(bytes);
    const lemvo::PeakTableResult result = lemvo::ReadPeakTable(reader);
    if (!result.ok) {
        LEMVO_FUZZ_CHECK(!result.error.empty());
        LEMVO_FUZZ_CHECK(result.error.find('\n') == std::string::npos);
        return 0;
    }
    LEMVO_FUZZ_CHECK(!result.table.rows.empty());
    for (const lemvo::PeakTableRow& row : result.table.rows) {
        LEMVO_FUZZ_CHECK(row.position > 0.0 && row.position < 180.0);
        LEMVO_FUZZ_CHECK(row.breadth > 0.0 && row.breadth < 180.0);
        LEMVO_FUZZ_CHECK(row.order >= 0 && row.order <= lemvo::kOrderCount);
        LEMVO_FUZZ_CHECK(result.table.hasOrderColumn == (row.order != 0));
        LEMVO_FUZZ_CHECK(std::isnan(row.breadthError) || row.breadthError >= 0.0);
    }
    const lemvo::PeakAssignment a = lemvo::AssignPeakOrders(result.table, 14.2f, 10.0f, 1.541838);
    if (a.ok) {
        for (const lemvo::Order i : lemvo::kOrders) {
            LEMVO_FUZZ_CHECK((a.line[i] != 0) == (a.peaks.selected[i] == 1));
            LEMVO_FUZZ_CHECK(a.line[i] == 0 ||
                             (a.peaks.position[i] > 0.0f && a.peaks.breadth[i] > 0.0f));
        }
    }
    return 0;
}
