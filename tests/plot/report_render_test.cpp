// The report of a pattern's analysis (peaks FILE --report OUT.pdf|html): what
// it names, and the rendered page checked as a reader sees it: no two words
// overlap, none leaves the page's printable part, and the pictures keep every
// label inside their frames.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/fit_report_document.h"
#include "cli/command.h"
#include "cli/peaks_command.h"
#include "cli/peaks_report_content.h"
#include "drawing/metafile.h"
#include "model/number_text.h"
#include "platform/painter_surface.h"
#include "plot/report_picture.h"
#include "tests/cli/cli_fixture.h"
#include "tests/files/comma_locale.h"
#include "tests/files/ordinary_user.h"
#include "tests/plot/page_words.h"

namespace lemvo::test {
namespace {

const std::string kSample = std::string(LEMVO_DATA_DIR) + "/illite_smectite.xy";

// The page's margins, as the report lays it out: 12 mm.
constexpr double kMargin = 12.0 / 25.4 * 72.0;

// A GUI application of the test's own while it renders in this process.
class Gui {
  public:
    Gui() : app_(argc_, argv_) {}

  private:
    int argc_ = 3;
    char name_[16] = "report_render";
    char platform_[16] = "-platform";
    char offscreen_[16] = "offscreen";
    char* argv_[4] = {name_, platform_, offscreen_, nullptr};
    QGuiApplication app_;
};

std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            out.append(buffer, n);
        }
        pclose(pipe);
    }
    return out;
}

class ReportRenderTest : public CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        // A glycolated mount's scan, as a lab would name it.
        std::filesystem::copy_file(kSample, dir() / "S1_EG.xy");
    }
    static std::vector<std::string> PeaksWords(const std::string& report) {
        return {"peaks", "S1_EG.xy", "--d1", "17", "--d2", "10", "--report", report};
    }
};

