// The instrument profile reader on any bytes: a profile that is positive over
// its range and survives a write and a second read unchanged, or a reason.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files/instrument_file.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    lemvo::TextReader reader(bytes);
    const lemvo::InstrumentFileResult result = lemvo::ParseInstrumentFile(reader);
    if (!result.ok) {
        LEMVO_FUZZ_CHECK(!result.error.empty());
        return 0;
    }
    const lemvo::InstrumentProfile& p = result.profile;
    LEMVO_FUZZ_CHECK(lemvo::IsPositiveOverRange(p));
    LEMVO_FUZZ_CHECK(p.eta >= 0.0 && p.eta <= 1.0);
    const std::string text = lemvo::ComposeInstrumentFileText(p);
    lemvo::TextReader again(text);
    const lemvo::InstrumentFileResult back = lemvo::ParseInstrumentFile(again);
    LEMVO_FUZZ_CHECK(back.ok);
    LEMVO_FUZZ_CHECK(back.profile.form == p.form && back.profile.eta == p.eta &&
                     back.profile.low == p.low && back.profile.high == p.high &&
                     back.profile.points == p.points && back.profile.etaAssumed == p.etaAssumed);
    LEMVO_FUZZ_CHECK(back.profile.coefficients[0] == p.coefficients[0]);
    // A measured breadth corrected by it is a number or a status, never both.
    const lemvo::CorrectedBreadth c = lemvo::CorrectBreadth(p, 0.5 * (p.low + p.high), 0.3, 0.5);
    LEMVO_FUZZ_CHECK((c.status == lemvo::CorrectedBreadth::Status::kCorrected ||
                      c.status == lemvo::CorrectedBreadth::Status::kPartUsedUp) ==
                     (c.corrected > 0.0));
    return 0;
}
