#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/anode.h"

namespace lemvo {

// Where a pattern's wavelength came from, in the words the command line and the
// window show: "file" (the file's own metadata), "default" (copper Kα, the file
// names none) or "option" (given by the user).
enum class WavelengthSource { kFile, kDefault, kOption };

std::string_view WavelengthSourceText(WavelengthSource source);

// The radiation a pattern was measured with: the Kα1 line and, for a Kα pair,
// the Kα2 line and its intensity relative to Kα1. A single line has alpha2 0
// and ratio 0.
struct Radiation {
    double alpha1 = 0;  // Å
    double alpha2 = 0;  // Å, 0 for a single line
    double ratio = 0;   // I(Kα2) / I(Kα1)
    WavelengthSource source = WavelengthSource::kDefault;
    // The file says its counts hold Kα1 only: its Kα2 was stripped (a ratio
    // of 0 beside a Kα2 line, a Kα2 of 0 or equal to Kα1 beside a Kα1, or a
    // header that says so). The radiation is then one line.
    bool kalpha2Stripped = false;
    // The line the file says it was measured with (XRDML's `intended` of
    // its used wavelength: "K-Alpha 1", "K-Alpha", ...), "" where it says none.
    std::string intended{};
    // Kα1 alone because the file names Kα1 as its intended line, beside no
    // Kα2 that says otherwise (a monochromator's file), not because it says
    // its Kα2 was stripped.
    bool kalpha1Intended = false;
    // Where the intended line and the values disagree: what the file says and
    // how it is fitted; "" where they agree or the file names no line.
    std::string linesNote{};

    bool IsDoublet() const { return alpha2 > 0 && ratio > 0; }
};

// The metadata key a reader sets (to "1") where the file's text says its Kα2
// was stripped, for formats with no radiation fields of their own.
inline constexpr const char* kKalpha2StrippedKey = "KALPHA2_STRIPPED";

// The metadata key under which a reader hands on the line the file says was
// intended (XRDML's `intended` attribute of `usedWavelength`).
inline constexpr const char* kIntendedLineKey = "INTENDED_LINE";

// Whether a line of a file's header says the Kα2 line was taken out of the
// counts ("Kα2 stripped", "K-alpha2 removed", "Ka2 subtracted", ...).
bool SaysKalpha2Stripped(std::string_view line);

// Why a fit holds Kα1 alone, in the words of its note "Kα1 only (…)": ""
// for the stripped Kα2 of the fit's own wording, else the file's reason.
std::string Kalpha1OnlyReason(const Radiation& radiation);

// Copper Kα1 and Kα2 with their intensity ratio 1:2, for files that name no
// radiation.
Radiation CopperRadiation();

// One monochromatic line given by the user.
Radiation OptionRadiation(double wavelength);

// A wavelength the reader accepts from a file or an option: finite and between
// 0.1 and 10 Å, the range of laboratory and synchrotron X-rays.
bool IsPlausibleWavelength(double wavelength);

// The metadata of a scan as key and value texts, the scan's own entries after
// the file's, so that they take precedence.
using MetaEntries = std::vector<std::pair<std::string, std::string>>;

// The radiation that the metadata names, under the keys the formats use (Kα1
// under ALPHA1, K_ALPHA1, LAMDA1, WL1, LabdaAlpha1 or kAlpha1, with the Kα2 and
// ratio keys beside them); copper Kα when they name no plausible Kα1.
Radiation RadiationFromMetadata(const MetaEntries& entries);

// The plausible wavelengths of a file: those of every wavelength the program
// takes (model/anode.h), 0.1 to 3 Å, from the softest tube in use (chromium,
// 2.29 Å) with room to the hardest synchrotron lines of diffraction.
inline constexpr double kMinFileWavelength = kMinWavelength;
inline constexpr double kMaxFileWavelength = kMaxWavelength;

// What is wrong with the radiation the metadata name, or "" when nothing is: a
// Kα1 or Kα2 that is not a number is unreadable in the file, one outside
// 0.1 ... 3 Å (a Kα2 of 0 stands for none) or a Kα2 ratio outside 0 ... 1 is
// refused, each reason naming the value and the range.
std::string FileRadiationProblem(const MetaEntries& entries);

// The wavelength a pattern's own radiation proposes for the mean size: the
// intensity-weighted Kα mean (Kα1 + ratio · Kα2) / (1 + ratio) of a pair, the
// line itself of one. Where the pair is an anode's Kα lines (within 0.0001 Å,
// ratio 0.5) it is that anode's tabulated mean, so a copper file keeps the
// analysis' 1.541838 Å. nullopt where the wavelength is not the file's.
std::optional<Wavelength> PatternWavelength(const Radiation& radiation);

}  // namespace lemvo
