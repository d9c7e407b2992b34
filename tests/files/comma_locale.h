#pragma once

// Runs part of a test under a locale whose decimal separator is the comma
// (de_DE.UTF-8, which scripts/install-deps.sh generates), as on a German
// desktop; the previous locale comes back at the end of the scope.

#include <locale.h>

#include <cctype>
#include <clocale>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace lemvo::testing {

inline constexpr const char* kCommaLocaleName = "de_DE.UTF-8";

class CommaLocale {
  public:
    CommaLocale() {
        if (const char* current = std::setlocale(LC_ALL, nullptr)) {
            previous_ = current;
        }
        if (std::setlocale(LC_ALL, kCommaLocaleName) != nullptr) {
            // Only a locale that really writes "0,5" makes the test mean anything.
            char probe[8];
            std::snprintf(probe, sizeof probe, "%.1f", 0.5);
            active_ = std::string(probe) == "0,5";
        }
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    ~CommaLocale() { std::setlocale(LC_ALL, previous_.c_str()); }

    bool active() const { return active_; }
    static std::string MissingMessage() {
        return std::string("the locale ") + kCommaLocaleName +
               " is not installed (scripts/install-deps.sh generates it)";
    }

  private:
    std::string previous_ = "C";
    bool active_ = false;
};

// Whether the comma locale is installed; the locale in use stays as it is.
inline bool CommaLocaleInstalled() {
    const locale_t locale = newlocale(LC_ALL_MASK, kCommaLocaleName, static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) {
        return false;
    }
    freelocale(locale);
    return true;
}

// A comma between two digits, as a decimal comma would write it.
inline bool HasDecimalComma(std::string_view text) {
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == ',' && std::isdigit(static_cast<unsigned char>(text[i - 1])) &&
            std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            return true;
        }
    }
    return false;
}

// The texts between an SVG document's tags, a line each: the markup itself
// lists dash patterns as "4,2", which is no decimal comma.
inline std::string SvgTexts(std::string_view svg) {
    std::string texts;
    for (std::size_t open = svg.find('>'); open != std::string_view::npos;
         open = svg.find('>', open + 1)) {
        const std::size_t close = svg.find('<', open);
        if (close == std::string_view::npos) {
            break;
        }
        texts.append(svg.substr(open + 1, close - open - 1));
        texts += '\n';
    }
    return texts;
}

}  // namespace lemvo::testing
