// The statistics, the per-order table and the wavelength that fit and refine
// add beside the output the windows show.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "model/breadth_q_fit.h"
#include "statistics/line_statistics.h"
#include "tests/cli/cli_fixture.h"
#include "tests/cli/json_value.h"
#include "tests/files/comma_locale.h"

namespace lemvo::test {
namespace {

using Kind = JsonValue::Kind;

// A failed parse is recorded as a test failure with both output streams, and an empty value comes
// back, so the caller goes on and fails in its own checks instead of reading an empty optional.
JsonValue Parse(const CliRun& run) {
    std::optional<JsonValue> value = ParseJson(run.out);
    EXPECT_TRUE(value.has_value()) << run.out << run.err;
    return value.value_or(JsonValue{});
}

// The digits are converted here from the number's text as the program wrote it, so an exact
// comparison also checks that enough digits were printed to give the same double back. A value of
// another kind fails the test, but its text is still converted.
double Number(const JsonValue& v) {
    EXPECT_EQ(v.kind, Kind::kNumber);
    return std::strtod(v.text.c_str(), nullptr);
}

// The sample file's fit, computed here through the model for comparison.
struct SampleFit {
    // The points of `fit` count from 1 and hold the selected orders only, while `table` has a row
    // for each of the eight orders.
    BreadthQFit fit;
    OrderQTable table;
};

// All eight peaks get their position and breadth; `orders` decides only which of them enter the
// fit. The exact comparisons in the tests hold only while these numbers equal those in
// standard.pks.
SampleFit ComputeSample(std::initializer_list<int> orders) {
    PeakSet peaks;
    // These are 32-bit values on purpose of the comparison: 6.22f is really 6.21999979, the text
    // the JSON table must show for order 1.
    const float positions[] = {6.22f, 12.46f, 18.75f, 25.08f, 31.50f, 38.00f, 44.62f, 51.38f};
    const float breadths[] = {0.40f, 0.55f, 0.25f, 0.33f, 0.62f, 0.36f, 0.22f, 0.55f};
    for (int l = 1; l <= 8; ++l) {
        peaks.position[Order(l)] = positions[l - 1];
        peaks.breadth[Order(l)] = breadths[l - 1];
    }
    for (int l : orders)
        peaks.selected[Order(l)] = 1;
    SampleFit s;
    RecomputeFit(DSpacingPair{14.2f, 10.0f}, peaks, s.table, s.fit);
    return s;
}

class AnalysisOutputTest : public CliTest {};

// Compares the JSON with the same fit computed through the model. Doubles are compared for
// equality, so a member printed with fewer digits than a double needs makes this test fail.
TEST_F(AnalysisOutputTest, FitJsonCarriesTheStatisticsOfItsPoints) {
    const CliRun run = RunCli({"fit", "standard.pks", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const JsonValue json = Parse(run);
    const SampleFit sample = ComputeSample({1, 2, 3, 4, 5, 6, 7, 8});
    const LineStatistics expected = ComputeFitStatistics(sample.fit, 1.541838);

    const JsonValue& s = json["statistics"];
    EXPECT_EQ(Number(s["n"]), 8);
    EXPECT_FALSE(s["weighted"].boolean);
    EXPECT_EQ(Number(s["wavelength"]), 1.541838);
    EXPECT_EQ(s["anode"].text, "Cu");
    EXPECT_EQ(Number(s["slope_se"]), expected.slopeSE);
    EXPECT_EQ(Number(s["intercept_se"]), expected.interceptSE);
    // The optional values may be read here because eight points leave 8 - 2 = 6 degrees of
    // freedom; with two points the JSON has null in these places.
    EXPECT_EQ(Number(s["r_p_value"]), *expected.rPValue);
    // The size is asserted, not just expected, because the next lines index both ends of the
    // interval.
    ASSERT_EQ(s["mean_size_ci"].items.size(), 2u);
    EXPECT_EQ(Number(s["mean_size_ci"][0]), *expected.meanSizeLow);
    EXPECT_EQ(Number(s["mean_size_ci"][1]), *expected.meanSizeHigh);
    // The first members are those of the 32-bit fit, as before.
    EXPECT_EQ(json["size_text"].text, "678");

    const JsonValue& table = json["table"];
    ASSERT_EQ(table.items.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        const JsonValue& row = table[i];
        EXPECT_EQ(Number(row["order"]), static_cast<double>(i + 1));
        EXPECT_TRUE(row["used"].boolean);
        // x and Q are 32-bit values, so their text is read with strtof before comparing. Index i +
        // 1 fits the row only because all eight orders are used; with orders left out, the fit's
        // points would move up.
        EXPECT_EQ(std::strtof(row["x"].text.c_str(), nullptr), sample.fit.x[i + 1]);
        EXPECT_EQ(std::strtof(row["q"].text.c_str(), nullptr),
                  sample.table.Q[Order::AtRow(static_cast<int>(i))]);
        // Q is read as a float and then widened, as reading its rounded decimal text straight as a
        // double would give a slightly different number and the exact residual check below would
        // fail.
        const double q = std::strtof(row["q"].text.c_str(), nullptr);
        EXPECT_EQ(Number(row["residual"]), q - Number(row["q_fit"]));
    }
    EXPECT_EQ(table[0]["position"].text, "6.21999979");
    // Bragg's law gives the value: 1.541838 / (2 sin 3.11°) = 14.2097, where 3.11° is half of the
    // position 6.22°.
    EXPECT_NEAR(Number(table[0]["d"]), 14.2097, 1e-4);
}

// A line through two points has 2 - 2 = 0 degrees of freedom and leaves no scatter to estimate an
// error from. The members must still be present, as null and with a reason in words, and the
// command must succeed.
TEST_F(AnalysisOutputTest, TwoOrdersGiveNoTestAndAnUnboundedInterval) {
    const CliRun run = RunCli({"fit", "standard.pks", "--orders", "2,5", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const JsonValue json = Parse(run);
    const JsonValue& s = json["statistics"];
    EXPECT_EQ(s["r_p_value"].kind, Kind::kNull);
    EXPECT_EQ(s["r_test"].text, "no test possible");
    EXPECT_EQ(s["slope_se"].kind, Kind::kNull);
    EXPECT_EQ(s["mean_size_ci"][0].kind, Kind::kNull);
    EXPECT_EQ(s["mean_size_ci"][1].kind, Kind::kNull);
}

// Positions and breadths stay as they are, so the mean size and the d values grow in proportion to
// the wavelength. For Mo the factor is 0.710749 / 1.541838 = 0.461, which turns a size of about
// 678 Å into about 313 Å.
TEST_F(AnalysisOutputTest, AnotherWavelengthScalesTheSizeAndIsNamed) {
    const SampleFit sample = ComputeSample({1, 2, 3, 4, 5, 6, 7, 8});
    const double size = MeanSize(sample.fit.slope, sample.fit.intercept);
    struct Case {
        const char* option;
        double wavelength;
        const char* note;
    };
    const Case cases[] = {
        {"Mo", 0.710749, "Wavelength: Mo Kα 0.710749 Å\n"},
        {"1.5406", 1.5406, "Wavelength: 1.5406 Å\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const CliRun json = RunCli({"fit", "standard.pks", "--wavelength", c.option, "--json"});
        ASSERT_EQ(json.status, 0) << json.err;
        const JsonValue value = Parse(json);
        EXPECT_EQ(Number(value["statistics"]["wavelength"]), c.wavelength);
        EXPECT_NEAR(Number(value["mean_size"]), size * c.wavelength / 1.541838, 1e-9 * size);
        const JsonValue& row = value["table"][0];
        // d divided by the wavelength is 1 / (2 sin θ), which depends on the position alone, so
        // the ratio must match that of copper.
        EXPECT_NEAR(Number(row["d"]) / c.wavelength, 14.2097 / 1.541838, 1e-4);

        const CliRun text = RunCli({"fit", "standard.pks", "--wavelength", c.option});
        ASSERT_EQ(text.status, 0);
        EXPECT_NE(text.out.find(c.note), std::string::npos) << text.out;
    }
    // Naming copper is the default: the output does not change at all.
    EXPECT_EQ(RunCli({"fit", "standard.pks", "--wavelength", "cu"}).out,
              RunCli({"fit", "standard.pks"}).out);
}

TEST_F(AnalysisOutputTest, CsvTableReadsBackUnderACommaLocale) {
    // Declared outside the block so that the output outlives the comma locale. The fields are read
    // after the block, since strtof under a comma locale would stop at the point and take 25.08 as
    // 25.
    CliRun run;
    {
        const testing::CommaLocale comma;
        if (!comma.active()) {
            GTEST_SKIP() << testing::CommaLocale::MissingMessage();
        }
        run = RunCli({"fit", "standard.pks", "--table", "csv", "--orders", "1,2,3,5"});
    }
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "order,used,position_deg,d_A,breadth_deg,beta_cos_theta_rad,Q,Q_fit,residual");
    std::vector<std::string> rows;
    while (std::getline(lines, line))
        rows.push_back(line);
    // All eight orders have a row although four were chosen; order 4 is marked "no" and still has
    // its position and d value.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[3].substr(0, 23), "4,no,25.08,3.5506399189");
    EXPECT_EQ(rows[0].substr(0, 16), "1,yes,6.22,14.20");
    const SampleFit sample = ComputeSample({1, 2, 3, 5});
    // Field 6 (x) of order 5 is the fit's 32-bit point 4 exactly.
    std::istringstream fields(rows[4]);
    std::string field;
    // Six reads leave the sixth field, beta_cos_theta_rad, in `field`. Order 5 is on row index 4,
    // as rows cover all orders, and is the fourth chosen order, hence point 4 of the fit.
    for (int i = 0; i < 6; ++i)
        std::getline(fields, field, ',');
    EXPECT_EQ(std::strtof(field.c_str(), nullptr), sample.fit.x[4]);
}

TEST_F(AnalysisOutputTest, TextTableShowsUnitsStatisticsAndTheMethod) {
    const CliRun run = RunCli({"fit", "standard.pks", "--table", "text"});
    ASSERT_EQ(run.status, 0) << run.err;
    const CliRun plain = RunCli({"fit", "standard.pks"});
    // The table must come after the usual text, which stays unchanged as the beginning of the
    // output.
    EXPECT_EQ(run.out.substr(0, plain.out.size()), plain.out);
    // The numbers belong to the fit of all eight orders. The interval is not symmetric about the
    // size of 678 Å: it reaches 104 Å down and 182 Å up.
    for (const char* part : {"d (Å)", "Fitted Q", "Residual", "± 2.06", "p (two-sided", "1.29e-07",
                             "95 % interval (Fieller) [574, 860] Å"}) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    }
}

TEST_F(AnalysisOutputTest, RefineCarriesStatisticsForStartAndBestFit) {
    const CliRun run = RunCli({"refine", "standard.pks", "--json", "--wavelength", "Fe"});
    ASSERT_EQ(run.status, 0) << run.err;
    const JsonValue json = Parse(run);
    EXPECT_EQ(json["statistics"]["anode"].text, "Fe");
    EXPECT_EQ(json["fit"]["statistics"]["anode"].text, "Fe");
    // Strictly greater, so a refinement that handed back its starting fit would fail here.
    EXPECT_GT(Number(json["fit"]["statistics"]["R"]), Number(json["statistics"]["R"]));
    EXPECT_EQ(json["fit"]["table"].items.size(), 8u);
}

TEST_F(AnalysisOutputTest, WrongAnalysisOptionsAreUsageFaults) {
    struct Case {
        std::vector<std::string> words;
        const char* message;
    };
    // Only the first row gives its message whole; the others need just the telling part. Unlike
    // the plain number arguments, where "14,2" is read as 14, a wavelength with a comma is
    // refused, not cut to 1.
    const Case cases[] = {
        {{"fit", "standard.pks", "--wavelength", "1,54"},
         "option '--wavelength': wavelength '1,54' is not wholly a number (the decimal "
         "separator is '.')"},
        {{"fit", "standard.pks", "--wavelength", "W"}, "is neither Cu, Co, Fe, Cr, Mo nor"},
        {{"fit", "standard.pks", "--wavelength", "-1"}, "must be a positive number of Å"},
        {{"fit", "standard.pks", "--table", "xml"}, "option '--table' needs csv or text"},
        {{"refine", "standard.pks", "--table", "csv", "--json"}, "exclude each other"},
        {{"fit", "standard.pks", "--weighted"}, "needs a breadth standard error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const CliRun run = RunCli(c.words);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// A wavelength outside the X-rays of diffraction scaled every size by as much
// (fit --wavelength 1e30 gave 4.4e32 Å); every command refuses it now, with
// the value and the range, before it writes anything.
TEST_F(AnalysisOutputTest, WavelengthsOutsideDiffractionAreRefusedByEveryCommand) {
    std::filesystem::copy_file(std::filesystem::path(LEMVO_DATA_DIR) / "illite_smectite.xy",
                               "m.xy");
    struct Case {
        std::vector<std::string> words;
        std::string value;
    };
    // The values lie on both sides of the range. Two are 1.54 Å in another unit, 1.54e-10 in
    // metres and 154 in picometres. "3.5 Å" shows that a unit may follow the number and that the
    // message repeats the text as typed.
    const std::vector<Case> cases = {
        {{"fit", "standard.pks", "--wavelength", "1e30", "-o", "out.pks"}, "1e30"},
        {{"refine", "standard.pks", "--wavelength", "1.54e-10", "--surface", "out.csv"},
         "1.54e-10"},
        {{"peaks", "m.xy", "--d1", "14", "--d2", "10", "--wavelength", "0.01", "-o", "out.pks"},
         "0.01"},
        {{"batch", "m.xy", "standard.pks", "--d1", "14", "--d2", "10", "--wavelength", "154"},
         "154"},
        {{"fit", "standard.pks", "--wavelength", "3.5 Å", "--report", "out.html"}, "3.5 Å"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0] + " " + c.value);
        const CliRun run = RunCli(c.words);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "lemvo-cli: option '--wavelength': wavelength '" + c.value +
                               "' is outside 0.1–3 Å, the X-rays of diffraction (a wrong unit?)\n");
        // All three names are looked for after each case, whichever output the case asked for.
        for (const char* name : {"out.pks", "out.csv", "out.html"})
            EXPECT_FALSE(std::filesystem::exists(name)) << name;
    }
}

// Where a number in `text` is a minus and zeros only ("-0", "-0.000"), its
// position; npos when there is none.
std::size_t FindNegativeZero(const std::string& text) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t i = text.find('-'); i != std::string::npos; i = text.find('-', i + 1)) {
        // In "1e-05" the minus follows an e, and in "2-0" a digit, so neither is the sign of a
        // number.
        if (i > 0 && (digit(text[i - 1]) || text[i - 1] == 'e' || text[i - 1] == '.'))
            continue;  // an exponent's sign or a range
        std::size_t end = i + 1;
        while (end < text.size() && (text[end] == '0' || text[end] == '.'))
            ++end;
        // The run of zeros and points must begin with a zero and not go on into another digit or
        // an exponent. "-0.000" is found; in "-0.885" the run stops at the 8, so it is passed
        // over.
        const bool zeros = end > i + 1 && text[i + 1] == '0';
        if (zeros && (end == text.size() || (!digit(text[end]) && text[end] != 'e')))
            return i;
    }
    return std::string::npos;
}

// A fit with a negative slope has its size from the replaced slope: a tiny
// negative number that the tables showed as "-0" beside R.
TEST_F(AnalysisOutputTest, NoTableOrTextShowsANegativeZero) {
    // One number a line: eight positions, eight breadths, then the two d-spacings. The breadths
    // tend to fall with the order, which makes the slope negative and R -0.885.
    WriteBytes("neg.pks",
               "6.22\n12.46\n18.75\n25.08\n31.50\n38.00\n44.62\n51.38\n"
               "0.55\n0.40\n0.62\n0.55\n0.22\n0.50\n0.62\n0.33\n14.2\n10\n");
    const std::vector<std::vector<std::string>> cases = {
        {"fit", "neg.pks"},
        {"fit", "neg.pks", "--table", "text"},
        {"fit", "neg.pks", "--table", "csv"},
        {"fit", "neg.pks", "--json"},
        {"batch", "neg.pks"},
        {"batch", "neg.pks", "--csv"},
        {"fit", "neg.pks", "--report", "neg.html"},
    };
    for (const std::vector<std::string>& words : cases) {
        SCOPED_TRACE(words.back());
        const CliRun run = RunCli(words);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(FindNegativeZero(run.out), std::string::npos) << run.out;
    }
    // The report is a file that the last case wrote, so the check of the standard output in the
    // loop does not cover it.
    EXPECT_EQ(FindNegativeZero(ReadBytes("neg.html")), std::string::npos);
    EXPECT_NE(RunCli({"fit", "neg.pks"}).out.find("-0.885              0\n"), std::string::npos);
    EXPECT_EQ(Parse(RunCli({"fit", "neg.pks", "--json"}))["size_text"].text, "0");
}

}  // namespace
}  // namespace lemvo::test
