// A pattern whose file says its Kα2 was stripped carries that, as one line:
// the radiation fields of the formats (a ratio of 0 beside a Kα2, a Kα2 of 0
// or equal to Kα1) and a text pattern's header.
#include <gtest/gtest.h>

#include <string>

#include "pattern/pattern_reader.h"
#include "pattern/radiation.h"
#include "tests/files/temp_dir.h"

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

}  // namespace
}  // namespace lemvo
