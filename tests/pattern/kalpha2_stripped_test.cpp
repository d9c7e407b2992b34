// A pattern whose file says its Kα2 was stripped carries that, as one line:
// the radiation fields of the formats (a ratio of 0 beside a Kα2, a Kα2 of 0
// or equal to Kα1) and a text pattern's header.
#include <gtest/gtest.h>

#include <string>

#include "pattern/pattern_reader.h"
#include "pattern/radiation.h"
#include "tests/files/temp_dir.h"
#include "tests/pattern/pattern_samples.h"

namespace lemvo {
namespace {

TEST(Kalpha2StrippedTest, RadiationFieldsThatNameKalpha1Alone) {
    struct Row {
        MetaEntries meta;
        bool stripped;
        double alpha2;
    };
    const Row rows[] = {
        // XRDML: the pair with a ratio of 0.
        {{{"kAlpha1", "1.5405980"}, {"kAlpha2", "1.5444260"}, {"ratioKAlpha2KAlpha1", "0"}},
         true,
         0.0},
        {{{"kAlpha1", "1.5405980"}, {"kAlpha2", "1.5444260"}, {"ratioKAlpha2KAlpha1", "0.5"}},
         false,
         1.544426},
        // Bruker RAW / UXD: a Kα2 of 0, or equal to Kα1.
        {{{"ALPHA1", "1.5406"}, {"ALPHA2", "0"}, {"ALPHA_RATIO", "0.5"}}, true, 0.0},
        {{{"K_ALPHA1", "1.5406"}, {"K_ALPHA2", "1.5406"}}, true, 0.0},
        // Rigaku RAS: Kα1 alone, no Kα2 field: nothing said.
        {{{"HW_XG_WAVE_LENGTH_ALPHA1", "1.5406"}}, false, 0.0},
        {{{"K_ALPHA1", "1.5406"}, {"K_ALPHA2", "1.5444"}}, false, 1.5444},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.meta.front().first + " " + row.meta.back().second);
        const Radiation radiation = RadiationFromMetadata(row.meta);
        EXPECT_EQ(radiation.kalpha2Stripped, row.stripped);
        EXPECT_DOUBLE_EQ(radiation.alpha2, row.alpha2);
        EXPECT_EQ(radiation.IsDoublet(), row.alpha2 > 0);
    }
}

TEST(Kalpha2StrippedTest, ATextPatternsHeaderThatSaysSo) {
    struct Row {
        const char* header;
        bool stripped;
    };
    const Row rows[] = {
        {"# Kα2 stripped (Rachinger)\n", true},
        {"# K-Alpha2 removed\n", true},
        {"; ka2 subtracted, Cu\n", true},
        {"2theta counts\n# Cu K-alpha, Ka2 present\n", false},
        {"", false},
    };
    testing::TempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.header);
        std::string text = row.header;
        for (int i = 0; i < 20; ++i) {
            text += std::to_string(10 + i) + ".00 " + std::to_string(100 + i) + "\n";
        }
        // A line after the data that says it is no header.
        if (!row.stripped) {
            text += "# ka2 stripped\n";
        }
        dir.Write("p.xy", text);
        Pattern pattern;
        std::string error;
        ASSERT_TRUE(ReadPatternFile(dir.File("p.xy"), PatternOptions{}, pattern, error)) << error;
        EXPECT_EQ(pattern.radiation.kalpha2Stripped, row.stripped);
        EXPECT_EQ(pattern.radiation.IsDoublet(), !row.stripped);
    }
}

// An XRDML file's `intended` line beside the values it gives: Kα1 alone where
// both say so, the values fitted as they stand with a note where they
// disagree, and the values alone where the attribute is absent.
TEST(Kalpha2StrippedTest, AnXrdmlFilesIntendedLine) {
    struct Row {
        const char* attribute;  // the usedWavelength's attributes
        const char* values;     // its children
        bool stripped;
        bool doublet;
        const char* reason;  // Kalpha1OnlyReason
        const char* note;    // linesNote
    };
    const char* pair =
        "<kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1><kAlpha2 "
        "unit=\"Angstrom\">1.5444260</kAlpha2><kBeta unit=\"Angstrom\">1.3922500</kBeta>"
        "<ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>";
    const char* ratio0 =
        "<kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1><kAlpha2 "
        "unit=\"Angstrom\">1.5444260</kAlpha2><ratioKAlpha2KAlpha1>0</ratioKAlpha2KAlpha1>";
    const char* alone = "<kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>";
    const Row rows[] = {
        // Intended Kα1 and the values agree: one line, said as the file's word.
        {" intended=\"K-Alpha 1\"", alone, true, false, "the file's intended line", ""},
        {" intended=\"K-Alpha 1\"", ratio0, true, false, "the file's intended line", ""},
        {" intended=\"Kα1\"", "", true, false, "the file's intended line", ""},
        // Intended Kα pair and a pair: nothing to say.
        {" intended=\"K-Alpha\"", pair, false, true, "", ""},
        // Kα1 named beside a Kα2 ratio, as unfiltered instruments write it:
        // the values decide, with nothing to say.
        {" intended=\"K-Alpha 1\"", pair, false, true, "", ""},
        // Contradictions: the values are fitted, the note tells.
        {" intended=\"K-Alpha\"", ratio0, true, false, "",
         "the file's intended line is the Kα pair (\"K-Alpha\"), but its values name Kα1 "
         "alone: fitted as Kα1 only"},
        {" intended=\"K-Alpha\"", alone, false, false, "",
         "the file's intended line is the Kα pair (\"K-Alpha\"), but it names no Kα2: fitted "
         "as one line"},
        {" intended=\"K-Beta\"", pair, false, true, "",
         "the file's intended line is \"K-Beta\", not Kα: fitted with the Kα values it gives"},
        // No attribute: the values alone, as before.
        {"", pair, false, true, "", ""},
        {"", ratio0, true, false, "", ""},
        {"", alone, false, false, "", ""},
        {" intended=\"\"", pair, false, true, "", ""},
    };
    testing::TempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.attribute) + " " + row.values);
        const std::string text = std::string(
                                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xrdMeasurements "
                                     "xmlns=\"http://www.xrdml.com/XRDMeasurement/1.5\">\n"
                                     "<xrdMeasurement measurementType=\"Scan\">\n<usedWavelength") +
                                 row.attribute + ">" + row.values + "</usedWavelength>\n" +
                                 lemvo::testing::XrdmlScan(lemvo::testing::Scan{10.0, 0.02, 40}) +
                                 "</xrdMeasurement>\n</xrdMeasurements>\n";
        dir.Write("p.xrdml", text);
        Pattern pattern;
        std::string error;
        ASSERT_TRUE(ReadPatternFile(dir.File("p.xrdml"), PatternOptions{}, pattern, error))
            << error;
        EXPECT_EQ(pattern.radiation.kalpha2Stripped, row.stripped);
        EXPECT_EQ(pattern.radiation.IsDoublet(), row.doublet);
        EXPECT_EQ(pattern.radiation.alpha1, 1.540598);
        EXPECT_EQ(Kalpha1OnlyReason(pattern.radiation), row.reason);
        EXPECT_EQ(pattern.radiation.linesNote, row.note);
    }
}

}  // namespace
}  // namespace lemvo
