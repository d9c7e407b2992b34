#include "cli/pattern_peaks.h"

#include <cmath>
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
        if (name.size() > ext.size() && name.ends_with(ext))
            return true;
    }
    return false;
}

std::string ReadPatternForFit(const std::string& path, const Wavelength* wavelength,
                              PatternInput& input, Radiation* radiation) {
    Pattern pattern;
    std::string error;
    if (!ReadPatternFile(path, PatternOptions{}, pattern, error))
        return ToDisplayText(error);
    if (radiation != nullptr)
        *radiation = pattern.radiation;
    input = PatternInput{};
    input.twoTheta = std::move(pattern.x);
    input.counts = std::move(pattern.y);
    input.wavelength1 = pattern.radiation.alpha1;
    input.wavelength2 = pattern.radiation.IsDoublet() ? pattern.radiation.alpha2 : 0.0;
    input.ratio2 = pattern.radiation.IsDoublet() ? pattern.radiation.ratio : 0.0;
    if (wavelength != nullptr)
        ApplyWavelengthOption(*wavelength, input);
    return "";
}

std::optional<Wavelength> PatternWavelength(const Radiation& radiation) {
    if (radiation.source != WavelengthSource::kFile || !(radiation.alpha1 > 0.0))
        return std::nullopt;
    if (!radiation.IsDoublet())
        return Wavelength{radiation.alpha1, nullptr};
    for (const Anode& anode : kAnodes) {
        if (std::abs(radiation.alpha1 - anode.kalpha1) <= 1e-4 &&
            std::abs(radiation.alpha2 - anode.kalpha2) <= 1e-4 &&
            std::abs(radiation.ratio - anode.ratio) <= 1e-3) {
            return Wavelength{anode.mean, &anode};
        }
    }
    return Wavelength{
        (radiation.alpha1 + radiation.ratio * radiation.alpha2) / (1.0 + radiation.ratio), nullptr};
}

}  // namespace lemvo
