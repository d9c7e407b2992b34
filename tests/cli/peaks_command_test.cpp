// lemvo-cli peaks: its command line, and its report of a synthetic pattern
// with known truths in the table, the JSON and the peak set it writes.

#include "cli/peaks_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/pattern_for_fit.h"
#include "files/peak_file.h"
#include "model/number_text.h"
#include "profile/peak_shape.h"
#include "statistics/instrument_profile.h"
#include "tests/cli/cli_fixture.h"
#include "tests/cli/json_value.h"
#include "tests/files/comma_locale.h"
#include "tests/profile/synthetic_pattern.h"

namespace lemvo::test {
namespace {

using Kind = JsonValue::Kind;

class PeaksCommandTest : public CliTest {};

TEST_F(PeaksCommandTest, CommandLineFaultsAreUsageErrors) {
    struct Case {
        std::vector<std::string> words;
        const char* message;
    };
    // The messages are fragments to be found in stderr, so a case can give just the part that
    // tells its fault from the others.
    const Case cases[] = {
        {{"peaks", "p.xy"}, "peaks needs --d1 and --d2 (the orders' d-spacings) or --all"},
        {{"peaks", "p.xy", "--d1", "10"}, "peaks needs --d1 and --d2"},
        {{"peaks", "p.xy", "--all", "--d1", "10"}, "option '--all' finds peaks without orders"},
        {{"peaks", "p.xy", "--all", "--orders", "1"}, "option '--all' finds peaks without orders"},
        {{"peaks", "p.xy", "--all", "-o", "x.pks"}, "option '-o' writes the orders' peaks"},
        {{"peaks", "p.xy", "--d1", "abc", "--d2", "17"},
         "option '--d1' needs a d-spacing above 0 Å, not 'abc'"},
        {{"peaks", "p.xy", "--d1", "10", "--d2", "-17"},
         "option '--d2' needs a d-spacing above 0 Å, not '-17'"},
        {{"peaks", "p.xy", "--d1", "10", "--d2", "17", "--orders", "9"}, "option '--orders'"},
        {{"peaks", "p.xy", "--d1", "10", "--d2", "17", "--breadth", "half"},
         "option '--breadth' needs integral or fwhm, not 'half'"},
        {{"peaks", "p.xy", "--all", "--block", "0"}, "option '--block' needs a scan number"},
        {{"peaks", "p.xy", "--all", "--block", "2x"}, "option '--block' needs a scan number"},
        {{"peaks", "p.xy", "--all", "--wavelength", "1,54"}, "option '--wavelength': "},
        {{"peaks", "p.xy", "--d1", "10", "--d2", "17", "-o", ""}, "option '-o' needs a file name"},
        {{"peaks", "--all"}, "peaks: "},
    };
    for (const Case& c : cases) {
        const CliRun run = RunCli(c.words);
        EXPECT_EQ(run.status, kExitUsage) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The first newline must be the last character. An empty text would satisfy this too,
        // since npos equals size() - 1 at size 0, but the search for the message above already
        // fails on it.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        EXPECT_TRUE(run.out.empty());
    }
}

struct PatternRun {
    int status = -1;
    std::string out;
    std::string err;
    PeaksReport report;
};

// Parses the words as the command line does, then fits the pattern given in memory, so the file
// name among the words need not exist on disk. The report stays available beside the texts, which
// lets a test compare printed numbers with the fit's own. On a request fault only the status and
// err are filled.
PatternRun RunOnPattern(const std::vector<std::string>& words, const PatternInput& pattern) {
    Arguments args;
    std::string error;
    // The first word is the command's name and is dropped before parsing, so the list must not be
    // empty.
    std::vector<std::string> rest(words.begin() + 1, words.end());
    EXPECT_TRUE(ParseArguments(rest, kPeaksCommand.options, 1, 1, args, error)) << error;
    PatternRun run;
    PeaksRequest request;
    std::ostringstream out, err;
    run.status = ParsePeaksRequest(args, request, err);
    if (run.status == kExitOk) {
        run.status = RunPeaksOnPattern(request, pattern, "default", run.report, out, err);
    }
    run.out = out.str();
    run.err = err.str();
    return run;
}

// strtod follows the C locale in force, so this helper suits tests that run under a decimal point.
// A value of another kind is reported as a failure, but the test goes on.
double Number(const JsonValue& value) {
    EXPECT_EQ(value.kind, Kind::kNumber);
    return std::strtod(value.text.c_str(), nullptr);
}

// Text patterns the reader used to misread are refused with their line, and
// neither peaks nor batch writes anything for them.
TEST_F(PeaksCommandTest, MisreadTextPatternsAreRefusedWithTheirLine) {
    std::string lines;
    // Gives "5,5 100", "6,5 101" and so on: the comma is a decimal sign while a blank separates
    // the columns, the combination that the reader refuses.
    for (int i = 0; i < 30; ++i)
        lines += std::to_string(5 + i) + ",5 " + std::to_string(100 + i) + "\n";
    WriteBytes("commas.xy", lines);
    // The zero byte is built as a one-character string because a literal holding \0 would end
    // there when converted to std::string. The valid lines after it show that a single such byte
    // is enough to refuse the file.
    WriteBytes("nul.xy", "5 100\n6 101\n7" + std::string(1, '\0') + " 102\n" + lines);
    const struct {
        std::vector<std::string> words;
        std::string message;
    } cases[] = {
        {{"peaks", "commas.xy", "--d1", "14", "--d2", "10", "-o", "out.pks"},
         "lemvo-cli: commas.xy: line 1: decimal commas need a tab or ';' between columns\n"},
        {{"pattern", "commas.xy", "--json"},
         "lemvo-cli: commas.xy: line 1: decimal commas need a tab or ';' between columns\n"},
        {{"peaks", "nul.xy", "--d1", "14", "--d2", "10", "-o", "out.pks"},
         "lemvo-cli: nul.xy: no pattern reader takes this file (binary data of an unknown "
         "format)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[1]);
        const CliRun run = RunCli(c.words);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.message);
        // No case may leave a peak set behind, and the folder must not hold one from an earlier
        // case either.
        EXPECT_FALSE(std::filesystem::exists("out.pks"));
    }
}

// The notes that qualify a fit are a list in the JSON, as the table shows
// them after the status: counts without noise give no σ and say so.
TEST_F(PeaksCommandTest, JsonListsTheNotesOfEachRow) {
    // The zero as second argument gives the counts without noise that this test needs; the tests
    // that want a σ pass a nonzero number.
    const PatternInput pattern = MakePattern(MixedLayerRecipe(60.0, 0));
    const PatternRun run = RunOnPattern(
        {"peaks", "mixed.xy", "--d1", "10", "--d2", "17", "--orders", "1,3,7", "--json"}, pattern);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::optional<JsonValue> json = JsonReader(run.out).ReadDocument();
    ASSERT_TRUE(json) << run.out;
    const JsonValue& peaks = (*json)["peaks"];
    ASSERT_EQ(peaks.items.size(), 3u);
    // Rows follow --orders 1,3,7, so indices 0 and 1 are orders 1 and 3, which are fitted; index 2
    // is order 7, outside the pattern.
    for (std::size_t k = 0; k < 2; ++k) {
        const JsonValue& notes = peaks[k]["notes"];
        ASSERT_EQ(notes.kind, Kind::kArray);
        EXPECT_EQ(peaks[k]["status"].text, "fitted");
        EXPECT_TRUE(std::any_of(notes.items.begin(), notes.items.end(), [](const JsonValue& n) {
            return n.text == "σ unknown: the counts carry no noise";
        }));
        // The "sigma" object stays in place and its member is null, so a reader of the JSON can
        // tell an unknown σ from a σ of zero.
        EXPECT_EQ(peaks[k]["sigma"]["integral_breadth"].kind, Kind::kNull);
    }
    // A row without notes has an empty list instead of null, so a reader can loop over it without
    // a special case.
    EXPECT_EQ(peaks[2]["notes"].kind, Kind::kArray);
    EXPECT_TRUE(peaks[2]["notes"].items.empty());
}

// Counts per second without a counting time are fitted as counts, so every
// fitted row says what its σ rests on, in the table's status and the JSON's
// notes; with the counting time the values become counts and nothing is said.
TEST_F(PeaksCommandTest, CountsPerSecondWithoutTimeQualifyEveryFit) {
    const PatternInput pattern = MakePattern(MixedLayerRecipe(40.0, 5));
    const std::string note =
        "counts per second without a counting time: the fit's σ takes them as counts";
    // Both passes write the same numbers. A counting time of 1 s turns counts per second into
    // equal counts, so the time's presence is the only difference between the two files.
    for (const bool timed : {false, true}) {
        // UXD: a range of counts per second, `_STEPTIME` its counting time.
        std::string uxd =
            "_FILEVERSION=1\n_WL1=1.540598\n_WL2=1.544426\n_WLRATIO=0.5\n"
            "_DRIVE=COUPLED\n";
        uxd += timed ? "_STEPTIME=1\n" : "";
        // UXD gives the angles by start and step, so the first two points stand for the whole
        // evenly spaced grid. Nine significant digits keep the rounding of the step from adding up
        // over the range.
        uxd += "_STEPSIZE=" + FormatDecimal(pattern.twoTheta[1] - pattern.twoTheta[0], 'g', 9) +
               "\n_START=" + FormatDecimal(pattern.twoTheta[0], 'g', 9) + "\n_CPS\n";
        for (const double count : pattern.counts) {
            uxd += FormatDecimal(count, 'f', 0) + "\n";
        }
        WriteBytes("cps.uxd", uxd);
        const CliRun json = RunCli({"peaks", "cps.uxd", "--d1", "10", "--d2", "17", "--json"});
        ASSERT_EQ(json.status, 0) << json.err;
        const std::optional<JsonValue> document = JsonReader(json.out).ReadDocument();
        ASSERT_TRUE(document) << json.out;
        int fitted = 0;
        for (const JsonValue& peak : (*document)["peaks"].items) {
            if (peak["status"].text != "fitted") {
                continue;
            }
            ++fitted;
            const std::vector<JsonValue>& notes = peak["notes"].items;
            // Compared with !timed so that one line checks both directions: the note is there
            // without the counting time and gone with it.
            EXPECT_EQ(std::any_of(notes.begin(), notes.end(),
                                  [&](const JsonValue& n) { return n.text == note; }),
                      !timed)
                << "order " << peak["order"].text;
        }
        // Rows that were not fitted are skipped above, so without this count a run that fitted
        // nothing would pass the loop unchecked.
        EXPECT_GE(fitted, 3) << json.out;
        const CliRun table = RunCli({"peaks", "cps.uxd", "--d1", "10", "--d2", "17"});
        ASSERT_EQ(table.status, 0) << table.err;
        // The leading comma ties the note to the status column, where notes follow the status
        // separated by commas.
        EXPECT_EQ(table.out.find(", " + note) != std::string::npos, !timed) << table.out;
    }
}

TEST_F(PeaksCommandTest, JsonHasEveryOrderWithItsFitOrItsStatus) {
    const SyntheticPattern recipe = MixedLayerRecipe(60.0, 11);
    const PatternInput pattern = MakePattern(recipe);
    const PatternRun run = RunOnPattern(
        {"peaks", "mixed.xy", "--d1", "10", "--d2", "17", "--orders", "1,3,7", "--json"}, pattern);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::optional<JsonValue> json = JsonReader(run.out).ReadDocument();
    ASSERT_TRUE(json) << run.out;
    EXPECT_EQ((*json)["file"].text, "mixed.xy");
    EXPECT_EQ(Number((*json)["d1"]), 10.0);
    EXPECT_EQ(Number((*json)["d2"]), 17.0);
    // Compared in single precision, so digits of the printed text beyond a float's do not matter.
    EXPECT_EQ(std::strtof((*json)["wavelength"].text.c_str(), nullptr), 1.540598f);
    EXPECT_EQ((*json)["breadth"].text, "integral");
    const JsonValue& peaks = (*json)["peaks"];
    ASSERT_EQ(peaks.items.size(), 3u);
    for (std::size_t k = 0; k < 2; ++k) {
        const JsonValue& row = peaks[k];
        // The recipe lists its peaks by order from 1, so rows 0 and 1 (orders 1 and 3) take their
        // truths from indices 0 and 2.
        const int order = k == 0 ? 1 : 3;
        const TruePeak& truth = recipe.peaks[static_cast<std::size_t>(order - 1)];
        EXPECT_EQ(Number(row["order"]), order);
        EXPECT_EQ(row["status"].text, "fitted");
        EXPECT_EQ(row["reason"].kind, Kind::kNull);
        // The true position has to lie strictly inside the expected interval, or the fit would be
        // looking in the wrong place and a near match would be luck.
        EXPECT_LT(Number(row["expected"][0]), truth.position);
        EXPECT_GT(Number(row["expected"][1]), truth.position);
        EXPECT_NEAR(Number(row["position"]), truth.position, 0.005);
        EXPECT_NEAR(Number(row["integral_breadth"]), TrueIntegralBreadth(truth),
                    0.03 * TrueIntegralBreadth(truth));
        // An integral breadth is the area divided by the height, so the three printed values must
        // agree with each other whatever the fit found. The tolerance leaves room for the rounding
        // of their digits.
        EXPECT_NEAR(Number(row["area"]) / Number(row["height"]), Number(row["integral_breadth"]),
                    1e-5);
        // Bragg's law, d = λ / (2 sin θ). The position is 2θ in degrees, so π/360 both halves it
        // and turns it into radians: 20 °2θ gives 1.540598 / (2 · 0.17365) = 4.436 Å.
        EXPECT_NEAR(Number(row["d"]),
                    1.540598 / (2.0 * std::sin(Number(row["position"]) * M_PI / 360.0)), 1e-5);
        EXPECT_GT(Number(row["sigma"]["position"]), 0.0);
        EXPECT_GT(Number(row["sigma"]["fwhm"]), 0.0);
        EXPECT_GT(Number(row["sigma"]["integral_breadth"]), 0.0);
    }
    // Order 7 lies beyond 60 °2θ: a status and nulls, no number.
    const JsonValue& beyond = peaks[2];
    EXPECT_EQ(beyond["status"].text, "outside the pattern");
    for (const char* key : {"position", "d", "height", "area", "fwhm", "integral_breadth", "eta"}) {
        EXPECT_EQ(beyond[key].kind, Kind::kNull) << key;
    }
    EXPECT_EQ(beyond["sigma"]["position"].kind, Kind::kNull);
    // The expected interval is still given, since it follows from the d-spacings and needs no
    // measured points; it tells the user where the order would have been.
    EXPECT_EQ(beyond["expected"].items.size(), 2u);

    // Without d-spacings a peak belongs to no order, so the pair, each row's order and its
    // expected interval become null while the rows themselves remain.
    const PatternRun all = RunOnPattern({"peaks", "mixed.xy", "--all", "--json"}, pattern);
    ASSERT_EQ(all.status, 0) << all.err;
    const std::optional<JsonValue> allJson = JsonReader(all.out).ReadDocument();
    ASSERT_TRUE(allJson);
    EXPECT_EQ((*allJson)["d1"].kind, Kind::kNull);
    // Orders 1 ... 6 lie within the pattern.
    ASSERT_EQ((*allJson)["peaks"].items.size(), 6u);
    EXPECT_EQ((*allJson)["peaks"][0]["order"].kind, Kind::kNull);
    EXPECT_EQ((*allJson)["peaks"][0]["expected"].kind, Kind::kNull);
}

TEST_F(PeaksCommandTest, PeakSetFileCarriesTheFitsForTheAnalysis) {
    const SyntheticPattern recipe = MixedLayerRecipe(60.0, 12);
    const PatternInput pattern = MakePattern(recipe);
    for (const char* breadth : {"integral", "fwhm"}) {
        SCOPED_TRACE(breadth);
        const PatternRun run = RunOnPattern({"peaks", "mixed.xy", "--d1", "10", "--d2", "17",
                                             "--breadth", breadth, "-o", "mixed.pks"},
                                            pattern);
        ASSERT_EQ(run.status, 0) << run.err;
        // The file is read back through the analysis's own reader, first as raw lines to see which
        // are empty, then applied to a peak set to see what the analysis would use.
        const PeakFileLines lines = ReadPeakFileLines("mixed.pks");
        PeakSet peaks;
        DSpacingPair pair;
        ApplyPeakFileLines(lines, peaks, pair);
        EXPECT_EQ(pair.D1, 10.0f);
        EXPECT_EQ(pair.D2, 17.0f);
        for (const FittedPeak& row : run.report.fit.peaks) {
            // The file holds positions on its first eight lines and breadths on the next eight, so
            // order l has its position at index l - 1 and its breadth at l + 7. For order 7 these
            // are indices 6 and 14.
            const auto l = static_cast<std::size_t>(row.order);
            if (row.status == PeakStatus::kFitted) {
                // The value has passed through the file's decimal text and a float, so it is
                // compared within 0.0001 °2θ instead of exactly.
                EXPECT_NEAR(peaks.position[Order(l)], row.position, 0.0001);
                const double chosen =
                    std::string(breadth) == "fwhm" ? row.fwhm : row.integralBreadth;
                EXPECT_NEAR(peaks.breadth[Order(l)], chosen, 0.0001);
                EXPECT_EQ(peaks.selected[Order(l)], 1);
            } else {
                // Orders 7 and 8 lie beyond the pattern: empty, so not used.
                EXPECT_TRUE(lines[l - 1].empty());
                EXPECT_TRUE(lines[l + 7].empty());
                EXPECT_EQ(peaks.selected[Order(l)], 0);
            }
        }
        // The loop checks whatever status each row has. These two lines pin one order on each
        // side, so that neither branch can drop out unnoticed.
        EXPECT_EQ(peaks.selected[Order(7)], 0);
        EXPECT_EQ(peaks.selected[Order(1)], 1);
    }
    // lemvo-cli fit reads what peaks wrote.
    const CliRun fit = RunCli({"fit", "mixed.pks", "--json"});
    EXPECT_EQ(fit.status, 0) << fit.err;
}

TEST_F(PeaksCommandTest, TableKeepsTheDecimalPointUnderACommaLocale) {
    const SyntheticPattern recipe = MixedLayerRecipe(60.0, 13);
    const PatternInput pattern = MakePattern(recipe);
    const testing::CommaLocale comma;
    // A machine without such a locale skips the test, since a run under a decimal point would
    // prove nothing here.
    if (!comma.active()) {
        GTEST_SKIP() << testing::CommaLocale::MissingMessage();
    }
    const PatternRun run =
        RunOnPattern({"peaks", "mixed.xy", "--d1", "10", "--d2", "17", "-o", "m.pks"}, pattern);
    const PatternRun corrected = RunOnPattern({"peaks", "mixed.xy", "--d1", "10", "--d2", "17",
                                               "--instrument-breadth", "0.05", "-o", "c.pks"},
                                              pattern);
    // Two runs are needed because the instrument correction adds its own column and a line on its
    // source, each with numbers that have to keep the point.
    ASSERT_EQ(run.status, 0) << run.err;
    // The table may contain commas in its text, as in "(constant, 0.05 °2θ at every angle)", so
    // only a comma used as a decimal sign counts here. The peak set file holds bare numbers, and
    // there no comma at all may appear.
    EXPECT_FALSE(testing::HasDecimalComma(run.out)) << run.out;
    EXPECT_NE(run.out.find("001    "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("outside the pattern"), std::string::npos);
    EXPECT_EQ(ReadBytes("m.pks").find(','), std::string::npos);
    ASSERT_EQ(corrected.status, 0) << corrected.err;
    EXPECT_FALSE(testing::HasDecimalComma(corrected.out)) << corrected.out;
    EXPECT_NE(corrected.out.find("(constant, 0.05 °2θ at every angle)"), std::string::npos);
    EXPECT_EQ(ReadBytes("c.pks").find(','), std::string::npos);
}

const std::string kSample = std::string(LEMVO_DATA_DIR) + "/illite_smectite.xy";

// The sample pattern and the truths its generator wrote beside it.
TEST_F(PeaksCommandTest, SamplePatternGivesItsTruths) {
    // D1 is 17 Å here, whereas the synthetic patterns above are analysed as 10 / 17. The order
    // matters below, because the composition is given as the fraction of D2's layers.
    const CliRun run = RunCli({"peaks", kSample, "--d1", "17", "--d2", "10", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::optional<JsonValue> json = JsonReader(run.out).ReadDocument();
    ASSERT_TRUE(json) << run.out;
    const std::optional<JsonValue> truth =
        JsonReader(ReadBytes(std::string(LEMVO_DATA_DIR) + "/illite_smectite.truth.json"))
            .ReadDocument();
    ASSERT_TRUE(truth);
    // No wavelength option is given and the source is reported as "default"; the run with
    // --wavelength Co further down reports "option".
    EXPECT_EQ((*json)["wavelength_source"].text, "default");
    const JsonValue& peaks = (*json)["peaks"];
    // Without --orders the report has a row for each of the orders 1 to 8, in that sequence, which
    // lets the truths be read by the same index.
    ASSERT_EQ(peaks.items.size(), 8u);
    for (std::size_t k = 0; k < 8; ++k) {
        const JsonValue& row = peaks[k];
        const JsonValue& expected = (*truth)["peaks"][k];
        SCOPED_TRACE(::testing::Message() << "order " << k + 1);
        EXPECT_EQ(row["status"].text, "fitted");
        // The weakest orders have 250 counts: 0.02 °2θ and 8 % hold for all.
        EXPECT_NEAR(Number(row["position"]), Number(expected["position"]), 0.02);
        // The ratio makes the tolerance relative, so broad and narrow peaks are held to the same 8
        // %.
        EXPECT_NEAR(Number(row["integral_breadth"]) / Number(expected["integral_breadth"]), 1.0,
                    0.08);
    }

    // -o, then the analysis of what it wrote.
    const CliRun written = RunCli({"peaks", kSample, "--d1", "17", "--d2", "10", "-o", "s.pks"});
    ASSERT_EQ(written.status, 0) << written.err;
    // The expected interval of order 1 runs between the two components' own first orders. With λ =
    // 1.540598 Å, 17 Å lies at 5.194 °2θ and 10 Å at 8.836 °2θ.
    EXPECT_NE(written.out.find("001    5.194-8.836"), std::string::npos) << written.out;
    const CliRun fit = RunCli({"fit", "s.pks"});
    EXPECT_EQ(fit.status, 0) << fit.err;
    EXPECT_NE(fit.out.find("17.000"), std::string::npos) << fit.out;
}

// The sample is 30 % illite (D2 = 10 Å) in smectite (D1 = 17 Å), its
// reflections placed by the interpolation between the two components' orders:
// every fitted order gives that fraction back within its σ, and the wrong pair
// 14.2 / 10 is told by the orders' disagreement.
TEST_F(PeaksCommandTest, CompositionOfTheSampleIsItsIlliteFraction) {
    const CliRun run = RunCli({"peaks", kSample, "--d1", "17", "--d2", "10", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::optional<JsonValue> json = JsonReader(run.out).ReadDocument();
    ASSERT_TRUE(json) << run.out;
    const JsonValue& composition = (*json)["composition"];
    const double sigma = Number(composition["sigma"]);
    // A σ of zero would make the tolerance below meaningless, so it is required to be positive
    // first.
    EXPECT_GT(sigma, 0.0);
    // The fraction is that of D2's layers. For order 1 a fraction of 0.3 means 1/d = 0.7/17 +
    // 0.3/10 = 0.07118, a d of 14.05 Å, and the analysis has to solve this backwards from the
    // fitted position.
    EXPECT_NEAR(Number(composition["fraction"]), 0.3, 3.0 * sigma);
    EXPECT_LT(Number(composition["spread"]), 0.01);
    EXPECT_EQ(composition["note"].kind, Kind::kNull);
    const JsonValue& orders = composition["orders"];
    ASSERT_EQ(orders.items.size(), 8u);
    for (std::size_t k = 0; k < 8; ++k) {
        const JsonValue& order = orders[k];
        EXPECT_EQ(Number(order["order"]), static_cast<double>(k + 1));
        // Each order is tested on its own, with a wider bound of 4σ because eight values are
        // checked. The added 0.001 keeps an order with a very small σ from failing over a tiny
        // offset.
        EXPECT_NEAR(Number(order["fraction"]), 0.3, 4.0 * Number(order["sigma"]) + 1e-3)
            << "order " << k + 1;
    }

    const CliRun wrong = RunCli({"peaks", kSample, "--d1", "14.2", "--d2", "10", "--json"});
    // A wrong pair is not an error of the command: the status stays 0 and the doubt is told in the
    // composition's note.
    ASSERT_EQ(wrong.status, 0) << wrong.err;
    const std::optional<JsonValue> wrongJson = JsonReader(wrong.out).ReadDocument();
    ASSERT_TRUE(wrongJson);
    EXPECT_EQ((*wrongJson)["composition"]["note"].text,
              "orders disagree: the stack may be ordered or hold a third component");

    const CliRun all = RunCli({"peaks", kSample, "--all", "--json"});
    ASSERT_EQ(all.status, 0) << all.err;
    const std::optional<JsonValue> allJson = JsonReader(all.out).ReadDocument();
    ASSERT_TRUE(allJson);
    // Peaks found without orders cannot be placed between two components, so the composition is
    // null as a whole.
    EXPECT_EQ((*allJson)["composition"].kind, Kind::kNull);
}

TEST_F(PeaksCommandTest, FileFaultsAreOneLineFailures) {
    struct Case {
        std::vector<std::string> words;
        int status;
        const char* message;
    };
    // Three points are readable numbers, yet too little for this command; the failure has to name
    // the file.
    WriteBytes("short.xy", "1 2\n2 3\n3 4\n");
    const Case cases[] = {
        {{"peaks", "missing.xy", "--all"}, kExitFailure, "missing.xy"},
        {{"peaks", "short.xy", "--all"}, kExitFailure, "short.xy"},
        {{"peaks", kSample, "--all", "--block", "2"}, kExitFailure, "illite_smectite.xy"},
        {{"peaks", kSample, "--d1", "17", "--d2", "10", "-o", "nodir/x.pks"},
         kExitFailure,
         "cannot write 'nodir/x.pks'"},
    };
    // These faults give kExitFailure instead of the usage status, as the command lines are well
    // formed and it is the files that fail. The last case fails only on writing, into a folder
    // that does not exist.
    for (const Case& c : cases) {
        const CliRun run = RunCli(c.words);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    }
    // A wavelength option is named as the source and used for d.
    const CliRun co = RunCli({"peaks", kSample, "--all", "--wavelength", "Co", "--json"});
    ASSERT_EQ(co.status, 0) << co.err;
    const std::optional<JsonValue> json = JsonReader(co.out).ReadDocument();
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["wavelength_source"].text, "option");
    // Compared as a double without tolerance, so the JSON has to print enough digits to give the
    // value back exactly.
    EXPECT_EQ(std::strtod((*json)["wavelength"].text.c_str(), nullptr), 1.788965);
    const JsonValue& first = (*json)["peaks"][0];
    // The sample's own radiation does not matter here. The check is only that d is worked out with
    // the chosen wavelength: the same angle with a longer λ gives a proportionally larger d.
    EXPECT_NEAR(Number(first["d"]),
                1.788965 / (2.0 * std::sin(Number(first["position"]) * M_PI / 360.0)), 1e-5);
}

// The instrument's share of the chosen breadth, with each peak's own η: the
// corrected sample profile convolved again with the instrument's gives back
// the measured FWHM and η.
TEST_F(PeaksCommandTest, InstrumentCorrectsTheChosenBreadthWithEachPeaksOwnEta) {
    const SyntheticPattern recipe = MixedLayerRecipe(60.0, 14);
    const PatternInput pattern = MakePattern(recipe);
    // A Gaussian instrument of 0.12 °2θ.
    WriteBytes("gauss.instrument",
               "lemvo-instrument 1\nform constant\ncoefficients 0.12\neta 0\nrange 0 180\n");
    // The same fit is corrected once as FWHM and once as integral breadth. Both must lead back to
    // the same measured profile, which ties the two conversions together.
    for (const char* breadth : {"fwhm", "integral"}) {
        SCOPED_TRACE(breadth);
        const bool fwhm = std::string(breadth) == "fwhm";
        const PatternRun run =
            RunOnPattern({"peaks", "mixed.xy", "--d1", "10", "--d2", "17", "--breadth", breadth,
                          "--instrument", "gauss.instrument", "--json"},
                         pattern);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::optional<JsonValue> json = JsonReader(run.out).ReadDocument();
        ASSERT_TRUE(json) << run.out;
        EXPECT_EQ((*json)["instrument"]["source"].text, "gauss.instrument");
        // This stays "fwhm" in both passes: the instrument's curve describes a FWHM, even when the
        // chosen breadth is the integral one.
        EXPECT_EQ((*json)["instrument"]["corrects"].text, "fwhm");
        int checked = 0;
        for (const JsonValue& row : (*json)["peaks"].items) {
            const JsonValue& c = row["instrument"];
            // A row without a fit still has its correction entry, with a status of its own and a
            // null, so the JSON keeps one shape for all rows.
            if (row["status"].text != "fitted") {
                EXPECT_EQ(c["status"].text, "not measured");
                EXPECT_EQ(c["corrected"].kind, Kind::kNull);
                continue;
            }
            ++checked;
            ASSERT_EQ(c["status"].text, "corrected");
            const double eta = Number(row["eta"]);
            const double sampleEta = Number(c["eta"]);
            // An integral breadth is the FWHM times a factor that depends on η. The corrected
            // breadth belongs to the sample's profile, so it is divided by the factor for the
            // sample's η and not the measured one.
            const double fwhmCorrected =
                fwhm ? Number(c["corrected"])
                     : Number(c["corrected"]) / PseudoVoigtBreadthFactor(sampleEta);
            // Exact equality holds because the correction has to start from the very number that
            // the row prints.
            EXPECT_EQ(Number(c["measured"]),
                      fwhm ? Number(row["fwhm"]) : Number(row["integral_breadth"]));
            // The instrument's share is given in the chosen breadth as well. For a pure Gaussian
            // (η = 0) the factor is about 1.0645, so 0.12 °2θ FWHM becomes about 0.1277 °2θ
            // integral breadth.
            EXPECT_NEAR(Number(c["instrument"]), fwhm ? 0.12 : 0.12 * PseudoVoigtBreadthFactor(0.0),
                        1e-9);
            // Splits the sample's profile into its Gaussian and Lorentzian widths, since the two
            // kinds add by different rules when profiles are convolved.
            const VoigtParts sample = SplitVoigt(fwhmCorrected, sampleEta);
            // Gaussian widths add in squares, so a sample part of 0.16 with the instrument's 0.12
            // gives 0.20. Lorentzian widths add directly, and as this instrument has none, the
            // sample's part goes into the next two lines unchanged.
            const double g = std::hypot(sample.gaussian, 0.12);
            EXPECT_NEAR(VoigtFwhm(g, sample.lorentzian), Number(row["fwhm"]), 1e-6);
            EXPECT_NEAR(VoigtEta(g, sample.lorentzian), eta, 1e-5);
        }
        // Unfitted rows leave the loop early, so this makes sure that enough rows went through the
        // full check.
        EXPECT_GE(checked, 5);
    }
    // Without an instrument option the JSON is as before.
    const PatternRun plain =
        RunOnPattern({"peaks", "mixed.xy", "--d1", "10", "--d2", "17", "--json"}, pattern);
    // The word must not appear anywhere, neither as a key nor in a row, so programs that read the
    // plain output see no new members.
    EXPECT_EQ(plain.out.find("instrument"), std::string::npos);
}

// A breadth the instrument uses up is a status, and its order leaves the peak
// set file that -o writes; the others carry their corrected breadths.
TEST_F(PeaksCommandTest, UsedUpBreadthsLeaveThePeakSetFile) {
    const SyntheticPattern recipe = MixedLayerRecipe(60.0, 15);
    const PatternInput pattern = MakePattern(recipe);
    const PatternRun probe =
        RunOnPattern({"peaks", "mixed.xy", "--d1", "10", "--d2", "17"}, pattern);
    // The first run only measures the breadths. The instrument is then chosen from them, so the
    // test does not rest on fixed numbers that would shift with the recipe.
    ASSERT_EQ(probe.status, 0) << probe.err;
    // An instrument between the narrowest and the widest fitted FWHM.
    double low = 180.0, high = 0.0;
    // The starting values 180 and 0 lie outside the range of fitted breadths, so the first fitted
    // row replaces both. If no row is fitted they remain, and the comparison below fails.
    for (const FittedPeak& row : probe.report.fit.peaks) {
        if (row.status == PeakStatus::kFitted) {
            low = std::min(low, row.fwhm);
            high = std::max(high, row.fwhm);
        }
    }
    ASSERT_LT(low, high);
    // The midpoint puts at least one fitted FWHM below the instrument's and one above it: 0.30 and
    // 0.70 would give "0.500000". The text is kept because it is what the command receives.
    const std::string b = std::to_string((low + high) / 2.0);
    const PatternRun run =
        RunOnPattern({"peaks", "mixed.xy", "--d1", "10", "--d2", "17", "--breadth", "fwhm",
                      "--instrument-breadth", b, "-o", "c.pks"},
                     pattern);
    // Losing an order to the instrument does not fail the command; the table tells it and the
    // other orders are still written.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("not above the instrument's"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Corrected FWHM (°2θ)"), std::string::npos);
    const PeakFileLines lines = ReadPeakFileLines("c.pks");
    int left = 0, kept = 0;
    for (std::size_t k = 0; k < run.report.fit.peaks.size(); ++k) {
        const FittedPeak& row = run.report.fit.peaks[k];
        if (row.status != PeakStatus::kFitted)
            continue;
        // The index counts from 0, with the order's position at i and its breadth eight lines
        // later at i + 8.
        const auto i = static_cast<std::size_t>(row.order - 1);
        // The corrections run parallel to the fitted peaks, one per row with the same index,
        // whether or not the row was fitted.
        const CorrectedBreadth& c = run.report.corrections[k];
        // The threshold is read back from the option's text, so it has the same six decimals the
        // command saw. A breadth equal to the instrument's counts as used up, since nothing would
        // be left for the sample.
        if (row.fwhm <= std::stod(b)) {
            ++left;
            EXPECT_EQ(c.status, CorrectedBreadth::Status::kNotPositive);
            // Position and breadth are both emptied. A position alone would leave an order in the
            // file without the breadth that the analysis needs.
            EXPECT_TRUE(lines[i].empty());
            EXPECT_TRUE(lines[i + 8].empty());
        } else {
            ++kept;
            EXPECT_LT(c.corrected, row.fwhm);
            // The file's text is rounded, and the tolerance is half a unit in the fourth decimal.
            EXPECT_NEAR(std::stod(lines[i + 8]), c.corrected, 0.00005);
        }
    }
    // Both branches must have been taken, or the test would have checked just one of the two
    // outcomes.
    EXPECT_GT(left, 0);
    EXPECT_GT(kept, 0);
}

// The help explains the statuses in the words the table shows.
TEST_F(PeaksCommandTest, HelpNamesEveryStatus) {
    const std::string help = ReadBytes(std::string(LEMVO_DATA_DIR) + "/../docs/help.md");
    // Stops here if the help cannot be read, so that a wrong path is not reported as five missing
    // statuses.
    ASSERT_FALSE(help.empty());
    // The statuses are listed by hand, so a new one has to be added here before the help is
    // checked for it.
    for (const PeakStatus status :
         {PeakStatus::kFitted, PeakStatus::kNotFound, PeakStatus::kOutsidePattern,
          PeakStatus::kNotConverged, PeakStatus::kRejected}) {
        // The help sets each status in bold, and the asterisks keep a chance use of the same words
        // in running text from counting.
        const std::string text = "**" + std::string(PeakStatusText(status)) + "**";
        EXPECT_NE(help.find(text), std::string::npos) << text;
    }
}

TEST_F(PeaksCommandTest, WavelengthOptionNamesTheRadiation) {
    std::string error;
    auto ParseWavelengthOrDie = [&](const char* text) {
        std::optional<Wavelength> w = ParseWavelength(text, error);
        EXPECT_TRUE(w) << error;
        return w;
    };
    PatternInput pattern;
    // A radiation's symbol sets both Kα wavelengths and their intensity ratio, so the pattern is
    // then fitted as a doublet.
    ApplyWavelengthOption(*ParseWavelengthOrDie("Co"), pattern);
    EXPECT_EQ(pattern.wavelength1, 1.788965);
    EXPECT_EQ(pattern.wavelength2, 1.792850);
    EXPECT_EQ(pattern.ratio2, 0.5);
    // The same pattern is used again on purpose: it still holds the second line of Co, and a
    // single number has to remove that line as well as replace the first wavelength.
    ApplyWavelengthOption(*ParseWavelengthOrDie("1.5406"), pattern);
    EXPECT_EQ(pattern.wavelength1, 1.5406);
    EXPECT_FALSE(HasKalpha2(pattern));
}

}  // namespace
}  // namespace lemvo::test

namespace lemvo::test {
namespace {

// A JSON number's value, read in the C locale's form.
double JsonNumber(const JsonValue& value) {
    // from_chars leaves the value untouched when it cannot parse, so a null or a missing member
    // comes out as NaN. Comparisons with NaN are false, so such a row counts neither as near a
    // position nor as passing a tolerance.
    double number = std::numeric_limits<double>::quiet_NaN();
    std::from_chars(value.text.data(), value.text.data() + value.text.size(), number);
    return number;
}

// The heated mount of a natural sample (kaolinite, illite, an
// interstratified illite/smectite) analysed as 10 / 14.2 Å: kaolinite's
// 3.58 Å peak at 24.8 °2θ lies within the tolerance of order 3's interval
// (25.06-26.72 °2θ) and used to be "fitted" as order 3. The reference lines
// keep it from the order, which names it; the user can still let it in; and
// the working folder's own table is the one used.
TEST_F(PeaksCommandTest, TheHeatedMountsKaoliniteIsNoOrderUnlessLetIn) {
    const std::string pattern =
        std::string(LEMVO_DATA_DIR) + "/../tests/pattern/real_patterns/heated_350C_mount.xy";
    // Runs the analysis with extra options and returns the row of order 3, index 2 because no
    // --orders is given. The run is handed back through the reference, so the caller can also
    // check its messages. If the JSON does not parse, the failure is recorded and an empty value
    // comes back.
    const auto order3 = [&](std::vector<std::string> extra, CliRun& run) {
        std::vector<std::string> words{"peaks", pattern, "--d1", "10", "--d2", "14.2", "--json"};
        words.insert(words.end(), extra.begin(), extra.end());
        run = RunCli(words);
        EXPECT_EQ(run.status, 0) << run.err;
        std::optional<JsonValue> json = JsonReader(run.out).ReadDocument();
        EXPECT_TRUE(json) << run.out;
        return json ? (*json)["peaks"][2] : JsonValue{};
    };
    // Looks for the peak by both its reason and its place, since an order may pass over several
    // peaks.
    const auto passedKaolinite = [](const JsonValue& row) {
        return std::any_of(row["rejected"].items.begin(), row["rejected"].items.end(),
                           [](const JsonValue& r) {
                               return r["reason"].text == "kaolinite 3.58 Å" &&
                                      std::abs(JsonNumber(r["position"]) - 24.8) < 0.1;
                           });
    };

    CliRun run;
    const JsonValue kept = order3({}, run);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(passedKaolinite(kept)) << run.out;
    // Order 3 may still be fitted to another peak or not be found at all; only a fit at
    // kaolinite's place is ruled out. An unfitted row has no position to compare, so the status is
    // tested first.
    EXPECT_FALSE(kept["status"].text == "fitted" &&
                 std::abs(JsonNumber(kept["position"]) - 24.8) < 0.2)
        << run.out;

    // With the option the same peak is fitted as order 3 and leaves the list of rejected ones. The
    // row then carries a note naming the mineral, so the user's choice stays visible in the
    // result.
    const JsonValue taken = order3({"--take-phase-peaks"}, run);
    EXPECT_EQ(taken["status"].text, "fitted");
    EXPECT_NEAR(JsonNumber(taken["position"]), 24.80, 0.05);
    EXPECT_FALSE(passedKaolinite(taken)) << run.out;
    EXPECT_TRUE(std::any_of(
        taken["notes"].items.begin(), taken["notes"].items.end(),
        [](const JsonValue& n) { return n.text == "at another phase's line: kaolinite 3.58 Å"; }))
        << run.out;

    const CliRun table = RunCli({"peaks", pattern, "--d1", "10", "--d2", "14.2"});
    // The table tells it twice: in short behind the order's status, and in a list of its own below
    // the rows.
    EXPECT_NE(table.out.find(", passed over 24.8"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("Peaks the orders passed over:\n  003: passed over 24.8"),
              std::string::npos)
        << table.out;

    // The lines are drawn on a picture only.
    const CliRun lines =
        RunCli({"peaks", pattern, "--d1", "10", "--d2", "14.2", "--reference-lines"});
    // The option is refused as a usage error, not silently ignored, because without a picture it
    // would have no effect.
    EXPECT_EQ(lines.status, kExitUsage);
    EXPECT_NE(
        lines.err.find("option '--reference-lines' draws them on the picture: it needs --plot"),
        std::string::npos)
        << lines.err;

    // The folder's table takes the place of the built-in lines instead of adding to them. Its
    // kaolinite line lacks the semicolon and is left out with a note, so no kaolinite line remains
    // to keep the peak from the order. This step comes last, as the file would affect the runs
    // above.
    WriteBytes(dir() / "reference_lines.dat", "quartz ; 4.26\nkaolinite 3.58\n");
    const JsonValue own = order3({}, run);
    EXPECT_FALSE(passedKaolinite(own)) << run.out;
    // The note names the full path and the line, while the analysis goes on with status 0, which
    // the helper has already checked.
    EXPECT_EQ(run.err, "lemvo-cli: note: " + (dir() / "reference_lines.dat").string() +
                           ", line 2: it needs a mineral and a d-spacing separated by \";\"\n");
}

}  // namespace
}  // namespace lemvo::test

namespace lemvo::test {
namespace {

// A text pattern whose header says Kα2 was stripped is fitted as one line,
// and its fitted rows say so, in the table and the JSON.
TEST_F(PeaksCommandTest, APatternWithKalpha2StrippedSaysSo) {
    SyntheticPattern recipe;
    recipe.first = 20.0;
    recipe.last = 32.0;
    recipe.doublet = false;
    // 26.35 °2θ is a d of 3.380 Å, between 17/5 = 3.400 Å and 10/3 = 3.333 Å, so the peak falls in
    // the interval of order 5.
    recipe.peaks = {{26.35, 3000.0, 0.30, 0.5, 0.5}};
    const PatternInput pattern = MakePattern(recipe);
    // The header is the only sign of the stripping: the two columns look like those of any other
    // pattern, so the reader has to take it from this line.
    std::string text = "# Cu, K-alpha2 stripped\n";
    for (std::size_t i = 0; i < pattern.twoTheta.size(); ++i) {
        text += FormatDecimal(pattern.twoTheta[i], 'f', 3) + " " +
                FormatDecimal(pattern.counts[i], 'f', 0) + "\n";
    }
    WriteBytes(dir() / "stripped.xy", text);
    const CliRun run =
        RunCli({"peaks", "stripped.xy", "--d1", "17", "--d2", "10", "--orders", "5", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::optional<JsonValue> json = JsonReader(run.out).ReadDocument();
    ASSERT_TRUE(json) << run.out;
    // Null shows that the second wavelength was dropped and not merely left out of the fit.
    EXPECT_EQ((*json)["wavelength2"].kind, Kind::kNull);
    const JsonValue& row = (*json)["peaks"][0];
    EXPECT_EQ(row["status"].text, "fitted");
    EXPECT_NEAR(JsonNumber(row["position"]), 26.35, 0.005);
    EXPECT_TRUE(std::any_of(
        row["notes"].items.begin(), row["notes"].items.end(),
        [](const JsonValue& n) { return n.text == "Kα1 only (Kα2 stripped in the file)"; }))
        << run.out;
    // Without --orders the table lists the other orders too, and the pattern spans just 20 to 32
    // °2θ. The text is therefore searched with the status in front, which ties the note to a
    // fitted row.
    const CliRun table = RunCli({"peaks", "stripped.xy", "--d1", "17", "--d2", "10"});
    EXPECT_NE(table.out.find("fitted, Kα1 only (Kα2 stripped in the file)"), std::string::npos)
        << table.out;
}

// An XRDML file's intended line reaches the fitted rows: Kα1 named alone
// beside "K-Alpha 1" is fitted as one line and said to be the file's word; a
// pair beside "K-Alpha 1" is fitted as the pair with nothing to say; a pair
// beside another line is fitted as the pair with a note, which a wavelength
// chosen instead drops.
TEST_F(PeaksCommandTest, AnXrdmlFilesIntendedLineReachesTheRows) {
    SyntheticPattern recipe;
    recipe.first = 20.0;
    recipe.last = 32.0;
    recipe.peaks = {{26.35, 3000.0, 0.30, 0.5, 0.5}};
    const PatternInput pattern = MakePattern(recipe);
    // Builds a small XRDML file around the same counts. The second argument goes in right after
    // kAlpha1, so an empty text leaves Kα1 as the only wavelength, and the Kα2 elements make it a
    // pair.
    const auto xrdml = [&](const std::string& intended, const std::string& lines) {
        std::string text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xrdMeasurements "
            "xmlns=\"http://www.xrdml.com/XRDMeasurement/1.5\">\n<xrdMeasurement "
            "measurementType=\"Scan\">\n<usedWavelength intended=\"" +
            intended + "\"><kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>" + lines +
            "</usedWavelength>\n<scan scanAxis=\"Gonio\"><dataPoints><positions axis=\"2Theta\" "
            "unit=\"deg\"><startPosition>" +
            FormatDecimal(pattern.twoTheta.front(), 'f', 4) + "</startPosition><endPosition>" +
            FormatDecimal(pattern.twoTheta.back(), 'f', 4) +
            "</endPosition></positions><intensities unit=\"counts\">";
        // The format gives the first and last angle and one list of counts, so the points are
        // taken as evenly spaced. The blank goes before each value but the first.
        for (std::size_t i = 0; i < pattern.counts.size(); ++i) {
            text += (i ? " " : "") + FormatDecimal(pattern.counts[i], 'f', 0);
        }
        return text + "</intensities></dataPoints></scan>\n</xrdMeasurement>\n</xrdMeasurements>\n";
    };
    // Collects the notes of the first row, which is the only one, as the shared options ask for
    // order 5 alone.
    const auto notes = [](const CliRun& run) {
        std::vector<std::string> texts;
        const std::optional<JsonValue> json = JsonReader(run.out).ReadDocument();
        if (json) {
            for (const JsonValue& note : (*json)["peaks"][0]["notes"].items) {
                texts.push_back(note.text);
            }
        }
        return texts;
    };
    const auto has = [](const std::vector<std::string>& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    const std::vector<std::string> args = {"--d1", "17", "--d2", "10", "--orders", "5", "--json"};
    // Puts the shared options between the file and the case's own, so each call shows only what
    // differs.
    const auto run = [&](const std::string& file, std::vector<std::string> more) {
        std::vector<std::string> line = {"peaks", file};
        line.insert(line.end(), args.begin(), args.end());
        line.insert(line.end(), more.begin(), more.end());
        return RunCli(line);
    };

    WriteBytes(dir() / "alone.xrdml", xrdml("K-Alpha 1", ""));
    const CliRun alone = run("alone.xrdml", {});
    ASSERT_EQ(alone.status, 0) << alone.err;
    // The pattern's recipe does not switch the doublet off, unlike the one in the test above, so
    // only the note is checked here and not the fitted position.
    EXPECT_TRUE(has(notes(alone), "Kα1 only (the file's intended line)")) << alone.out;

    const std::string lines =
        "<kAlpha2 unit=\"Angstrom\">1.5444260</kAlpha2><ratioKAlpha2KAlpha1>0.5000"
        "</ratioKAlpha2KAlpha1>";
    WriteBytes(dir() / "unfiltered.xrdml", xrdml("K-Alpha 1", lines));
    const CliRun unfiltered = run("unfiltered.xrdml", {});
    ASSERT_EQ(unfiltered.status, 0) << unfiltered.err;
    // The whole list is compared, which is stricter than looking for one text: a pair beside
    // "K-Alpha 1" must bring no note of any kind.
    EXPECT_EQ(notes(unfiltered), std::vector<std::string>{}) << unfiltered.out;

    const std::string contradiction =
        "the file's intended line is \"K-Beta\", not Kα: fitted with the Kα values it gives";
    WriteBytes(dir() / "pair.xrdml", xrdml("K-Beta", lines));
    const CliRun pair = run("pair.xrdml", {});
    ASSERT_EQ(pair.status, 0) << pair.err;
    EXPECT_TRUE(has(notes(pair), contradiction)) << pair.out;
    // The two notes exclude each other, because one speaks of a fit with a single line and the
    // other of a fit with the pair.
    EXPECT_FALSE(has(notes(pair), "Kα1 only (the file's intended line)")) << pair.out;
    const CliRun chosen = run("pair.xrdml", {"--wavelength", "Cu"});
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    // With --wavelength the file's own values are no longer used, so their contradiction with the
    // intended line says nothing about this fit.
    EXPECT_FALSE(has(notes(chosen), contradiction)) << chosen.out;
}

}  // namespace
}  // namespace lemvo::test
