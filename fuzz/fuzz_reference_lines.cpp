// The reference line reader on any bytes: every line it keeps has a name
// without line or control bytes, a d-spacing within 0 ... 1000 Å and a
// strength within 0 ... 100 or none; every other line is named by its number;
// CR LF line ends read the same table.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "profile/reference_line_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const lemvo::ReferenceLineTable table = lemvo::ParseReferenceLines(bytes);
    for (const lemvo::PhaseReflection& line : table.lines) {
        LEMVO_FUZZ_CHECK(!line.phase.empty() && line.phase.size() <= 48);
        for (const char c : line.phase) {
            LEMVO_FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
        }
        LEMVO_FUZZ_CHECK(line.d > 0.0 && line.d <= 1000.0);
        LEMVO_FUZZ_CHECK(std::isnan(line.strength) ||
                         (line.strength >= 0.0 && line.strength <= 100.0));
        LEMVO_FUZZ_CHECK(!line.component);
    }
    for (const std::string& problem : table.problems) {
        LEMVO_FUZZ_CHECK(problem.rfind("line ", 0) == 0);
    }

    std::string crlf;
    for (const char c : bytes) {
        if (c == '\n') {
            crlf.push_back('\r');
        }
        crlf.push_back(c);
    }
    const lemvo::ReferenceLineTable again = lemvo::ParseReferenceLines(crlf);
    LEMVO_FUZZ_CHECK(again.lines.size() == table.lines.size());
    LEMVO_FUZZ_CHECK(again.problems == table.problems);
    for (std::size_t k = 0; k < table.lines.size(); ++k) {
        LEMVO_FUZZ_CHECK(again.lines[k].phase == table.lines[k].phase);
        LEMVO_FUZZ_CHECK(again.lines[k].d == table.lines[k].d);
    }
    return 0;
}
