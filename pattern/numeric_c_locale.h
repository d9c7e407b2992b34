#pragma once

#include <locale.h>

namespace lemvo {

// While it lives, the calling thread reads and writes numbers with the "C"
// conventions (a decimal point), whatever locale the user runs under; the other
// categories stay as they were. xylib converts numbers with the C library, which
// follows the numeric locale: under a comma locale it would stop at the point of
// "2.50", misreading a value or rejecting the file. The switch is per thread, so
// other threads are not affected.
class NumericCLocale {
  public:
    NumericCLocale();
    ~NumericCLocale();
    NumericCLocale(const NumericCLocale&) = delete;
    NumericCLocale& operator=(const NumericCLocale&) = delete;

  private:
    locale_t locale_ = static_cast<locale_t>(0);
    locale_t previous_ = static_cast<locale_t>(0);
};

}  // namespace lemvo
