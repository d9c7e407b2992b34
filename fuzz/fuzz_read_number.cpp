// ReadNumber on any text: never a trap, never a value that is not finite; and
// the explanation of a field's reading agrees with the reading.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "model/field_reading.h"
#include "model/read_number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    float value = lemvo::ReadNumber(text);
    LEMVO_FUZZ_CHECK(std::isfinite(value));
    float field = lemvo::ReadFieldNumber(text);
    LEMVO_FUZZ_CHECK(std::isfinite(field));
    // An edit field counts only its first 19 characters.
    LEMVO_FUZZ_CHECK(std::signbit(field) ==
                         std::signbit(lemvo::ReadNumber(text.substr(0, lemvo::kFieldTextLimit))) &&
                     field == lemvo::ReadNumber(text.substr(0, lemvo::kFieldTextLimit)));
    const lemvo::FieldReading reading = lemvo::ExplainFieldText(text);
    LEMVO_FUZZ_CHECK(reading.value == field && std::signbit(reading.value) == std::signbit(field));
    LEMVO_FUZZ_CHECK(reading.whole == reading.note.empty());
    // The value it names reads back as the field's value.
    const std::string shown = lemvo::ShortestFloatText(field);
    LEMVO_FUZZ_CHECK(lemvo::ReadNumber(shown) == field);
    return 0;
}
