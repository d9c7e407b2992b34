#include "pattern/radiation.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "model/anode.h"
#include "model/number_text.h"

namespace lemvo {

namespace {

// One spelling of the three values in the metadata of a format.
struct RadiationKeys {
    std::string_view alpha1;
    std::string_view alpha2;
    std::string_view ratio;
};

// Bruker RAW v3/v4, RAW v1, RAW v2, UXD, Philips UDF, XRDML and BRML (whose values
// the readers copy out of the XML under its element names), Rigaku RAS and RASX.
constexpr std::array<RadiationKeys, 9> kKeys{{
    {"ALPHA1", "ALPHA2", "ALPHA_RATIO"},
    {"K_ALPHA1", "K_ALPHA2", ""},
    {"LAMDA1", "LAMDA2", "INTENSITY_RATIO"},
    {"WL1", "WL2", "WLRATIO"},
    {"LabdaAlpha1", "LabdaAlpha2", "RatioAlpha21"},
    {"kAlpha1", "kAlpha2", "ratioKAlpha2KAlpha1"},
    {"HW_XG_WAVE_LENGTH_ALPHA1", "HW_XG_WAVE_LENGTH_ALPHA2", ""},
    {"WavelengthKalpha1", "WavelengthKalpha2", ""},
    {"WaveLengthAlpha1", "WaveLengthAlpha2", "WaveLengthRatio"},
}};

std::optional<double> Lookup(const MetaEntries& entries, std::string_view key) {
    if (key.empty()) {
        return std::nullopt;
    }
    std::optional<double> found;
    for (const auto& [name, text] : entries) {
        if (name != key) {
            continue;
        }
        // The locale-independent conversion: the text is the file's, with a point.
        std::size_t begin = text.find_first_not_of(" \t\r\n'\"");
        if (begin == std::string::npos) {
            continue;
        }
        const char* first = text.data() + begin;
        const char* last = text.data() + text.size();
        if (*first == '+') {
            ++first;
        }
        double value = 0;
        const auto result = std::from_chars(first, last, value);
        if (result.ec == std::errc() && std::isfinite(value)) {
            found = value;  // a later entry, the scan's own, wins
        }
    }
    return found;
}

// The file's text for `key` (the last one, the scan's own), nothing if absent.
std::optional<std::string> LookupText(const MetaEntries& entries, std::string_view key) {
    std::optional<std::string> found;
    if (key.empty()) {
        return found;
    }
    for (const auto& [name, text] : entries) {
        if (name == key) {
            found = text;
        }
    }
    return found;
}

std::string Trimmed(const std::string& text) {
    const std::size_t begin = text.find_first_not_of(" \t\r\n'\"");
    if (begin == std::string::npos) {
        return "";
    }
    const std::size_t end = text.find_last_not_of(" \t\r\n'\"");
    return text.substr(begin, end - begin + 1);
}

// The kinds of line a file may say it intended.
enum class IntendedLine { kNone, kAlpha1, kPair, kOther };

IntendedLine ClassifyIntended(std::string_view text) {
    std::string folded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Greek alpha, small and capital, in UTF-8.
        if (c == 0xce && i + 1 < text.size() && (text[i + 1] == '\xb1' || text[i + 1] == '\x91')) {
            folded += 'a';
            ++i;
        } else if (c != ' ' && c != '-' && c != '_' && c != '.') {
            folded += static_cast<char>(std::tolower(c));
        }
    }
    if (folded.empty()) {
        return IntendedLine::kNone;
    }
    if (folded == "kalpha1" || folded == "ka1") {
        return IntendedLine::kAlpha1;
    }
    if (folded == "kalpha" || folded == "ka" || folded == "kalpha12" || folded == "ka12") {
        return IntendedLine::kPair;
    }
    return IntendedLine::kOther;
}

// The file's word as a note shows it: printable ASCII, at most 40 characters.
std::string QuotedWord(std::string_view text) {
    std::string shown;
    for (const char c : text.substr(0, 40)) {
        shown += c >= ' ' && c < 127 ? c : '?';
    }
    return "\"" + shown + "\"";
}

// Weighs the line the file says it intended against the values it gives.
// Where they agree on Kα1 alone the radiation becomes one line; where they
// disagree the values are fitted as they stand and the note says so, except
// for Kα1 named beside a Kα2 ratio, the common word of unfiltered files.
void WeighIntendedLine(const std::string& intended, bool saysStripped, Radiation& radiation) {
    radiation.intended = intended;
    const IntendedLine line = ClassifyIntended(intended);
    const std::string word = QuotedWord(intended);
    switch (line) {
        case IntendedLine::kNone:
            return;
        case IntendedLine::kAlpha1:
            if (radiation.source == WavelengthSource::kFile && radiation.IsDoublet()) {
                // Most files of diffractometers without a monochromator name
                // Kα1, the line their d-spacings are worked out with, beside
                // the Kα2 their counts hold: the values decide, with no note
                // that would stand on nearly every such file.
                return;
            }
            // Kα1 intended and no Kα2 given beside it (or none at all: the
            // default copper pair would be a guess against the file's word).
            radiation.kalpha1Intended = !saysStripped;
            radiation.kalpha2Stripped = true;
            radiation.alpha2 = 0;
            radiation.ratio = 0;
            return;
        case IntendedLine::kPair:
            if (radiation.IsDoublet()) {
                return;
            }
            radiation.linesNote =
                "the file's intended line is the Kα pair (" + word + "), but " +
                (radiation.kalpha2Stripped ? std::string("its values name Kα1 alone: fitted as "
                                                         "Kα1 only")
                                           : std::string("it names no Kα2: fitted as one line"));
            return;
        case IntendedLine::kOther:
            radiation.linesNote = "the file's intended line is " + word +
                                  ", not Kα: fitted with the Kα values it gives";
            return;
    }
}

}  // namespace