// The report says where every number came from; the peaks' source is the
// pattern, never the analysis window's default peak set file.
TEST_F(ReportRenderTest, SamplePatternReportNamesItsSources) {
    ASSERT_EQ(RunCli({"peaks", "S1_EG.xy", "--d1", "17", "--d2", "10", "-o", "p.pks"}).status,
              kExitOk);
    // The pair a Fine-tune of those peaks finds, as refine gives it.
    const std::string refined = ReadBytes(dir() / "p.pks").empty()
                                    ? std::string()
                                    : RunCli({"refine", "p.pks", "--json"}).out;
    const std::size_t best = refined.find("\"best\"");
    ASSERT_NE(best, std::string::npos);
    const double d1 = std::atof(refined.c_str() + refined.find("\"d1\": ", best) + 6);
    const double d2 = std::atof(refined.c_str() + refined.find("\"d2\": ", best) + 6);
    const std::string refinedPair = FormatFixed3(d1) + " Å / " + FormatFixed3(d2) + " Å";
    const std::string checksum = Shell("sha256sum S1_EG.xy").substr(0, 64);
    ASSERT_EQ(checksum.size(), 64u);
    const std::string version = RunCli({"--version"}).out.substr(std::string("lemvo-cli ").size());

    const CliRun html = RunCli(PeaksWords("r.html"));
    ASSERT_EQ(html.status, kExitOk) << html.err;
    // The table is printed as without --report.
    EXPECT_EQ(html.out, RunCli({"peaks", "S1_EG.xy", "--d1", "17", "--d2", "10"}).out);
    const std::string page = ReadBytes(dir() / "r.html");
    for (const std::string& part :
         {std::string("fitted in the pattern S1_EG.xy"), std::string("S1_EG.xy — EG — analysed"),
          "SHA-256 " + checksum, std::string("integral breadth"),
          std::string("17.000 Å / 10.000 Å (the orders looked for with it)"), refinedPair,
          "Lemvo " + version.substr(0, version.size() - 1), std::string("<svg"),
          std::string(">001<"), std::string("Kα1 1.540598 Å"), std::string("Cu Kα 1.541838 Å")}) {
        EXPECT_NE(page.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(page.find("standard.pks"), std::string::npos);

    if (!PdfWordsAvailable()) {
        GTEST_SKIP() << "pdftotext is not installed (scripts/install-deps.sh installs it)";
    }
    ASSERT_EQ(RunCli(PeaksWords("r.pdf")).status, kExitOk);
    const std::string words = PageText(PdfWords((dir() / "r.pdf").string()));
    for (const std::string& part : {std::string("S1_EG.xy"), checksum, std::string("integral"),
                                    FormatFixed3(d1), FormatFixed3(d2), std::string("Fitted")}) {
        EXPECT_NE(words.find(part), std::string::npos) << part << " in " << words;
    }
    EXPECT_EQ(words.find("standard.pks"), std::string::npos);
}

// One page on which no two words meet and none reaches into the margins.
TEST_F(ReportRenderTest, ReportPageHasNoOverlappingOrClippedText) {
    if (!PdfWordsAvailable()) {
        GTEST_SKIP() << "pdftotext is not installed";
    }
    struct Case {
        std::vector<std::string> words;
        const char* file;
    };
    for (const Case& c : {
             Case{PeaksWords("r.pdf"), "r.pdf"},
             Case{{"peaks", "S1_EG.xy", "--d1", "17", "--d2", "10", "--breadth", "fwhm",
                   "--instrument-breadth", "0.05", "--report", "i.pdf"},
                  "i.pdf"},
             Case{{"fit", "standard.pks", "--report", "f.pdf"}, "f.pdf"},
             // The wrong pair of the sample: orders shifted, every warning.
             Case{{"peaks", "S1_EG.xy", "--d1", "14.2", "--d2", "10", "--report", "w.pdf"},
                  "w.pdf"},
             // The other phases' lines in the diffractogram, and their row.
             Case{{"peaks", "S1_EG.xy", "--d1", "17", "--d2", "10", "--reference-lines", "--report",
                   "l.pdf"},
                  "l.pdf"},
             Case{{"peaks", "S1_EG.xy", "--d1", "14.2", "--d2", "10", "--reference-lines",
                   "--report", "wl.pdf"},
                  "wl.pdf"},
         }) {
        const CliRun run = RunCli(c.words);
        ASSERT_EQ(run.status, kExitOk) << run.err;
        const std::vector<RenderedPage> pages = PdfWords((dir() / c.file).string());
        ASSERT_EQ(pages.size(), 1u) << c.file;
        const RenderedPage& page = pages.front();
        EXPECT_GT(page.words.size(), 200u) << c.file;
        for (const std::string& fault : LayoutFaults(page.words, kMargin, kMargin,
                                                     page.width - kMargin, page.height - kMargin)) {
            ADD_FAILURE() << c.file << ": " << fault;
        }
    }
}

// The report's line of the reference lines: grouped by phase in the
// picture's order, the lines drawn without their label starred.
TEST(ReportReferenceLinesTest, DescribesTheLinesDrawn) {
    const struct {
        std::vector<ReportReferenceLine> lines;
        std::string text;
    } rows[] = {
        {{}, "none falls inside the pattern's 2θ range"},
        {{{"kaolinite 7.16 Å", true}, {"quartz 4.26 Å", true}, {"kaolinite 3.58 Å", true}},
         "kaolinite 7.16, 3.58 Å; quartz 4.26 Å"},
        {{{"chlorite 14.2 Å", true}, {"chlorite 7.1 Å", false}, {"calcite 3.035 Å", false}},
         "chlorite 14.2, 7.1* Å; calcite 3.035* Å (* no room for its label in the picture)"},
        // A user's phase of two words, and a label that is no "name d Å".
        {{{"mixed layer 12.5 Å", true}, {"D1 003", false}},
         "mixed layer 12.5 Å; D1 003* (* no room for its label in the picture)"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(DescribeReportReferenceLines(row.lines), row.text);
    }
}

// Asked for, the other phases' lines stand in the report's diffractogram and
// its text names them, those left unlabelled apart; not asked for, the
// report is as before, and the components' orders stay the ticks' alone.
TEST_F(ReportRenderTest, ReportNamesTheReferenceLinesItDraws) {
    ASSERT_EQ(RunCli(PeaksWords("plain.html")).status, kExitOk);
    const std::string plain = ReadBytes(dir() / "plain.html");
    EXPECT_EQ(plain.find("Reference lines"), std::string::npos);
    EXPECT_EQ(plain.find("kaolinite"), std::string::npos);

    const CliRun run = RunCli({"peaks", "S1_EG.xy", "--d1", "17", "--d2", "10", "--reference-lines",
                               "--report", "lines.html"});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    const std::string html = ReadBytes(dir() / "lines.html");
    const std::string lead = "Reference lines in the diffractogram: ";
    const std::size_t at = html.find(lead);
    ASSERT_NE(at, std::string::npos) << html;
    std::string text = html.substr(at + lead.size(), html.find("</p>", at) - at - lead.size());
    // Every line of the table inside the pattern's 2–45 °2θ, in 2θ order.
    std::string bare = text;
    std::erase(bare, '*');
    EXPECT_TRUE(
        bare.starts_with("chlorite 14.2, 7.1, 4.73, 3.54 Å; kaolinite 7.16, 3.58 Å; "
                         "quartz 4.26, 3.34 Å; calcite 3.035 Å"))
        << text;
    EXPECT_EQ(text.find("D1 00"), std::string::npos) << text;
    // A line said to be labelled has its label in the picture; one starred
    // has not.
    for (const auto& [phase, spacings] :
         std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"chlorite", {"14.2", "7.1", "4.73", "3.54"}},
             {"kaolinite", {"7.16", "3.58"}},
             {"quartz", {"4.26", "3.34"}},
             {"calcite", {"3.035"}}}) {
        for (const std::string& d : spacings) {
            const bool starred = text.find(" " + d + "*") != std::string::npos;
            EXPECT_EQ(html.find(">" + phase + " " + d + " Å</text>") != std::string::npos, !starred)
                << phase << " " << d << " in " << text;
        }
    }

    // A pattern whose range holds none of them says so.
    std::string narrow;
    for (int i = 0; i < 200; ++i) {
        narrow += FormatDecimal(40.0 + 0.01 * i, 'f', 2) + " " + std::to_string(100 + i % 7) + "\n";
    }
    WriteBytes(dir() / "narrow.xy", narrow);
    ASSERT_EQ(RunCli({"peaks", "narrow.xy", "--d1", "17", "--d2", "10", "--reference-lines",
                      "--report", "narrow.html"})
                  .status,
              kExitOk);
    EXPECT_NE(ReadBytes(dir() / "narrow.html")
                  .find(lead + "none falls inside the pattern's 2θ range</p>"),
              std::string::npos);
}

// A picture drawn alone on a page with room around it: its words as the page
// shows them, `frame` the picture's place there.
std::vector<PageWord> WordsOfPicture(const std::function<void(QPainter&, const QRectF&)>& draw,
                                     double width, double height, const std::string& path,
                                     QRectF& frame) {
    constexpr double kRoom = 60;
    {
        QPdfWriter writer(QString::fromStdString(path));
        writer.setResolution(72);
        writer.setPageLayout(
            QPageLayout(QPageSize(QSizeF(width + 2 * kRoom, height + 2 * kRoom), QPageSize::Point),
                        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter(&writer);
        frame = QRectF(kRoom, kRoom, width, height);
        draw(painter, frame);
    }
    const std::vector<RenderedPage> pages = PdfWords(path);
    return pages.empty() ? std::vector<PageWord>() : pages.front().words;
}

void ExpectLabelsInside(const std::vector<PageWord>& words, const QRectF& frame,
                        const std::string& what) {
    EXPECT_FALSE(words.empty()) << what;
    for (const std::string& fault :
         LayoutFaults(words, frame.left(), frame.top(), frame.right(), frame.bottom())) {
        ADD_FAILURE() << what << ": " << fault;
    }
}

// Rows of the breadth–Q table at the given points, all used.
OrderTable Rows(const std::vector<std::pair<double, double>>& points) {
    OrderTable rows;
    for (std::size_t k = 0; k < points.size() && k < rows.size(); ++k) {
        OrderRow& row = rows[Order::AtRow(static_cast<int>(k))];
        row.order = static_cast<int>(k) + 1;
        row.used = true;
        row.x = points[k].first;
        row.q = points[k].second;
    }
    return rows;
}

// The pictures keep every label inside their frames, also where the points
// crowd (order labels that would lie on each other) and where the ticks are
// small numbers of many digits (the last one at the frame's right side).
TEST_F(ReportRenderTest, PicturesKeepEveryLabelInsideAndApart) {
    if (!PdfWordsAvailable()) {
        GTEST_SKIP() << "pdftotext is not installed";
    }
    PeaksOutcome outcome;
    PeaksRequest request;
    std::ostringstream out, err;
    ASSERT_EQ(RunPeaks(Arguments{{"S1_EG.xy"}, {{"--d1", "17"}, {"--d2", "10"}}}, out, err, outcome,
                       &request),
              kExitOk)
        << err.str();
    PatternAnalysis analysis;
    AnalysePatternForReport(request, outcome, "now", "1", analysis);
    PatternPictureContent content;
    content.title = "S1_EG.xy";
    content.d1 = 17;
    content.d2 = 10;
    content.fit = &outcome.report.fit;

    const Gui gui;
    QRectF frame;
    // The sample's fits, and the same with two orders fitted a few tenths of
    // a degree apart, whose labels would lie on each other.
    PeakFitResult close = outcome.report.fit;
    close.peaks[2].position = close.peaks[1].position + 0.3;
    close.peaks[3].position = close.peaks[1].position + 0.6;
    // Each also with the reference lines, whose labels crowd the small
    // picture: those with no room are left off, never laid over another.
    const std::vector<PhaseReflection>* const lineChoices[] = {nullptr,
                                                               &outcome.report.referenceLines};
    for (const std::vector<PhaseReflection>* lines : lineChoices) {
        for (const PeakFitResult* fit : {&outcome.report.fit, &close}) {
            content.fit = fit;
            content.referenceLines = lines;
            Metafile diffractogram;
            const auto drawn = RecordReportDiffractogram(diffractogram, outcome.pattern, content);
            EXPECT_EQ(drawn.has_value(), lines != nullptr);
            const std::vector<PageWord> words = WordsOfPicture(
                [&](QPainter& painter, const QRectF& rect) {
                    painter.translate(rect.topLeft());
                    ReplayOnPainter(diffractogram, painter);
                },
                kReportPatternWidth, kReportPatternHeight, "pattern.pdf", frame);
            ExpectLabelsInside(
                words, frame,
                std::string(fit == &close ? "close orders" : "the sample's pattern") +
                    (lines != nullptr ? " with reference lines" : ""));
            if (drawn) {
                // Every labelled line's label is on the picture.
                std::string texts;
                for (const PageWord& word : words) {
                    texts += word.text + ' ';
                }
                for (const ReportReferenceLine& line : *drawn) {
                    if (line.labelled) {
                        EXPECT_NE(texts.find(line.label.substr(0, line.label.find(' ')) + ' '),
                                  std::string::npos)
                            << line.label << " in " << texts;
                    }
                }
            }
        }
    }

    LineStatistics crowdedLine;
    crowdedLine.slope = 40.0;
    crowdedLine.intercept = -0.03;
    LineStatistics smallLine;
    smallLine.slope = 300.0;
    smallLine.intercept = -0.6;
    const struct {
        const char* what;
        OrderTable rows;
        LineStatistics line;
    } plots[] = {
        {"the sample's fit", analysis.content.analysis.rows, analysis.content.analysis.statistics},
        {"crowded points",
         Rows({{0.0050, 0.170}, {0.0051, 0.172}, {0.0052, 0.171}, {0.0050, 0.174}, {0.0090, 0.33}}),
         crowdedLine},
        {"ticks of many digits",
         Rows({{0.00212, 0.04}, {0.00241, 0.12}, {0.00263, 0.19}, {0.00295, 0.28}}), smallLine},
    };
    for (const auto& plot : plots) {
        const std::vector<FitPlotShape> shapes =
            LayFitPlot(plot.rows, plot.line, kReportPlotWidth, kReportPlotHeight);
        const std::vector<PageWord> words = WordsOfPicture(
            [&](QPainter& painter, const QRectF& rect) {
                PaintFitPlot(painter, shapes, kReportPlotWidth, kReportPlotHeight, rect);
            },
            kReportPlotWidth, kReportPlotHeight, "plot.pdf", frame);
        ExpectLabelsInside(words, frame, plot.what);
        // Every label is drawn whole: the order labels and the axes' texts.
        std::string texts;
        for (const PageWord& word : words) {
            texts += word.text + ' ';
        }
        EXPECT_NE(texts.find("001 "), std::string::npos) << plot.what << ": " << texts;
        EXPECT_NE(texts.find("(rad)"), std::string::npos) << plot.what << ": " << texts;
    }
}

// The toolkit of lemvo-plot takes the user's locale; the report's numbers keep
// their decimal point in the HTML and on the PDF's page.
TEST_F(ReportRenderTest, ReportKeepsTheDecimalPointUnderACommaLocale) {
    if (!testing::CommaLocaleInstalled()) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    const char* old = std::getenv("LC_ALL");
    const std::string saved = old != nullptr ? old : "";
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    const CliRun html = RunCli(PeaksWords("r.html"));
    const CliRun pdf = RunCli(PeaksWords("r.pdf"));
    if (old != nullptr) {
        setenv("LC_ALL", saved.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
    ASSERT_EQ(html.status, kExitOk) << html.err;
    ASSERT_EQ(pdf.status, kExitOk) << pdf.err;
    const std::string texts = testing::SvgTexts(ReadBytes(dir() / "r.html"));
    EXPECT_NE(texts.find("17.000 Å / 10.000 Å"), std::string::npos);
    EXPECT_FALSE(testing::HasDecimalComma(texts)) << texts;
    if (PdfWordsAvailable()) {
        const std::string words = PageText(PdfWords((dir() / "r.pdf").string()));
        EXPECT_NE(words.find("17.000"), std::string::npos) << words;
        EXPECT_FALSE(testing::HasDecimalComma(words)) << words;
    }
}

// A file's name is text in the page, never markup.
TEST_F(ReportRenderTest, HtmlReportEscapesFileNames) {
    std::filesystem::copy_file(kSample, dir() / "a<b>&\"c EG.xy");
    const CliRun run =
        RunCli({"peaks", "a<b>&\"c EG.xy", "--d1", "17", "--d2", "10", "--report", "r.html"});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    const std::string page = ReadBytes(dir() / "r.html");
    EXPECT_NE(page.find("a&lt;b&gt;&amp;&quot;c EG.xy"), std::string::npos);
    EXPECT_EQ(page.find("a<b>"), std::string::npos);
    EXPECT_EQ(page.find("&\"c"), std::string::npos);
}

// A report is written as every save of the tools: atomically, and refused
// with the system's reason where the user may not write; a report already
// there stays as it was, and no temporary file is left behind.
TEST_F(ReportRenderTest, ReportsRespectTheUsersPermissions) {
    const std::optional<testing::OrdinaryUser> user = testing::FindOrdinaryUser();
    if (!user) {
        GTEST_SKIP() << testing::NoOrdinaryUserMessage();
    }
    std::filesystem::create_directory(dir() / "ro");
    WriteBytes(dir() / "ro" / "old.pdf", "kept");
    testing::GiveTreeTo(dir(), *user);
    std::filesystem::permissions(
        dir() / "ro", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const std::string seen = testing::RunAs(*user, [] {
        std::string report;
        for (const char* name : {"ro/r.pdf", "ro/r.html", "ro/old.pdf"}) {
            const CliRun run =
                RunCli({"peaks", "S1_EG.xy", "--d1", "17", "--d2", "10", "--report", name});
            report += std::to_string(run.status) + " " + run.err;
        }
        const CliRun fine = RunCli(PeaksWords("mine.html"));
        report += std::to_string(fine.status) + "\n";
        return report;
    });
    std::filesystem::permissions(dir() / "ro", std::filesystem::perms::owner_all);
    EXPECT_EQ(seen,
              "1 lemvo-cli: cannot write 'ro/r.pdf': cannot create a file in 'ro': Permission "
              "denied\n"
              "1 lemvo-cli: cannot write 'ro/r.html': cannot create a file in 'ro': Permission "
              "denied\n"
              "1 lemvo-cli: cannot write 'ro/old.pdf': cannot create a file in 'ro': Permission "
              "denied\n"
              "0\n");
    EXPECT_EQ(ReadBytes(dir() / "ro" / "old.pdf"), "kept");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir() / "ro")) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"old.pdf"});
    EXPECT_NE(ReadBytes(dir() / "mine.html").find("S1_EG.xy"), std::string::npos);
}

// Wrong report names are refused before anything is read or written.
TEST_F(ReportRenderTest, WrongReportCommandLinesAreRefused) {
    const struct {
        std::vector<std::string> words;
        std::string err;
    } rows[] = {
        {PeaksWords("-"),
         "lemvo-cli: option '--report' needs a file name: a command line that draws a picture or "
         "a PDF writes no file to standard output\n"},
        {PeaksWords("r.txt"),
         "lemvo-cli: option '--report' needs a file name ending in .pdf or .html, not 'r.txt'\n"},
        {{"peaks", "S1_EG.xy", "--all", "--report", "r.pdf"},
         "lemvo-cli: option '--report' analyses the orders' peaks: it needs --d1 and --d2, not "
         "--all\n"},
        {PeaksWords("S1_EG.xy"),
         "lemvo-cli: peaks: the output 'S1_EG.xy' (--report) is the input 'S1_EG.xy': nothing "
         "was read or written\n"},
    };
    for (const auto& row : rows) {
        const CliRun run = RunCli(row.words);
        EXPECT_EQ(run.status, kExitUsage) << row.words.back();
        EXPECT_EQ(run.err, row.err) << row.words.back();
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(dir() / "r.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir() / "r.pdf"));
}

}  // namespace
}  // namespace lemvo::test
