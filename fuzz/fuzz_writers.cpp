// The peak set and instrument profile writers on any values: what is written
// reads back equal, every line of it within the reader's limits.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "files/instrument_file.h"
#include "files/peak_file.h"
#include "files/stream_number.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "model/read_number.h"

namespace {

using lemvo::fuzz::Take;

void PeakSetRoundTrip(Take& take) {
    // The fields hold what the dialog's edits can: up to 19 characters of one line.
    lemvo::PeakFieldTexts texts;
    for (std::string& text : texts) {
        text = take.Text(lemvo::kFieldTextLimit);
        for (char& c : text) {
            if (c == '\r' || c == '\n' || c == '\x1a' || c == '\0')
                c = ' ';
        }
    }
    const float d1 = take.Value<float>();
    const float d2 = take.Value<float>();
    const std::string written = lemvo::ComposePeakFileText(texts, d1, d2);
    lemvo::TextReader reader(written);
    const lemvo::PeakFileLines lines = lemvo::ReadPeakLines(reader);
    LEMVO_FUZZ_CHECK(reader.AtEnd());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::string expected = texts[i];
        // A byte order mark that starts the file is the file's, skipped on
        // reading, so one that starts the first text does not come back.
        if (i == 0 && expected.rfind("\xEF\xBB\xBF", 0) == 0)
            expected.erase(0, 3);
        LEMVO_FUZZ_CHECK(lines[i] == expected);
    }
    LEMVO_FUZZ_CHECK(lines[16] == lemvo::FormatStreamNumber(d1));
    LEMVO_FUZZ_CHECK(lines[17] == lemvo::FormatStreamNumber(d2));
}

void InstrumentRoundTrip(Take& take) {
    lemvo::InstrumentProfile p;
    const auto form = take.Value<std::uint8_t>() % 3;
    p.form = form == 0   ? lemvo::InstrumentProfile::Form::kCaglioti
             : form == 1 ? lemvo::InstrumentProfile::Form::kPolynomial
                         : lemvo::InstrumentProfile::Form::kConstant;
    for (double& c : p.coefficients)
        c = take.Value<double>();
    p.eta = take.Value<double>();
    p.etaAssumed = (take.Value<std::uint8_t>() & 1) != 0;
    p.low = take.Value<double>();
    p.high = take.Value<double>();
    p.points = take.Value<std::uint16_t>();
    p.note = take.Rest();
    const std::string text = lemvo::ComposeInstrumentFileText(p);
    // Every line the writer writes is one the reader takes.
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        LEMVO_FUZZ_CHECK(end != std::string::npos);
        LEMVO_FUZZ_CHECK(end - start <= static_cast<std::size_t>(lemvo::kInstrumentLineLimit));
        start = end + 1;
    }
    lemvo::TextReader reader(text);
    const lemvo::InstrumentFileResult back = lemvo::ParseInstrumentFile(reader);
    if (!back.ok)
        return;  // values the reader refuses (eta outside 0 ... 1, a range upside down)
    const int count = p.form == lemvo::InstrumentProfile::Form::kConstant ? 1 : 3;
    LEMVO_FUZZ_CHECK(back.profile.form == p.form);
    for (int i = 0; i < count; ++i)
        LEMVO_FUZZ_CHECK(back.profile.coefficients[static_cast<std::size_t>(i)] ==
                         p.coefficients[static_cast<std::size_t>(i)]);
    LEMVO_FUZZ_CHECK(back.profile.eta == p.eta && back.profile.etaAssumed == p.etaAssumed);
    LEMVO_FUZZ_CHECK(back.profile.low == p.low && back.profile.high == p.high);
    LEMVO_FUZZ_CHECK(back.profile.points == p.points);
    LEMVO_FUZZ_CHECK(back.profile.note == lemvo::NoteAsWritten(p.note));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    Take take(data + 1, size - 1);
    if ((data[0] & 1) == 0) {
        PeakSetRoundTrip(take);
    } else {
        InstrumentRoundTrip(take);
    }
    return 0;
}
