// The session reader on any bytes: a refused text says why and leaves the
// target as it was; a session it takes has its analysed pattern among its
// patterns, known kinds of breadth and instrument, orders 1 ... 8 handed over
// in increasing order, and writes a text that reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/session_file.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    lemvo::Session session;
    session.sample = "untouched";
    std::string error;
    if (!lemvo::ParseSessionText(bytes, session, error)) {
        LEMVO_FUZZ_CHECK(!error.empty());
        LEMVO_FUZZ_CHECK(session.sample == "untouched");
        return 0;
    }
    LEMVO_FUZZ_CHECK(error.empty());
    LEMVO_FUZZ_CHECK(session.version >= 1 && session.version <= lemvo::kSessionVersion);
    LEMVO_FUZZ_CHECK(session.analysed >= -1 &&
                     session.analysed < static_cast<long long>(session.patterns.size()));
    for (const lemvo::SessionPattern& p : session.patterns) {
        LEMVO_FUZZ_CHECK(p.breadth == "integral" || p.breadth == "fwhm");
        LEMVO_FUZZ_CHECK(p.instrument.kind == "none" || p.instrument.kind == "file" ||
                         p.instrument.kind == "constant");
        LEMVO_FUZZ_CHECK(p.block >= 1);
        for (const lemvo::SessionFit& fit : p.fits) {
            LEMVO_FUZZ_CHECK(fit.order >= 0 && fit.order <= lemvo::kOrderCount);
        }
    }
    if (session.origin) {
        int previous = 0;
        for (const lemvo::SessionReflection& h : session.origin->reflections) {
            LEMVO_FUZZ_CHECK(h.order > previous && h.order <= lemvo::kOrderCount);
            previous = h.order;
        }
    }

    const std::string text = lemvo::SessionText(session);
    lemvo::Session again;
    std::string againError;
    LEMVO_FUZZ_CHECK(lemvo::ParseSessionText(text, again, againError));
    LEMVO_FUZZ_CHECK(lemvo::SessionText(again) == text);
    return 0;
}
