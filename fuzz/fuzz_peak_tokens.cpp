// The default peak file's token reader on any bytes: finite values, failures
// that leave their targets alone and stay failed.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "files/peak_file.h"
#include "fuzz/fuzz_check.h"
#include "model/read_number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Sentinel values show which targets an extraction left unchanged.
    lemvo::PeakSet peaks;
    peaks.position.fill(-1234.5f);
    peaks.breadth.fill(-1234.5f);
    lemvo::TextReader reader(bytes);
    lemvo::ReadDefaultPeakTokens(reader, peaks);

    // The same extractions one at a time.
    lemvo::TextReader single(bytes);
    bool failed = false;
    for (int i = 0; i < 16; ++i) {
        std::optional<float> value = single.ReadToken();
        float stored =
            i < 8 ? peaks.position[lemvo::Order(i + 1)] : peaks.breadth[lemvo::Order(i - 7)];
        if (value) {
            LEMVO_FUZZ_CHECK(!failed);
            LEMVO_FUZZ_CHECK(std::isfinite(*value));
            LEMVO_FUZZ_CHECK(stored == *value || (std::isnan(stored) && std::isnan(*value)));
        } else {
            failed = true;
            LEMVO_FUZZ_CHECK(single.failed());
            LEMVO_FUZZ_CHECK(stored == -1234.5f);
        }
    }
    return 0;
}
