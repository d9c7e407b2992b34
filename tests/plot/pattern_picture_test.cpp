#include "plot/pattern_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drawing/metafile.h"
#include "tests/profile/synthetic_pattern.h"

namespace lemvo {
namespace {

using Op = MetafileRecord::Op;

std::vector<std::string> Texts(const Metafile& picture) {
    std::vector<std::string> texts;
    for (const MetafileRecord& r : picture.Records()) {
        if (r.op == Op::kTextOut) {
            texts.push_back(r.text);
        }
    }
    return texts;
}

bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(PatternPictureTest, ShowsTheFitsMarkersAndTicksWithinTheFrame) {
    const PatternInput pattern = test::MakePattern(test::MixedLayerRecipe(60.0, 4));
    const PeakFitResult fit = FitBasalPeaks(pattern, 10.0, 17.0, {1, 2, 3, 4, 5, 6, 7, 8}, {});
    PatternPictureContent content;
    content.title = "mixed.xy";
    content.d1 = 10.0;
    content.d2 = 17.0;
    content.fit = &fit;
    Metafile picture;
    RecordPatternPicture(picture, 1000, pattern, content);
    EXPECT_EQ(picture.FrameWidth(), 1000);
    EXPECT_EQ(picture.FrameHeight(), 600);

    const std::vector<std::string> texts = Texts(picture);
    EXPECT_TRUE(Has(texts, "mixed.xy"));
    EXPECT_TRUE(Has(texts, "°2θ"));
    // Orders 1 ... 6 lie inside the pattern and are marked; 7 and 8 are not.
    for (const char* label : {"001", "002", "003", "004", "005", "006"}) {
        EXPECT_TRUE(Has(texts, label)) << label;
    }
    EXPECT_FALSE(Has(texts, "007"));
    EXPECT_TRUE(Has(texts, "D1 10 Å / l"));

    // Every point drawn lies in the frame, and the objects made are deleted.
    int created = 0, deleted = 0, lines = 0;
    for (const MetafileRecord& r : picture.Records()) {
        if (r.op == Op::kLineTo || r.op == Op::kMoveTo || r.op == Op::kTextOut) {
            EXPECT_GE(r.args[0], 0);
            EXPECT_LE(r.args[0], 1000);
            EXPECT_GE(r.args[1], 0);
            EXPECT_LE(r.args[1], 600);
        }
        lines += r.op == Op::kLineTo ? 1 : 0;
        created += (r.op == Op::kCreatePen || r.op == Op::kCreateFontIndirect) ? 1 : 0;
        deleted += r.op == Op::kDeleteObject ? 1 : 0;
    }
    EXPECT_EQ(created, deleted);
    // Counts, fits and residual at a few segments per device column, not one
    // per point.
    EXPECT_LT(lines, 12 * 1000);
}

TEST(PatternPictureTest, LongPatternsDrawInBoundedRecords) {
    test::SyntheticPattern recipe;
    recipe.first = 2.0;
    recipe.last = 62.0;
    recipe.step = 0.0012;  // 50,001 points
    recipe.peaks = {{26.6, 3000.0, 0.3, 0.5, 0.5}};
    const PatternInput pattern = test::MakePattern(recipe);
    ASSERT_GT(pattern.twoTheta.size(), 50000u);
    Metafile picture;
    PatternPictureContent content;
    RecordPatternPicture(picture, 800, pattern, content);
    EXPECT_LT(picture.Records().size(), 4u * 800u);
    // A width the surface cannot hold draws nothing.
    Metafile none;
    RecordPatternPicture(none, 20000, pattern, content);
    EXPECT_TRUE(none.Records().empty());
}

}  // namespace
}  // namespace lemvo

namespace lemvo {
namespace {

// The reference lines are drawn only when asked for, each labelled once (a
// component named as a phase of the table says it as the component), inside
// the frame, with labels that do not overlap however close the lines are.
TEST(PatternPictureTest, ReferenceLinesOnRequestWithLabelsApart) {
    const PatternInput pattern = test::MakePattern(test::MixedLayerRecipe(40.0, 2));
    // The program's own table is the shipped file's, calcite included.
    std::vector<PhaseReflection> lines = OtherPhaseReflections();
    lines = WithComponentSeries(lines, 10.0, 14.2, "Illite", "chlorite");
    PatternPictureContent content;
    content.title = "mixed.xy";
    Metafile without;
    RecordPatternPicture(without, 1000, pattern, content);
    content.referenceLines = &lines;
    Metafile with;
    RecordPatternPicture(with, 1000, pattern, content);

    struct Label {
        int x, y;
        std::string text;
    };
    std::vector<Label> labels;
    for (const MetafileRecord& r : with.Records()) {
        if (r.op == Op::kTextOut &&
            (r.text.find(" Å") != std::string::npos || r.text.rfind("Illite 0", 0) == 0 ||
             r.text.rfind("chlorite 0", 0) == 0)) {
            labels.push_back({r.args[0], r.args[1], r.text});
        }
    }
    const std::vector<std::string> plain = Texts(without);
    for (const char* text : {"quartz 3.34 Å", "kaolinite 3.58 Å", "calcite 3.035 Å",
                             "kaolinite 7.16 Å", "Illite 003", "chlorite 001", "chlorite 004"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(std::count_if(labels.begin(), labels.end(),
                                [&](const Label& l) { return l.text == text; }),
                  1);
        EXPECT_FALSE(Has(plain, text));
    }
    // chlorite's own lines coincide with the D2 component's orders.
    for (const char* text : {"chlorite 14.2 Å", "chlorite 7.1 Å", "chlorite 3.54 Å"}) {
        EXPECT_FALSE(Has(Texts(with), text)) << text;
    }
    for (std::size_t a = 0; a < labels.size(); ++a) {
        EXPECT_GE(labels[a].x, 0);
        EXPECT_LE(labels[a].x, 1000);
        for (std::size_t b = a + 1; b < labels.size(); ++b) {
            // Labels are at most about 130 units wide: nearer ones are a line apart.
            if (std::abs(labels[a].x - labels[b].x) < 60) {
                EXPECT_GE(std::abs(labels[a].y - labels[b].y), 14)
                    << labels[a].text << " / " << labels[b].text;
            }
        }
    }
}

}  // namespace
}  // namespace lemvo
