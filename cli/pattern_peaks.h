#pragma once

#include <string>

#include "model/anode.h"
#include "pattern/pattern.h"
#include "pattern/radiation.h"
#include "profile/pattern_input.h"

namespace lemvo {

// Whether a file name is one of the measured-pattern formats that no peak
// table shares (.raw .uxd .xrdml .rd .sd .udf .cpi .xy, or compressed .gz
// .bz2, in any case), so that a .csv or .txt stays a peak table or a peak set
// file as everywhere else in lemvo-cli.
bool IsPatternFileName(const std::string& path);

// The peak fits' view of a read pattern: its points and its radiation, the
// second line only where the radiation is a Kα pair.
PatternInput ToPatternInput(Pattern pattern);

// Reads scan 1 of a pattern file for the peak fits, with the file's radiation,
// or `wavelength`'s where given. Returns "" or the reader's one-line reason.
// `radiation`, where given, receives the file's own radiation.
std::string ReadPatternForFit(const std::string& path, const Wavelength* wavelength,
                              PatternInput& input, Radiation* radiation = nullptr);

}  // namespace lemvo
