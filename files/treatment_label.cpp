/*
 * Guesses a pattern's treatment from its file name. The path is cut to its stem, the stem is split
 * into lower-case words, and each word is compared whole with the known spellings or tried as a
 * temperature. The findings are collected first and joined at the end, so the order of the words
 * in the name does not change the order in the label.
 */
#include "files/treatment_label.h"

#include <algorithm>
#include <array>
#include <vector>
#include "model/ascii_case.h"

namespace lemvo {

namespace {

// The file name without its folders and its extensions (".xy", ".raw.gz").
std::string_view Stem(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Extensions are letters and digits after the last dots, at most five of
    // them, and never a word that is a treatment itself (so "S1.EG.xy" keeps EG).
    for (int k = 0; k < 2; ++k) {
        // Two rounds take "a.raw.gz" down to "a". A dot in front is kept, since cutting there
        // would leave no name.
        const std::size_t dot = name.find_last_of('.');
        if (dot == std::string_view::npos || dot == 0) {
            break;
        }
        const std::string extension = AsciiLowerCase(name.substr(dot + 1));
        static constexpr std::array<std::string_view, 16> kExtensions = {
            "xy",   "dat", "txt", "csv", "tsv", "raw", "uxd", "xrdml",
            "brml", "rd",  "sd",  "udf", "cpi", "ras", "gz",  "bz2"};
        if (std::find(kExtensions.begin(), kExtensions.end(), extension) == kExtensions.end()) {
            break;
        }
        name = name.substr(0, dot);
    }
    return name;
}

std::vector<std::string> Words(std::string_view name) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : name) {
        // Runs of separators give no empty words, and "air-dried" becomes "air" and "dried", of
        // which the first is enough for a match.
        if (c == ' ' || c == '_' || c == '-' || c == '.' || c == '+' || c == ',') {
            if (!word.empty()) {
                words.push_back(AsciiLowerCase(word));
            }
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) {
        words.push_back(AsciiLowerCase(word));
    }
    return words;
}

// A heating temperature: 100 ... 900 °C, bare or with "c", "degc" after it
// or "t" before it.
std::string Temperature(std::string word) {
    if (word.size() > 1 && word.front() == 't') {
        word.erase(0, 1);
    }
    // The longer suffixes come first: taking only the "c" from "550degc" would leave "550deg",
    // which is no number. At least one character must remain before the suffix.
    for (const std::string_view suffix : {"degc", "°c", "c"}) {
        if (word.size() > suffix.size() && word.ends_with(suffix)) {
            word.erase(word.size() - suffix.size());
            break;
        }
    }
    // Exactly three digits, so std::stoi can neither throw nor overflow; "1000" stops here and
    // "099" fails the range below.
    if (word.size() != 3 ||
        !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return "";
    }
    const int value = std::stoi(word);
    return value >= 100 && value <= 900 ? word + " °C" : "";
}

bool OneOf(const std::string& word, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), word) != names.end();
}

}  // namespace

std::string GuessTreatmentLabel(std::string_view path) {
    bool airDried = false;
    bool glycol = false;
    bool glycerol = false;
    std::string heated;
    const std::vector<std::string> words = Words(Stem(path));
    for (std::size_t k = 0; k < words.size(); ++k) {
        const std::string& word = words[k];
        if (OneOf(word, {"ad", "air", "airdried", "airdry", "untreated"})) {
            airDried = true;
        } else if (OneOf(word, {"eg", "glycol", "glycolated", "glycolate", "egl", "glyc",
                                "ethyleneglycol"})) {
            glycol = true;
        } else if (OneOf(word, {"gly", "glycerol", "gl"})) {
            // Close spellings part ways here: "gly" is glycerol, while "glyc" above is glycol.
            glycerol = true;
        } else if (heated.empty()) {
            // The first temperature stays, so "300_550" gives "300 °C".
            heated = Temperature(word);
        }
    }
    std::string label;
    auto add = [&label](std::string_view part) {
        label += label.empty() ? "" : " + ";
        label += part;
    };
    // Heating takes the place of air-drying: "AD_550_EG" gives "550 °C + EG".
    if (!heated.empty()) {
        add(heated);
    } else if (airDried) {
        add("AD");
    }
    if (glycol) {
        add("EG");
    }
    if (glycerol) {
        add("GL");
    }
    return label;
}

bool IsGlycolatedLabel(std::string_view label) {
    const std::string lower = AsciiLowerCase(label);
    for (const std::string& word : Words(lower)) {
        // These spellings repeat the glycol list of GuessTreatmentLabel; a word added to one
        // belongs in the other too. Labels split like names, so "550 °C + EG" matches by its "eg".
        if (OneOf(word,
                  {"eg", "glycol", "glycolated", "glycolate", "egl", "glyc", "ethyleneglycol"})) {
            return true;
        }
    }
    return false;
}

}  // namespace lemvo
