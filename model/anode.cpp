/*
 * Looks up tube anodes in a fixed table and turns wavelength text into a value and back.
 * ParseWavelength tries the text as a symbol first, then strips a unit and a plus sign and
 * converts what is left. Its checks run from syntax to sign to range, so the error names the first
 * thing wrong. A symbol gives a pointer into the table, a typed number a null one, and
 * DescribeWavelength chooses its wording by that pointer.
 */
#include "model/anode.h"

#include <charconv>
#include <cmath>

#include "model/number_text.h"
#include "model/trim_blanks.h"

namespace lemvo {

namespace {

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

}  // namespace

// The result points into kAnodes, which lasts as long as the program, so it may be kept and must
// not be freed.
const Anode* FindAnode(std::string_view name) {
    for (const Anode& anode : kAnodes) {
        if (EqualsIgnoringCase(anode.name, name))
            return &anode;
    }
    return nullptr;
}

bool IsDiffractionWavelength(double value) {
    return std::isfinite(value) && value >= kMinWavelength && value <= kMaxWavelength;
}

std::string WavelengthRangeText() {
    char low[32];
    char high[32];
    // to_chars gives the shortest text, "3" for 3.0, and writes no terminating null, so the
    // strings are built from the end pointers.
    const auto lowEnd = std::to_chars(low, low + sizeof low, kMinWavelength).ptr;
    const auto highEnd = std::to_chars(high, high + sizeof high, kMaxWavelength).ptr;
    return std::string(low, lowEnd) + "–" + std::string(high, highEnd) + " Å";
}

bool IsDefaultWavelength(const Wavelength& w) {
    // Only the value counts: a typed 1.541838 is the default too, although its anode is null.
    return w.value == kDefaultAnode.mean;
}

std::string DescribeWavelength(const Wavelength& w) {
    // "1.541838" stays "1.541838" under a comma locale.
    const std::string number = ShortestNumberText(w.value);
    if (w.anode != nullptr)
        return std::string(w.anode->name) + " Kα " + number + " Å";
    return number + " Å";
}

std::optional<Wavelength> ParseWavelength(std::string_view text, std::string& error) {
    std::string_view rest = TrimBlanks(text);
    if (const Anode* anode = FindAnode(rest))
        return Wavelength{anode->mean, anode};

    // A unit after the number is fine; "Å" is two bytes in UTF-8.
    for (std::string_view unit : {std::string_view("Å"), std::string_view("A")}) {
        // The strict size test leaves a lone "A" in place, to be reported as no number.
        if (rest.size() > unit.size() && rest.substr(rest.size() - unit.size()) == unit) {
            rest = TrimBlanks(rest.substr(0, rest.size() - unit.size()));
            break;
        }
    }
    // from_chars takes a leading minus but no plus.
    if (!rest.empty() && rest.front() == '+')
        rest.remove_prefix(1);
    double value = 0.0;
    const char* end = rest.data() + rest.size();
    const auto parsed = std::from_chars(rest.data(), end, value, std::chars_format::general);
    if (rest.empty() || parsed.ec == std::errc::invalid_argument) {
        error = "wavelength '" + std::string(text) +
                "' is neither Cu, Co, Fe, Cr, Mo nor a number in Å";
        return std::nullopt;
    }
    // "1,54" stops at the comma with 1 already converted, so the end has to be checked before the
    // value is used.
    if (parsed.ptr != end) {
        error = "wavelength '" + std::string(text) +
                "' is not wholly a number (the decimal separator is '.')";
        return std::nullopt;
    }
    // from_chars also accepts "inf" and "nan", which the finite test refuses.
    if (parsed.ec == std::errc::result_out_of_range || !std::isfinite(value) || value <= 0.0) {
        error = "wavelength '" + std::string(text) + "' must be a positive number of Å";
        return std::nullopt;
    }
    if (!IsDiffractionWavelength(value)) {
        error = "wavelength '" + std::string(text) + "' is outside " + WavelengthRangeText() +
                ", the X-rays of diffraction (a wrong unit?)";
        return std::nullopt;
    }
    return Wavelength{value, nullptr};
}

}  // namespace lemvo
