#pragma once

#include <string>
#include <string_view>

#include "files/atomic_write.h"
#include "files/text_reader.h"
#include "statistics/instrument_profile.h"

namespace lemvo {

// The instrument profile file: a few "key value" lines of text, '#' starting a
// comment line, numbers with a decimal point whatever the locale:
//
//   # Lemvo instrument profile: the diffractometer's own FWHM (°2θ) against 2θ
//   lemvo-instrument 1
//   form caglioti                      caglioti, polynomial or constant
//   coefficients 0.004 -0.002 0.0025   U V W (°²), or c0 c1 c2 (°, 1, 1/°)
//   eta 0.4                            Lorentzian fraction of the peaks, 0 ... 1
//   eta_assumed no                     yes: no η was measured
//   range 20.86 68.14                  °2θ of the standard's peaks
//   points 7                           peaks the profile was made from
//   note Caglioti form from 7 peaks    free text to the line end
//
// The first line that is not a comment is "lemvo-instrument 1"; form,
// coefficients, eta and range are required, each key at most once.
inline constexpr std::string_view kInstrumentFileMagic = "lemvo-instrument 1";

// The longest line the reader takes (bytes, line end not counted).
inline constexpr int kInstrumentLineLimit = 4096;

// The file's text. Every line of it reads back: the note is written as
// NoteAsWritten gives it.
std::string ComposeInstrumentFileText(const InstrumentProfile& profile);

// The note as the file holds it and the reader gives it back: controls as
// blanks, no blanks at the ends, and a note too long for one line cut where a
// character ends, with "…" (a note that names a long path of the standard).
std::string NoteAsWritten(std::string_view note);
WriteResult WriteInstrumentFile(const std::string& path, const InstrumentProfile& profile);

struct InstrumentFileResult {
    bool ok = false;
    InstrumentProfile profile;
    int line = 0;       // the line the error is about, 0 for the file as a whole
    std::string error;  // "line 4: eta 1.5 is not between 0 and 1"
};

InstrumentFileResult ParseInstrumentFile(TextReader& reader);

}  // namespace lemvo
