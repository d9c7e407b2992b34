#pragma once

#include <string>

#include "model/anode.h"
#include "pattern/pattern.h"
#include "pattern/radiation.h"
#include "profile/pattern_input.h"

namespace lemvo {

// The peak fits' view of a read pattern: its points and its radiation, the
// second line only where the radiation is a Kα pair.
PatternInput ToPatternInput(Pattern pattern);

// The radiation a chosen wavelength names: an anode's Kα1 and Kα2 lines with
// their ratio, or a typed value as a single line.
void ApplyWavelengthOption(const Wavelength& wavelength, PatternInput& pattern);

// The Kα1 (or single) line a chosen wavelength names: the one its fits'
// positions, order marks and d-spacings are worked out with.
double FirstLineOf(const Wavelength& wavelength);

// Reads scan 1 of a pattern file for the peak fits, with the file's radiation,
// or `wavelength`'s where given. Returns "" or the reader's one-line reason.
// `radiation`, where given, receives the file's own radiation.
std::string ReadPatternForFit(const std::string& path, const Wavelength* wavelength,
                              PatternInput& input, Radiation* radiation = nullptr);

}  // namespace lemvo
