#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace lemvo {

// The K-alpha lines of one X-ray tube anode, wavelengths in Å. Kα1 and Kα2 and
// the intensity ratio I(Kα2)/I(Kα1) = 0.5 are the values of the International
// Tables for Crystallography, Vol. C, Table 4.2.2.1; `mean` is the intensity-
// weighted Kα wavelength (2·Kα1 + Kα2) / 3, which the mean size and the d of a
// peak use. Copper is the exception: its mean is the 1.541838 Å that the
// breadth-Q analysis has always used (the weighted mean of the older
// Kα1 = 1.540562 Å, Kα2 = 1.544390 Å), so that choosing "Cu" never changes a
// result; the mean of the listed Cu lines, 1.541874 Å, differs by 23 ppm.
// Copper's Kα lines and their intensity ratio, taken where a pattern's file
// names no wavelength, and the weighted Cu Kα of the breadth-Q analysis.
inline constexpr double kCopperKalpha1 = 1.540598;
inline constexpr double kCopperKalpha2 = 1.544426;
inline constexpr double kKalpha2Ratio = 0.5;
inline constexpr double kWavelength = 1.541838;  // Å, weighted Cu K-alpha

struct Anode {
    std::string_view name;  // element symbol as written: "Cu"
    double kalpha1 = 0.0;
    double kalpha2 = 0.0;
    double ratio = 0.0;  // I(Kα2) / I(Kα1)
    double mean = 0.0;
};

inline constexpr std::array<Anode, 5> kAnodes{{
    {"Cu", kCopperKalpha1, kCopperKalpha2, kKalpha2Ratio, kWavelength},
    {"Co", 1.788965, 1.792850, 0.5, 1.790260},
    {"Fe", 1.936042, 1.939980, 0.5, 1.937355},
    {"Cr", 2.289760, 2.293663, 0.5, 2.291061},
    {"Mo", 0.709319, 0.713609, 0.5, 0.710749},
}};

// Copper, the anode the analysis assumes when nothing else is chosen.
inline constexpr const Anode& kDefaultAnode = kAnodes[0];

// The anode named `name` (element symbol, any letter case: "cu", "CU"), or
// nullptr.
const Anode* FindAnode(std::string_view name);

// The wavelength an analysis uses: an anode's weighted Kα mean or a typed value.
struct Wavelength {
    double value = kDefaultAnode.mean;    // Å
    const Anode* anode = &kDefaultAnode;  // nullptr for a typed value
};

// The X-ray wavelengths of diffraction, in Å: laboratory tubes give Kα lines
// from 0.56 Å (silver) to 2.29 Å (chromium), synchrotron beams go down to about
// 0.1 Å, and beyond 3 Å air and sample absorb the beam. A value outside is a
// slip or a wrong unit (0.154 nm typed as 1.54e-10 m or 154 pm) and would scale
// every size and d by as much, so it is refused wherever a wavelength is read.
inline constexpr double kMinWavelength = 0.1;
inline constexpr double kMaxWavelength = 3.0;

// Whether `value` (Å) lies in [kMinWavelength, kMaxWavelength].
bool IsDiffractionWavelength(double value);

// "0.1–3 Å", the range as messages and the help give it.
std::string WavelengthRangeText();

// Whether `w` is the wavelength the analysis uses when none is chosen: a
// different one has to be named in every output.
bool IsDefaultWavelength(const Wavelength& w);

// "Cu Kα 1.541838 Å" for an anode, "1.5 Å" for a typed value (shortest text that
// reads back exactly, decimal point under any locale).
std::string DescribeWavelength(const Wavelength& w);

// Reads a wavelength option: an anode symbol (any case) or a positive finite
// number in Å within the plausible range above, decimal point only, optionally
// followed by "Å" or "A" (blanks around allowed). Unlike the edit fields' reading, the whole text
// must be the number: "1,54" would otherwise silently read as 1 Å. On failure returns nullopt with
// a one-line `error` saying why.
std::optional<Wavelength> ParseWavelength(std::string_view text, std::string& error);

}  // namespace lemvo
