/*
 * Turns a pattern file into the input of the peak fits. ReadPatternForFit reads the file, converts
 * the pattern with ToPatternInput and then, if a wavelength was chosen, lets ApplyWavelengthOption
 * replace the file's lines.
 */
#include "analysis/pattern_for_fit.h"

#include "files/display_text.h"
#include "pattern/pattern_reader.h"

namespace lemvo {

PatternInput ToPatternInput(Pattern pattern) {
    PatternInput input;
    // The fits weigh points as counts: counts per second are turned into counts.
    const double scale = CountsPerValue(pattern);
    // The pattern is held by value, so its arrays are moved, not copied.
    input.twoTheta = std::move(pattern.x);
    input.counts = std::move(pattern.y);
    if (scale != 1) {
        for (double& value : input.counts) {
            value *= scale;
        }
    }
    input.wavelength1 = pattern.radiation.alpha1;
    // A single line is marked by zeros for both the second wavelength and the ratio.
    input.wavelength2 = pattern.radiation.IsDoublet() ? pattern.radiation.alpha2 : 0.0;
    input.ratio2 = pattern.radiation.IsDoublet() ? pattern.radiation.ratio : 0.0;
    input.kalpha2Stripped = pattern.radiation.kalpha2Stripped;
    input.kalpha1OnlyReason = Kalpha1OnlyReason(pattern.radiation);
    input.radiationNote = pattern.radiation.linesNote;
    input.countsNote = CountsNote(pattern);
    return input;
}

void ApplyWavelengthOption(const Wavelength& wavelength, PatternInput& pattern) {
    // The file's word on its lines is about its own radiation, not this one.
    pattern.radiationNote.clear();
    pattern.wavelength1 = FirstLineOf(wavelength);
    if (wavelength.anode != nullptr) {
        pattern.wavelength2 = wavelength.anode->kalpha2;
        pattern.ratio2 = wavelength.anode->ratio;
    } else {
        pattern.wavelength2 = 0.0;
        pattern.ratio2 = 0.0;
    }
}

// An anode takes precedence; the typed value counts only without one.
double FirstLineOf(const Wavelength& wavelength) {
    return wavelength.anode != nullptr ? wavelength.anode->kalpha1 : wavelength.value;
}

std::string ReadPatternForFit(const std::string& path, const Wavelength* wavelength,
                              PatternInput& input, Radiation* radiation) {
    Pattern pattern;
    std::string error;
    // On failure neither `input` nor `radiation` is touched.
    if (!ReadPatternFile(path, PatternOptions{}, pattern, error))
        return ToDisplayText(error);
    // Copied before the pattern is moved away and before a chosen wavelength applies, so the
    // caller sees the file's own radiation.
    if (radiation != nullptr)
        *radiation = pattern.radiation;
    input = ToPatternInput(std::move(pattern));
    if (wavelength != nullptr)
        ApplyWavelengthOption(*wavelength, input);
    return "";
}

}  // namespace lemvo