std::string Kalpha1OnlyReason(const Radiation& radiation) {
    return radiation.kalpha1Intended ? "the file's intended line" : "";
}

std::string FileRadiationProblem(const MetaEntries& entries) {
    for (const RadiationKeys& keys : kKeys) {
        const auto check = [&](std::string_view key, std::string_view what, double low, double high,
                               bool zeroIsNone) -> std::string {
            const std::optional<std::string> text = LookupText(entries, key);
            if (!text || Trimmed(*text).empty()) {
                return "";
            }
            const std::optional<double> value = Lookup(entries, key);
            if (!value) {
                return "the " + std::string(what) + " \"" + Trimmed(*text) +
                       "\" is unreadable in the file";
            }
            if (zeroIsNone && *value == 0) {
                return "";
            }
            if (*value < low || *value > high) {
                return "the file's " + std::string(what) + " " + ShortestNumberText(*value) +
                       (zeroIsNone ? " Å" : "") + " is not between " + ShortestNumberText(low) +
                       " and " + ShortestNumberText(high) + (zeroIsNone ? " Å" : "");
            }
            return "";
        };
        if (!LookupText(entries, keys.alpha1)) {
            continue;
        }
        for (std::string problem :
             {check(keys.alpha1, "Kα1 wavelength", kMinFileWavelength, kMaxFileWavelength, true),
              check(keys.alpha2, "Kα2 wavelength", kMinFileWavelength, kMaxFileWavelength, true),
              check(keys.ratio, "Kα2 ratio", 0, 1, false)}) {
            if (!problem.empty()) {
                return problem;
            }
        }
        return "";
    }
    return "";
}

std::string_view WavelengthSourceText(WavelengthSource source) {
    switch (source) {
        case WavelengthSource::kFile:
            return "file";
        case WavelengthSource::kOption:
            return "option";
        case WavelengthSource::kDefault:
            break;
    }
    return "default";
}

