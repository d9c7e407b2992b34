// The help's statements that the program can check: the values its walk-through
// quotes for the sample peak set, the texts it quotes, and what it says of the
// fields and the results list.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drawing/draw_plot.h"
#include "files/peak_file.h"
#include "main_window_fixture.h"
#include "model/breadth_q_fit.h"
#include "model/number_text.h"
#include "model/order_q.h"
#include "model/peak_set.h"
#include "model/read_number.h"
#include "model/refinement.h"

namespace lemvo::testing {
namespace {

std::string ReadSource(const std::string& relative) {
    std::ifstream in(std::string(LEMVO_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The help with every run of white space made one blank, as a reader sees
// the wrapped paragraphs.
std::string Flowing(const std::string& text) {
    std::string flowing;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (!blank) {
            flowing += c;
        } else if (!flowing.empty() && flowing.back() != ' ') {
            flowing += ' ';
        }
    }
    return flowing;
}

std::string Joined(const std::vector<std::string>& items, const std::string& last) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += i == 0 ? "" : (i + 1 == items.size() ? last : ", ");
        text += items[i];
    }
    return text;
}

// The lines of the first fenced block after `after`.
std::vector<std::string> BlockAfter(const std::string& help, const std::string& after) {
    std::vector<std::string> lines;
    const std::size_t from = help.find(after);
    const std::size_t open = help.find("```\n", from == std::string::npos ? help.size() : from);
    if (open == std::string::npos) {
        return lines;
    }
    // The block's lines are indented as its fence is.
    const std::size_t lineStart = help.rfind('\n', open) + 1;
    const std::size_t indent = open - lineStart;
    std::size_t at = open + 4;
    for (std::size_t end; (end = help.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = help.substr(at, end - at);
        if (line.find("```") != std::string::npos) {
            break;
        }
        lines.push_back(line.substr(std::min(line.size(), indent)));
    }
    return lines;
}

class HelpTextTest : public ProgramFixture {
  protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        help_ = ReadSource("docs/help.md");
        ASSERT_FALSE(help_.empty());
        flowing_ = Flowing(help_);
        ReadDefaultPeakValues(std::string(LEMVO_SOURCE_DIR) + "/data/standard.pks", peaks_);
        DeriveSelection(peaks_);
    }

    void ExpectSays(const std::string& statement) const {
        EXPECT_NE(flowing_.find(statement), std::string::npos) << statement;
    }

    std::string help_;
    std::string flowing_;
    PeakSet peaks_;
};

TEST_F(HelpTextTest, TheQValuesAndRankingQuotedAreTheProgramsTexts) {
    const OrderFloats q = ComputeOrderQ(14.2f, 10.0f);
    const auto qTexts = FormatQTexts(q);
    const auto ranks = FormatRankTexts(q, RankOrders(q));
    const std::vector<std::string> qs(qTexts.begin(), qTexts.end());
    const std::vector<std::string> rankList(ranks.begin() + 1, ranks.end());
    ExpectSays("The Q column reads " + Joined(qs, " and ") + " for orders 001 to 008");
    ExpectSays("the ranking reads " + Joined(rankList, ", ") + " from");

    // Halfway between two orders: 0.5005 in 32 bits shows as 0.500.
    EXPECT_EQ(FormatQTexts(ComputeOrderQ(10.0f, 17.0f))[Order(5)], "0.500");
    ExpectSays("with D1 = 10 and D2 = 17, order 5 shows 0.500");
    EXPECT_EQ(FormatQTexts(ComputeOrderQ(14.2f, 14.2f))[Order(1)], "0.001");
    ExpectSays("Q is 0.0005 (shown as 0.001)");
}

TEST_F(HelpTextTest, TheWalkThroughsFitsAreThoseOfTheSamplePeakSet) {
    DSpacingPair pair{14.2f, 10.0f};
    OrderQTable table;
    BreadthQFit fit;
    RecomputeFit(pair, peaks_, table, fit);
    // The legend stands as a line of its own, blanks and all.
    const std::string legend = "`" + PlotLegendText(fit, pair) + "`";
    EXPECT_NE(help_.find(legend), std::string::npos) << legend;

    PeakSet withoutOrder1 = peaks_;
    withoutOrder1.selected[Order(1)] = 0;
    BreadthQFit seven;
    RecomputeFit(pair, withoutOrder1, table, seven);
    ExpectSays("R becomes " + FormatFixed3(seven.R) + " and the mean size " +
               std::to_string(static_cast<int>(MeanSize(seven.slope, seven.intercept) + 0.5)) +
               " Å");

    // Fine-tune: the listed lines, in the list's order, and the best pair.
    RefinementLog log;
    ASSERT_EQ(RefineDSpacings(pair, peaks_, table, fit, log), RefineStatus::kSearched);
    EXPECT_EQ(BlockAfter(help_, "window lists"), ListRefinementLines(log));
    ExpectSays("The best pair is the one found last, " + FormatFixed3(pair.D1) + " Å and " +
               FormatFixed3(pair.D2) + " Å, here the bottom line.");
    EXPECT_EQ(ListRefinementLines(log).back(), log.Line(log.count));
    ExpectSays("D1 and D2 now show " + FormatFixed3(pair.D1) + " and " + FormatFixed3(pair.D2));
    RecomputeFit(DSpacingPair{ReadFieldNumber(FormatFixed3(pair.D1)),
                              ReadFieldNumber(FormatFixed3(pair.D2))},
                 peaks_, table, fit);
    ExpectSays("the legend reads R = " + FormatFixed3(fit.R) + " and a mean size of " +
               std::to_string(static_cast<int>(MeanSize(fit.slope, fit.intercept) + 0.5)) + " Å");
}

TEST_F(HelpTextTest, QuotedMessagesAreTheProgramsOwn) {
    ExpectSays(std::string("\"") + std::string(kRefusedText) + "\"");
    ExpectSays("\"Unable to read file \"minerals.dat\" from disk\"");
    ExpectSays("\"Unable to write file \"minerals.dat\" to disk\"");
    // No promise of a document an installed program does not have.
    EXPECT_EQ(help_.find("README"), std::string::npos);
}

// "Typing stops when the field is full", long before the 19 characters a
// field is read with.
TEST_F(HelpTextTest, TypingIntoADSpacingFieldStopsAtItsWidth) {
    WriteMinerals(kSixRecords);
    TMainDialog& dialog = Start();
    Retype(dialog, ids::kD1Edit, "14.2000000000000000000001");
    const std::string shown = Text(dialog, ids::kD1Edit);
    EXPECT_LT(shown.size(), 19U) << shown;
    EXPECT_EQ(shown, std::string("14.2000000000000000000001").substr(0, shown.size()));
    ExpectSays("Typing stops when the field is full");
}

}  // namespace
}  // namespace lemvo::testing
