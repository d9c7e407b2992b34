#pragma once

#include <optional>
#include <string>

#include "model/anode.h"
#include "pattern/radiation.h"
#include "profile/pattern_input.h"

namespace lemvo {

// Whether a file name is one of the measured-pattern formats that no peak
// table shares (.raw .uxd .xrdml .rd .sd .udf .cpi .xy, or compressed .gz
// .bz2, in any case), so that a .csv or .txt stays a peak table or a peak set
// file as everywhere else in lemvo-cli.
bool IsPatternFileName(const std::string& path);

// Reads scan 1 of a pattern file for the peak fits, with the file's radiation,
// or `wavelength`'s where given. Returns "" or the reader's one-line reason.
// `radiation`, where given, receives the file's own radiation.
std::string ReadPatternForFit(const std::string& path, const Wavelength* wavelength,
                              PatternInput& input, Radiation* radiation = nullptr);

// The wavelength a pattern's own radiation proposes for the mean size: the
// intensity-weighted Kα mean (Kα1 + ratio · Kα2) / (1 + ratio) of a pair, the
// line itself of one. Where the pair is an anode's Kα lines (within 0.0001 Å,
// ratio 0.5) it is that anode's tabulated mean, so a copper file keeps the
// analysis' 1.541838 Å. nullopt where the wavelength is not the file's.
std::optional<Wavelength> PatternWavelength(const Radiation& radiation);

}  // namespace lemvo
