/*
 * Connects the pattern reader to the peak fits: ReadPatternForFit reads a file, ToPatternInput
 * moves its points into the fits' input, and a given wavelength is then applied over the file's
 * radiation. IsPatternFileName judges by the name alone and opens nothing.
 */
#include "cli/pattern_peaks.h"

#include <string_view>

#include "cli/display_text.h"
#include "cli/peaks_command.h"
#include "pattern/pattern_reader.h"

namespace lemvo {

bool IsPatternFileName(const std::string& path) {
    std::string name = path;
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    for (std::string_view ext :
         {".raw", ".uxd", ".xrdml", ".rd", ".sd", ".udf", ".cpi", ".xy", ".gz", ".bz2"}) {
        // A name that is nothing but the extension, such as ".xy", does not count; "Scan.RAW"
        // does, through the lowercase copy.
        if (name.size() > ext.size() && name.ends_with(ext))
            return true;
    }
    return false;
}

PatternInput ToPatternInput(Pattern pattern) {
    PatternInput input;
    input.twoTheta = std::move(pattern.x);
    input.counts = std::move(pattern.y);
    input.wavelength1 = pattern.radiation.alpha1;
    // Zero in both fields stands for a single line without a second one.
    input.wavelength2 = pattern.radiation.IsDoublet() ? pattern.radiation.alpha2 : 0.0;
    input.ratio2 = pattern.radiation.IsDoublet() ? pattern.radiation.ratio : 0.0;
    return input;
}

std::string ReadPatternForFit(const std::string& path, const Wavelength* wavelength,
                              PatternInput& input, Radiation* radiation) {
    Pattern pattern;
    std::string error;
    if (!ReadPatternFile(path, PatternOptions{}, pattern, error))
        return ToDisplayText(error);
    // Copied before `wavelength` is applied, so the caller gets the file's radiation even when the
    // fit uses another.
    if (radiation != nullptr)
        *radiation = pattern.radiation;
    input = ToPatternInput(std::move(pattern));
    if (wavelength != nullptr)
        ApplyWavelengthOption(*wavelength, input);
    return "";
}

}  // namespace lemvo
