/*
 * Checks that a treatment label is guessed from the file name alone, by whole words in any case,
 * and that only glycolated labels count as the analysed default.
 */
#include "files/treatment_label.h"

#include <gtest/gtest.h>

namespace lemvo {
namespace {

TEST(TreatmentLabel, GuessedFromTheWordsOfTheFileName) {
    struct Case {
        const char* path;
        const char* label;
    };
    // A folder named eg gives no label, and "S350" fails where "350" and "T550" pass. A
    // temperature and EG found together are joined, as in "550 °C + EG".
    for (const Case c :
         {Case{"/data/S12_AD.xy", "AD"}, Case{"S12-ad.raw", "AD"},
          Case{"S12 air-dried.xrdml", "AD"}, Case{"S12_EG.xy", "EG"},
          Case{"S12_glycolated.raw.gz", "EG"}, Case{"S12.EG.xy", "EG"}, Case{"S12_Gly.xy", "GL"},
          Case{"S12_350.xy", "350 °C"}, Case{"S12_550C.xy", "550 °C"},
          Case{"S12_T550_EG.xy", "550 °C + EG"}, Case{"S12_550degC.dat", "550 °C"},
          // Sample numbers and years are not temperatures.
          Case{"S350.xy", ""}, Case{"2024_S12.xy", ""}, Case{"S12_1200.xy", ""},
          Case{"illite_smectite.xy", ""}, Case{"/home/u/eg/S12.xy", ""}, Case{"", ""}}) {
        EXPECT_EQ(GuessTreatmentLabel(c.path), c.label) << c.path;
    }
}

TEST(TreatmentLabel, GlycolatedLabelsAreTheAnalysedDefault) {
    EXPECT_TRUE(IsGlycolatedLabel("EG"));
    EXPECT_TRUE(IsGlycolatedLabel("550 °C + EG"));
    EXPECT_TRUE(IsGlycolatedLabel("glycolated"));
    EXPECT_FALSE(IsGlycolatedLabel("AD"));
    EXPECT_FALSE(IsGlycolatedLabel("GL"));
    // "Segment" contains the letters "eg", so a plain substring search would wrongly accept it.
    EXPECT_FALSE(IsGlycolatedLabel("Segment"));
}

}  // namespace
}  // namespace lemvo