Radiation CopperRadiation() {
    return Radiation{kDefaultAnode.kalpha1, kDefaultAnode.kalpha2, kDefaultAnode.ratio,
                     WavelengthSource::kDefault};
}

Radiation OptionRadiation(double wavelength) {
    return Radiation{wavelength, 0, 0, WavelengthSource::kOption};
}

bool IsPlausibleWavelength(double wavelength) {
    return std::isfinite(wavelength) && wavelength >= 0.1 && wavelength <= 10;
}

bool SaysKalpha2Stripped(std::string_view line) {
    std::string lower;
    for (const char c : line) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Greek alpha, small and capital, in UTF-8.
    for (const std::string_view alpha : {"\xce\xb1", "\xce\x91"}) {
        for (std::size_t at = lower.find(alpha); at != std::string::npos; at = lower.find(alpha)) {
            lower.replace(at, alpha.size(), "a");
        }
    }
    std::erase_if(lower, [](char c) { return c == ' ' || c == '-' || c == '_'; });
    const bool line2 = lower.find("ka2") != std::string::npos ||
                       lower.find("kalpha2") != std::string::npos ||
                       lower.find("alpha2") != std::string::npos;
    const bool removed =
        lower.find("strip") != std::string::npos || lower.find("remov") != std::string::npos ||
        lower.find("subtract") != std::string::npos || lower.find("eliminat") != std::string::npos;
    return line2 && removed;
}

namespace {

// The radiation the values of the metadata name, before any word of the line
// the file intended.
Radiation RadiationFromValues(const MetaEntries& entries, bool saysStripped) {
    for (const RadiationKeys& keys : kKeys) {
        const std::optional<double> alpha1 = Lookup(entries, keys.alpha1);
        if (!alpha1 || !IsPlausibleWavelength(*alpha1)) {
            continue;
        }
        Radiation radiation{*alpha1, 0, 0, WavelengthSource::kFile};
        const std::optional<double> alpha2 = Lookup(entries, keys.alpha2);
        const std::optional<double> writtenRatio = Lookup(entries, keys.ratio);
        // A Kα1 beside a Kα2 written as none, or a pair whose ratio is 0: the
        // file names Kα1 alone.
        radiation.kalpha2Stripped =
            saysStripped || (alpha2 && (*alpha2 == 0 || *alpha2 == *alpha1)) ||
            (alpha2 && IsPlausibleWavelength(*alpha2) && writtenRatio && *writtenRatio == 0);
        // Files of monochromatic radiation write Kα2 as 0 or equal to Kα1.
        if (alpha2 && IsPlausibleWavelength(*alpha2) && *alpha2 != *alpha1) {
            const std::optional<double> ratio = Lookup(entries, keys.ratio);
            if (!keys.ratio.empty() && ratio) {
                if (*ratio > 0 && *ratio <= 1) {
                    radiation.alpha2 = *alpha2;
                    radiation.ratio = *ratio;
                }
            } else {
                // A pair without a written ratio: the usual 1:2 of Kα2 to Kα1.
                radiation.alpha2 = *alpha2;
                radiation.ratio = kDefaultAnode.ratio;
            }
        }
        if (radiation.kalpha2Stripped) {
            radiation.alpha2 = 0;
            radiation.ratio = 0;
        }
        return radiation;
    }
    Radiation copper = CopperRadiation();
    if (saysStripped) {
        copper.kalpha2Stripped = true;
        copper.alpha2 = 0;
        copper.ratio = 0;
    }
    return copper;
}

}  // namespace

Radiation RadiationFromMetadata(const MetaEntries& entries) {
    const bool saysStripped = LookupText(entries, kKalpha2StrippedKey).has_value();
    Radiation radiation = RadiationFromValues(entries, saysStripped);
    if (const std::optional<std::string> intended = LookupText(entries, kIntendedLineKey)) {
        WeighIntendedLine(Trimmed(*intended), saysStripped, radiation);
    }
    return radiation;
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
