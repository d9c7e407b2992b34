// lemvo-cli plot: the analysis window's picture written to a file without a
// window, and the command line faults it refuses before touching any file.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "tests/cli/cli_fixture.h"
#include "tests/files/comma_locale.h"

namespace lemvo::test {
namespace {

// The size of a PNG file, read with a GUI application of the test's own.
QSize PngSize(const std::filesystem::path& path) {
    // The count covers the three words and leaves out the closing nullptr. QGuiApplication keeps
    // referring to argc and argv for as long as it lives, so these locals are declared before it
    // and are destroyed after it. The offscreen platform lets the test run without a display.
    int argc = 3;
    char name[] = "plot_command_test";
    char platform[] = "-platform";
    char offscreen[] = "offscreen";
    char* argv[] = {name, platform, offscreen, nullptr};
    // Qt allows one application object per process at a time. This one ends with the call, so
    // PngSize can be called again, but not while another application object is alive.
    const QGuiApplication app(argc, argv);
    // An image that cannot be loaded is null and has size 0 by 0, so a missing or broken file
    // shows up as a wrong size in the caller's comparison.
    return QImage(QString::fromStdString(path.string())).size();
}

TEST_F(CliTest, PlotWritesTheSvgOfTheStandardPeakSet) {
    const CliRun run = RunCli({"plot", "standard.pks", "-o", "plot.svg"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.out, "");
    const std::string svg = ReadBytes(dir() / "plot.svg");
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    // 500 by 300 is the size without --width, the same that small.png has in the PNG test below.
    EXPECT_NE(svg.find("viewBox=\"0 0 500 300\""), std::string::npos);
    // The legend of the worked example, and the labels of all eight orders.
    EXPECT_NE(svg.find("R = 0.996     D1 = 14.200 Å    D2 = 10.000 Å    mean size = 678 Å"),
              std::string::npos);
    // The angle brackets tie each label to the whole content of a text element: >001< does not
    // match a longer text that merely contains 001.
    for (const char* label : {">001<", ">005<", ">008<", ">0.030<", ">ßcosØ<"}) {
        EXPECT_NE(svg.find(label), std::string::npos) << label;
    }
}

TEST_F(CliTest, PlotOptionsReplaceSelectionAndDSpacings) {
    // The upper-case ending .SVG is accepted too. The --d1 value equals the one the legend shows
    // without options, so what changes R and the mean size here is the choice of orders. With just
    // two points the line passes through both, hence R = 1.000.
    const CliRun run =
        RunCli({"plot", "standard.pks", "-o", "plot.SVG", "--orders", "2,5", "--d1", "14.2"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    const std::string svg = ReadBytes(dir() / "plot.SVG");
    EXPECT_NE(svg.find("R = 1.000     D1 = 14.200 Å    D2 = 10.000 Å    mean size = 344 Å"),
              std::string::npos);
    // A selected order keeps its label and an unselected one has none, so the selection reaches
    // the drawing as well as the legend's numbers.
    EXPECT_NE(svg.find(">002<"), std::string::npos);
    EXPECT_EQ(svg.find(">001<"), std::string::npos);
}

TEST_F(CliTest, PlotD2OptionReplacesTheSecondDSpacing) {
    // D1 is not given and stays at 14.200 in the legend, which shows that one spacing can be
    // replaced without the other.
    const CliRun run =
        RunCli({"plot", "standard.pks", "-o", "plot.svg", "--orders", "1,2,3", "--d2", "9.5"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    const std::string svg = ReadBytes(dir() / "plot.svg");
    // The fit of orders 1 to 3 at D2 = 9.5, as "fit" reports it.
    EXPECT_NE(svg.find("R = 0.880     D1 = 14.200 Å    D2 = 9.500 Å    mean size = 455 Å"),
              std::string::npos);
    EXPECT_NE(svg.find(">003<"), std::string::npos);
    EXPECT_EQ(svg.find(">004<"), std::string::npos);
}

// The height is three fifths of the width. For --width 640 that is 384, and the PNG measures one
// pixel more each way, 641 by 385; without the option it is exactly 500 by 300. The PDF case also
// covers the --width=450 spelling.
TEST_F(CliTest, PlotPngAndPdfAtTheGivenWidth) {
    EXPECT_EQ(RunCli({"plot", "standard.pks", "-o", "plot.png", "--width", "640"}).status, kExitOk);
    EXPECT_EQ(PngSize(dir() / "plot.png"), QSize(641, 385));
    EXPECT_EQ(RunCli({"plot", "standard.pks", "-o", "small.png"}).status, kExitOk);
    EXPECT_EQ(PngSize(dir() / "small.png"), QSize(500, 300));
    EXPECT_EQ(RunCli({"plot", "standard.pks", "-o", "plot.pdf", "--width=450"}).status, kExitOk);
    EXPECT_EQ(ReadBytes(dir() / "plot.pdf").rfind("%PDF-", 0), 0u);
}

// One refused command line: its words, the exit status expected and the exact text on standard
// error.
struct PlotFault {
    std::vector<std::string> words;
    int status;
    std::string err;
};

// Test names and failure messages show the command line, not the case's bytes.
void PrintTo(const PlotFault& c, std::ostream* os) {
    // An empty word is printed as '' so that it stays visible: the row with an empty file name
    // reads plot standard.pks -o ''.
    for (std::size_t i = 0; i < c.words.size(); ++i) {
        *os << (i == 0 ? "" : " ") << (c.words[i].empty() ? "''" : c.words[i]);
    }
}

class PlotFaultTest : public CliTest, public ::testing::WithParamInterface<PlotFault> {};

// Nothing is written when the command refuses; an existing file is kept.
TEST_P(PlotFaultTest, RefusesWithAMessage) {
    WriteBytes(dir() / "old.png", "old");
    const CliRun run = RunCli(GetParam().words);
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_EQ(run.err, GetParam().err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadBytes(dir() / "old.png"), "old");
    // The whole directory is listed, not just the output's name, so a temporary file left behind
    // would fail the test as well. Directory iteration has no fixed order, hence the sort before
    // the comparison.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"minerals.dat", "old.png", "standard.pks"}));
}

// Faults in the command line itself end with kExitUsage, files that cannot be opened or created
// with kExitFailure. The widths 7 and 10001 lie just outside the accepted 8 to 10000, 500px starts
// with a valid number but goes on, and -640 must be taken as the option's value although it begins
// with a dash.
INSTANTIATE_TEST_SUITE_P(
    Table, PlotFaultTest,
    ::testing::Values(
        PlotFault{{"plot", "standard.pks"},
                  kExitUsage,
                  "lemvo-cli: option '-o' is required: the picture file to write\n"},
        PlotFault{{"plot", "standard.pks", "-o", "plot.jpg"},
                  kExitUsage,
                  "lemvo-cli: option '-o' needs a file name ending in .svg, .png or .pdf, not "
                  "'plot.jpg'\n"},
        PlotFault{{"plot", "standard.pks", "-o", ""},
                  kExitUsage,
                  "lemvo-cli: option '-o' needs a file name\n"},
        PlotFault{{"plot", "standard.pks", "-o", "p.png", "--width", "7"},
                  kExitUsage,
                  "lemvo-cli: option '--width' needs a whole number from 8 to 10000, not '7'\n"},
        PlotFault{{"plot", "standard.pks", "-o", "p.png", "--width", "10001"},
                  kExitUsage,
                  "lemvo-cli: option '--width' needs a whole number from 8 to 10000, not "
                  "'10001'\n"},
        PlotFault{{"plot", "standard.pks", "-o", "p.png", "--width", "500px"},
                  kExitUsage,
                  "lemvo-cli: option '--width' needs a whole number from 8 to 10000, not "
                  "'500px'\n"},
        PlotFault{{"plot", "standard.pks", "-o", "p.png", "--width", "-640"},
                  kExitUsage,
                  "lemvo-cli: option '--width' needs a whole number from 8 to 10000, not "
                  "'-640'\n"},
        PlotFault{{"plot", "standard.pks", "-o", "p.png", "--orders", "9"},
                  kExitUsage,
                  "lemvo-cli: option '--orders' needs \"all\" or a comma list of orders 1 to 8, "
                  "not '9'\n"},
        PlotFault{
            {"plot", "missing.pks", "-o", "p.png"},
            kExitFailure,
            "lemvo-cli: cannot open peak set file 'missing.pks': No such file or directory\n"},
        PlotFault{{"plot", "standard.pks", "-o", "no/such/dir/p.png"},
                  kExitFailure,
                  "lemvo-cli: cannot write 'no/such/dir/p.png': cannot create a file in "
                  "'no/such/dir': No "
                  "such file or directory\n"}));

TEST_F(CliTest, PeaksPlotDrawsThePatternWithItsFits) {
    const std::string sample = std::string(LEMVO_DATA_DIR) + "/illite_smectite.xy";
    const CliRun run = RunCli({"peaks", sample, "--d1", "17", "--d2", "10", "--plot", "p.svg"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    // The table as without --plot.
    EXPECT_EQ(run.out, RunCli({"peaks", sample, "--d1", "17", "--d2", "10"}).out);
    const std::string svg = ReadBytes(dir() / "p.svg");
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    for (const char* label : {">001<", ">008<", ">°2θ<", ">Residual<"}) {
        EXPECT_NE(svg.find(label), std::string::npos) << label;
    }
    // With --all no spacings are needed. The picture of a pattern is 1000 by 600 by default, twice
    // the size of plot's in each direction.
    const CliRun png = RunCli({"peaks", sample, "--all", "--plot", "p.png"});
    EXPECT_EQ(png.status, kExitOk) << png.err;
    EXPECT_EQ(PngSize(dir() / "p.png"), QSize(1000, 600));

    const CliRun wrong = RunCli({"peaks", sample, "--all", "--plot", "p.gif"});
    EXPECT_EQ(wrong.status, kExitUsage);
    // Only the start of the message is compared, up to the list of endings.
    EXPECT_NE(wrong.err.find("option '--plot' needs a file name ending in .svg, .png or .pdf"),
              std::string::npos)
        << wrong.err;
    EXPECT_FALSE(std::filesystem::exists(dir() / "p.gif"));
}

// lemvo-plot runs the toolkit, which takes the user's locale: the table, the
// JSON and the picture's labels keep the decimal point all the same.
TEST_F(CliTest, PeaksPlotKeepsTheDecimalPointUnderACommaLocale) {
    const std::string sample = std::string(LEMVO_DATA_DIR) + "/illite_smectite.xy";
    const char* old = std::getenv("LC_ALL");
    // The value is copied because setenv may invalidate the pointer getenv returned. Afterwards
    // old serves only to tell a variable that was unset from one that was set but empty.
    const std::string saved = old != nullptr ? old : "";
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    // D1 is 17.1 rather than 17 so that its label has a decimal mark that the locale could turn
    // into a comma.
    const CliRun json =
        RunCli({"peaks", sample, "--d1", "17.1", "--d2", "10", "--plot", "p.svg", "--json"});
    const CliRun table = RunCli({"peaks", sample, "--all", "--plot", "q.svg"});
    // The locale is put back before the first ASSERT, which would leave the test at once and let
    // later tests in this process run under the German locale.
    if (old != nullptr) {
        setenv("LC_ALL", saved.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
    ASSERT_EQ(json.status, kExitOk) << json.err;
    ASSERT_EQ(table.status, kExitOk) << table.err;
    EXPECT_FALSE(testing::HasDecimalComma(json.out)) << json.out;
    EXPECT_FALSE(testing::HasDecimalComma(table.out)) << table.out;
    // The closing quote is left out, so any further digits after 6.28 are accepted.
    EXPECT_NE(json.out.find("\"position\": 6.28"), std::string::npos) << json.out;
    const std::string svg = ReadBytes(dir() / "p.svg");
    // Only the picture's texts are searched, since SVG may separate coordinates with commas that
    // are no decimal marks.
    const std::string texts = testing::SvgTexts(svg);
    EXPECT_NE(texts.find("D1 17.1 Å / l"), std::string::npos) << texts;
    EXPECT_FALSE(testing::HasDecimalComma(texts)) << texts;
}

}  // namespace
}  // namespace lemvo::test

namespace lemvo::test {
namespace {

// fit --report OUT.pdf: lemvo-cli hands it to lemvo-plot, whose PDF a PDF
// renderer draws as one page.
TEST_F(CliTest, FitReportPdfRendersAsOnePage) {
    const CliRun run = RunCli({"fit", "standard.pks", "--report", "report.pdf"});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    EXPECT_NE(run.out.find("Mean size (Å)"), std::string::npos);
    const std::string pdf = ReadBytes(dir() / "report.pdf");
    ASSERT_EQ(pdf.rfind("%PDF", 0), 0u);
    // The checks above need no renderer and have already run; only the rendering is skipped where
    // pdftoppm is absent.
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "pdftoppm is not installed";
    }
    // A low resolution is enough to count pages and compare sides: at 30 dots per inch an A4 page
    // is about 248 by 351 pixels. The relative names work because the test runs inside dir().
    ASSERT_EQ(std::system("pdftoppm -r 30 -png report.pdf page >/dev/null 2>&1"), 0);
    // The number in the file name may be padded with a zero, so both spellings are accepted here
    // and when the size is read.
    EXPECT_TRUE(std::filesystem::exists(dir() / "page-1.png") ||
                std::filesystem::exists(dir() / "page-01.png"));
    EXPECT_FALSE(std::filesystem::exists(dir() / "page-2.png"));
    const QSize size =
        PngSize(std::filesystem::exists(dir() / "page-1.png") ? dir() / "page-1.png"
                                                              : dir() / "page-01.png");
    EXPECT_GT(size.height(), size.width());  // A4 upright
}

}  // namespace
}  // namespace lemvo::test
