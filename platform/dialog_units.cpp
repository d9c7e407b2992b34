#include "platform/dialog_units.h"

#include <algorithm>
#include <limits>

#include <QApplication>
#include <QFontMetrics>
#include <QString>

namespace lemvo {

namespace {

int ClampToInt(long long value) {
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

}  // namespace

std::int32_t DialogBaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    static const QString digits = QStringLiteral("0123456789");
    // The average width of the letters, rounded to whole pixels; but at least
    // the width of a digit, rounded up. The templates size their fields for a
    // font whose digits are no wider than its average letter, and the fields
    // of this program hold numbers: with a font whose digits are wider (the
    // usual sans-serif faces), a field sized in letter units would cut off
    // the last digit of every value it shows.
    const int letterWidth = (metrics.horizontalAdvance(letters) + 26) / 52;
    const int digitWidth = (metrics.horizontalAdvance(digits) + 9) / 10;
    const int x = std::clamp(std::max(letterWidth, digitWidth), 1, 0x7FFF);
    // The character height, but at least twice the width: the templates were
    // laid out for a character cell twice as high as it is wide, and the
    // analysis dialog places its plot window in horizontal units on both axes,
    // above buttons placed in vertical units.
    const int y = std::clamp(std::max(metrics.height(), 2 * x), 1, 0x7FFF);
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(y) << 16) |
                                     static_cast<std::uint32_t>(x));
}

std::int32_t GetDialogBaseUnits() {
    return DialogBaseUnitsOf(QApplication::font());
}

int DialogUnitsToPixelsX(int units, int baseX) {
    return ClampToInt(static_cast<long long>(units) * baseX / 4);
}

int DialogUnitsToPixelsY(int units, int baseY) {
    return ClampToInt(static_cast<long long>(units) * baseY / 8);
}

}  // namespace lemvo
