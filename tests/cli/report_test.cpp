// fit --report OUT.html: one page with the inputs, the plot, the statistics
// and the per-order table.

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace lemvo::test {
namespace {

class ReportTest : public CliTest {};

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST_F(ReportTest, HtmlReportHoldsWhatANotebookNeeds) {
    WriteBytes("a<b>.pks", ReadBytes("standard.pks"));
    const CliRun run = RunCli({"fit", "a<b>.pks", "--orders", "1,2,3,4,5,6,8", "--wavelength", "Co",
                               "--instrument-breadth", "0.1", "--report", "r.html"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The usual output is printed as well.
    EXPECT_NE(run.out.find("Mean size (Å)"), std::string::npos);
    const std::string html = ReadBytes("r.html");
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    for (const char* part :
         {"a&lt;b&gt;.pks", "<th scope=\"row\">D1</th><td style=\"text-align:left\">14.200 Å",
          "Co Kα 1.79026 Å", "constant (0.1 °2θ at every angle)", "95 % interval (Fieller)",
          "<th>Measured (°2θ)</th>", "β cos θ (rad)</text>", " UTC</td>"}) {
        EXPECT_NE(html.find(part), std::string::npos) << part;
    }
    // Eight orders placed, seven used: seven dots and one open circle.
    EXPECT_EQ(Count(html, "<circle"), 8u);
    EXPECT_EQ(Count(html, "fill=\"white\" stroke=\"black\"/>"), 1u);
    EXPECT_EQ(Count(html, "<tr><td class=\"n\">00"), 8u);
}

// The cells of the per-order table, row by row.
std::vector<std::vector<std::string>> OrderCells(const std::string& html) {
    std::vector<std::vector<std::string>> rows;
    const std::string rowStart = "<tr><td class=\"n\">00";
    for (std::size_t at = html.find(rowStart); at != std::string::npos;
         at = html.find(rowStart, at + 1)) {
        const std::size_t end = html.find("</tr>", at);
        std::vector<std::string> cells;
        for (std::size_t cell = html.find("<td", at); cell < end;
             cell = html.find("<td", cell + 1)) {
            const std::size_t open = html.find('>', cell) + 1;
            cells.push_back(html.substr(open, html.find("</td>", open) - open));
        }
        rows.push_back(cells);
    }
    return rows;
}

// Every number of a column has the same decimals, so the column lines up at
// the point; the report names where its numbers came from.
TEST_F(ReportTest, OrderColumnsShareTheirDecimalsAndSourcesAreNamed) {
    const CliRun run = RunCli({"fit", "standard.pks", "--orders", "1,2,3,5", "--report", "r.html"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string html = ReadBytes("r.html");
    const std::vector<std::vector<std::string>> rows = OrderCells(html);
    ASSERT_EQ(rows.size(), 8u);
    for (std::size_t column = 3; column < rows[0].size(); ++column) {
        std::set<std::size_t> decimals;
        for (const std::vector<std::string>& row : rows) {
            const std::string& cell = row.at(column);
            const std::size_t point = cell.find('.');
            ASSERT_NE(point, std::string::npos) << cell;
            decimals.insert(cell.size() - point - 1);
        }
        EXPECT_EQ(decimals.size(), 1u) << "column " << column;
    }
    for (const char* part :
         {"<th scope=\"row\">Sample</th><td style=\"text-align:left\">standard</td>",
          "as the peak set file gives them", "<th scope=\"row\">Starting D1 / D2</th>",
          "not refined", "<th scope=\"row\">Program</th><td style=\"text-align:left\">Lemvo ",
          ">The mean size is unbounded: its 95 % interval has no upper end.</li>"}) {
        EXPECT_NE(html.find(part), std::string::npos) << part;
    }
}

TEST_F(ReportTest, WrongReportNamesAndFailedWritesAreReported) {
    const CliRun wrong = RunCli({"fit", "standard.pks", "--report", "r.txt"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.err,
              "lemvo-cli: option '--report' needs a file name ending in .html or .pdf, not "
              "'r.txt'\n");
    const CliRun failed = RunCli({"fit", "standard.pks", "--report", "no/dir/r.html"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err.rfind("lemvo-cli: cannot write 'no/dir/r.html'", 0), 0u) << failed.err;
}

#ifdef LEMVO_CLI_PLOT  // a pattern's report is made by the helper lemvo-plot
// The page without the rows that differ between two runs of one command
// line with and without --no-fine-tune: the refined pair and the date.
std::string WithoutRows(std::string html, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const std::size_t at = html.find(std::string("<tr><th scope=\"row\">") + name + "</th>");
        if (at != std::string::npos)
            html.erase(at, html.find("</tr>\n", at) + 6 - at);
    }
    return html;
}

// A pattern's report has a Fine-tune from the pair the orders were looked for
// with unless --no-fine-tune leaves it out, as the window's report has none
// until Fine-tune is pressed; nothing else of the page or the output changes.
TEST_F(ReportTest, PatternReportHasAFineTuneUnlessLeftOut) {
    std::filesystem::copy_file(std::string(LEMVO_DATA_DIR) + "/illite_smectite.xy", "a.xy");
    const std::vector<std::string> words = {"peaks", "a.xy", "--d1", "17", "--d2", "10"};
    auto with = [&](std::initializer_list<const char*> extra) {
        std::vector<std::string> all = words;
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    };
    const CliRun tuned = RunCli(with({"--report", "tuned.html"}));
    ASSERT_EQ(tuned.status, 0) << tuned.err;
    const CliRun plain = RunCli(with({"--report", "plain.html", "--no-fine-tune"}));
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, tuned.out);
    EXPECT_EQ(plain.err, "");
    const std::string tunedPage = ReadBytes("tuned.html");
    const std::string plainPage = ReadBytes("plain.html");
    const std::string refined =
        "<tr><th scope=\"row\">Refined D1 / D2</th><td style=\"text-align:left\">";
    EXPECT_NE(tunedPage.find(refined + "17."), std::string::npos);
    EXPECT_NE(tunedPage.find("(Fine-tune from 17.000 Å / 10.000 Å, R = "), std::string::npos);
    EXPECT_NE(plainPage.find(refined + "not refined</td>"), std::string::npos);
    EXPECT_EQ(WithoutRows(plainPage, {"Refined D1 / D2", "Date"}),
              WithoutRows(tunedPage, {"Refined D1 / D2", "Date"}));

    const CliRun alone = RunCli(with({"--no-fine-tune"}));
    EXPECT_EQ(alone.status, 2);
    EXPECT_EQ(alone.out, "");
    EXPECT_EQ(alone.err,
              "lemvo-cli: option '--no-fine-tune' leaves the Fine-tune out of the report: it "
              "needs --report\n");
}
#endif

}  // namespace
}  // namespace lemvo::test
