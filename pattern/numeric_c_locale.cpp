/*
 * Switches the calling thread's numeric locale on construction and restores the earlier one on
 * destruction.
 */
#include "pattern/numeric_c_locale.h"

namespace lemvo {

NumericCLocale::NumericCLocale() {
    previous_ = uselocale(static_cast<locale_t>(0));
    const locale_t base = duplocale(previous_);
    if (base == static_cast<locale_t>(0)) {
        return;
    }
    locale_ = newlocale(LC_NUMERIC_MASK, "C", base);
    if (locale_ == static_cast<locale_t>(0)) {
        // newlocale takes over base only on success, so after a failure it must be freed here.
        freelocale(base);
        return;
    }
    uselocale(locale_);
}

NumericCLocale::~NumericCLocale() {
    if (locale_ != static_cast<locale_t>(0)) {
        uselocale(previous_);
        freelocale(locale_);
    }
}

}  // namespace lemvo
