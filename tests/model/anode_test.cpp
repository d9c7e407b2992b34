/*
 * Checks the table of X-ray anodes and the ways a wavelength is chosen, read and shown. A text
 * given to ParseWavelength becomes either a table row's mean with a pointer to that row, or a
 * typed number with a null anode pointer. On failure the result is empty and the error string
 * carries the reason. Most numbers are compared exactly, so a changed digit in the table fails
 * here.
 */
#include "model/anode.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "model/breadth_q_fit.h"
#include "tests/files/comma_locale.h"

namespace lemvo {
namespace {

TEST(Anode, CopperIsTheWavelengthTheAnalysisAlwaysUsed) {
    EXPECT_EQ(kDefaultAnode.name, "Cu");
    // The table's mean and kWavelength must be the same double, so changing one means changing the
    // other.
    EXPECT_EQ(kDefaultAnode.mean, kWavelength);
    EXPECT_EQ(kDefaultAnode.kalpha1, 1.540598);
    EXPECT_EQ(kDefaultAnode.kalpha2, 1.544426);
}

TEST(Anode, EveryOtherMeanIsTheIntensityWeightedKAlphaToSixDecimals) {
    for (const Anode& anode : kAnodes) {
        SCOPED_TRACE(std::string(anode.name));
        EXPECT_EQ(anode.ratio, 0.5);
        EXPECT_LT(anode.kalpha1, anode.kalpha2);
        // For copper this is (1.540598 + 0.5 · 1.544426) / 1.5 ≈ 1.541874, against a stored
        // 1.541838. The 5e-7 used for the others is half a unit in the sixth decimal, so those
        // means may differ from the weighted value only by rounding.
        const double weighted = (anode.kalpha1 + anode.ratio * anode.kalpha2) / (1.0 + anode.ratio);
        // Copper keeps the analysis's historic mean, 36 µÅ below its lines' mean.
        const double tolerance = anode.name == "Cu" ? 4e-5 : 5e-7;
        EXPECT_NEAR(anode.mean, weighted, tolerance);
    }
}

TEST(Anode, FoundByItsSymbolInAnyCase) {
    struct Case {
        const char* name;
        const char* found;  // nullptr: none
    };
    // The whole name must match: "Cux" begins with a known symbol and still finds nothing.
    const Case cases[] = {{"Cu", "Cu"},     {"cu", "Cu"},   {"CU", "Cu"}, {"mo", "Mo"},
                          {"Cr", "Cr"},     {"fE", "Fe"},   {"co", "Co"}, {"", nullptr},
                          {"Cux", nullptr}, {"Ag", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Anode* anode = FindAnode(c.name);
        if (c.found == nullptr) {
            EXPECT_EQ(anode, nullptr);
        } else {
            ASSERT_NE(anode, nullptr);
            EXPECT_EQ(anode->name, c.found);
        }
    }
}

TEST(Anode, WavelengthOptionTakesASymbolOrAWholePositiveNumber) {
    struct Case {
        const char* text;
        bool ok;
        double value;
        const char* anode;      // expected anode, nullptr for a typed value
        const char* errorPart;  // a part of the message on failure
    };
    // The message depends on which check fails first. Zero and negative numbers are reported as
    // not positive although they also lie below 0.1, and 1e999, which overflows a double, gets
    // that message too, while the finite 1e30 is reported as out of range. Both ends of the range,
    // 0.1 and 3, are accepted. Blanks around a symbol are ignored, and a number may be followed by
    // "Å" or "A" but by no other unit.
    const Case cases[] = {
        {"Cu", true, 1.541838, "Cu", ""},
        {" co ", true, 1.790260, "Co", ""},
        {"MO", true, 0.710749, "Mo", ""},
        {"1.5406", true, 1.5406, nullptr, ""},
        {"+2.5", true, 2.5, nullptr, ""},
        {"1.5406 Å", true, 1.5406, nullptr, ""},
        {"1.5406A", true, 1.5406, nullptr, ""},
        {"1e0", true, 1.0, nullptr, ""},
        {"1,5406", false, 0, nullptr, "decimal separator is '.'"},
        {"1.5 nm", false, 0, nullptr, "not wholly a number"},
        {"abc", false, 0, nullptr, "neither Cu"},
        {"", false, 0, nullptr, "neither Cu"},
        {"Å", false, 0, nullptr, "neither Cu"},
        {"0", false, 0, nullptr, "positive"},
        {"-1.54", false, 0, nullptr, "positive"},
        {"1e999", false, 0, nullptr, "positive"},
        {"inf", false, 0, nullptr, "positive"},
        {"nan", false, 0, nullptr, "positive"},
        // Only the X-rays of diffraction: anything else is a slip or a wrong unit.
        {"0.1", true, 0.1, nullptr, ""},
        {"3 Å", true, 3.0, nullptr, ""},
        {"0.0999", false, 0, nullptr, "wavelength '0.0999' is outside 0.1–3 Å"},
        {"3.001", false, 0, nullptr, "wavelength '3.001' is outside 0.1–3 Å"},
        {"1.54e-10", false, 0, nullptr, "wavelength '1.54e-10' is outside 0.1–3 Å"},
        {"154", false, 0, nullptr, "wavelength '154' is outside 0.1–3 Å"},
        {"1e30", false, 0, nullptr, "wavelength '1e30' is outside 0.1–3 Å"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto w = ParseWavelength(c.text, error);
        ASSERT_EQ(w.has_value(), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(w->value, c.value);
            if (c.anode == nullptr) {
                EXPECT_EQ(w->anode, nullptr);
            } else {
                ASSERT_NE(w->anode, nullptr);
                EXPECT_EQ(w->anode->name, c.anode);
            }
        } else {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        }
    }
}

TEST(Anode, WavelengthIsReadAndDescribedWithAPointUnderACommaLocale) {
    const testing::CommaLocale locale;
    if (!locale.active()) {
        GTEST_SKIP() << testing::CommaLocale::MissingMessage();
    }
    std::string error;
    const auto typed = ParseWavelength("1.5406", error);
    const auto comma = ParseWavelength("1,5406", error);
    // The texts are made before the assertions, so an empty result has to be guarded against here
    // rather than dereferenced.
    const std::string typedText = typed ? DescribeWavelength(*typed) : "";
    // Relies on cobalt being at index 1 of kAnodes; the stored 1.790260 is shown without its
    // trailing zero.
    const std::string cobalt = DescribeWavelength(Wavelength{kAnodes[1].mean, &kAnodes[1]});
    ASSERT_TRUE(typed.has_value());
    EXPECT_EQ(typed->value, 1.5406);
    EXPECT_FALSE(comma.has_value());
    EXPECT_EQ(typedText, "1.5406 Å");
    EXPECT_EQ(cobalt, "Co Kα 1.79026 Å");
}

TEST(Anode, OnlyTheCopperMeanIsTheDefault) {
    EXPECT_TRUE(IsDefaultWavelength(Wavelength{}));
    // The value decides, not the anode pointer: typing copper's mean counts as the default as
    // well.
    EXPECT_TRUE(IsDefaultWavelength(Wavelength{1.541838, nullptr}));
    EXPECT_FALSE(IsDefaultWavelength(Wavelength{1.5406, nullptr}));
    EXPECT_FALSE(IsDefaultWavelength(Wavelength{kAnodes[4].mean, &kAnodes[4]}));
}

}  // namespace
}  // namespace lemvo
