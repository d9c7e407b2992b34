#pragma once

// Runs part of a test under a locale whose decimal separator is the comma
// (de_DE.UTF-8, which scripts/install-deps.sh generates), as on a German
// desktop; the previous locale comes back at the end of the scope.

#include <clocale>
#include <cstdio>
#include <string>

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

}  // namespace lemvo::testing
