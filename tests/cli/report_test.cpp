// fit --report OUT.html: one page with the inputs, the plot, the statistics
// and the per-order table.

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace lemvo::test
