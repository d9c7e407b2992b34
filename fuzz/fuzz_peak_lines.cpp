// The peak set line reader on any bytes: 18 texts of at most 29 characters,
// finite values, a selection of 0 and 1; and what the writer makes of the
// texts reads back as the texts it wrote (but for a leading byte order mark).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/peak_file.h"
#include "files/stream_number.h"
#include "fuzz/fuzz_check.h"
#include "model/read_number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    lemvo::TextReader reader(bytes);
    lemvo::PeakFileLines lines = lemvo::ReadPeakLines(reader);
    for (const std::string& line : lines) {
        LEMVO_FUZZ_CHECK(line.size() <= 29);
        LEMVO_FUZZ_CHECK(line.find_first_of(std::string_view("\r\n\x1a\0", 4)) ==
                         std::string::npos);
    }

    lemvo::PeakSet peaks;
    lemvo::DSpacingPair pair;
    lemvo::ApplyPeakFileLines(lines, peaks, pair);
    for (const lemvo::Order l : lemvo::kOrders) {
        LEMVO_FUZZ_CHECK(std::isfinite(peaks.position[l]) && std::isfinite(peaks.breadth[l]));
        LEMVO_FUZZ_CHECK(peaks.selected[l] == (peaks.position[l] > 0 && peaks.breadth[l] > 0));
    }
    LEMVO_FUZZ_CHECK(std::isfinite(pair.D1) && std::isfinite(pair.D2));

    // Save the texts as the dialog would show them, and pick the file again.
    lemvo::PeakFieldTexts texts;
    for (int i = 0; i < 16; ++i) {
        texts[i] = lines[i];
    }
    std::string written = lemvo::ComposePeakFileText(texts, pair.D1, pair.D2);
    lemvo::TextReader again(written);
    lemvo::PeakFileLines reread = lemvo::ReadPeakLines(again);
    LEMVO_FUZZ_CHECK(again.AtEnd());
    for (int i = 0; i < 16; ++i) {
        std::string expected = texts[i].substr(0, lemvo::kFieldTextLimit);
        // A byte order mark that starts the file is skipped on reading, so
        // one that starts the first text does not come back.
        if (i == 0 && expected.rfind("\xEF\xBB\xBF", 0) == 0) {
            expected.erase(0, 3);
        }
        LEMVO_FUZZ_CHECK(reread[i] == expected);
    }
    LEMVO_FUZZ_CHECK(reread[16] == lemvo::FormatStreamNumber(pair.D1));
    LEMVO_FUZZ_CHECK(reread[17] == lemvo::FormatStreamNumber(pair.D2));
    return 0;
}
