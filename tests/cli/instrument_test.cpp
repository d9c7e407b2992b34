// The instrument profile of a standard, and breadths corrected by it.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "cli/analysis_report.h"
#include "files/instrument_file.h"
#include "files/text_reader.h"
#include "statistics/instrument_profile.h"
#include "tests/cli/cli_fixture.h"
#include "tests/cli/json_value.h"

namespace lemvo::test {
namespace {

class InstrumentTest : public CliTest {};

// Seven peaks in two columns under a header. The first and last positions, 20.86 and 68.14, are
// the range the extrapolation message quotes, and the 7 appears in the note, so changing a row
// changes texts expected below.
const char* const kQuartz =
    "pos fwhm\n20.86 0.085\n26.64 0.088\n36.54 0.095\n39.46 0.097\n50.14 0.107\n59.96 "
    "0.119\n68.14 0.130\n";

// Converts the number's text as it stands in the JSON. Text that doesn't start with a number gives
// 0, so a comparison with 0 would not prove that a number was there.
double Number(const JsonValue& v) {
    return std::strtod(v.text.c_str(), nullptr);
}

// The note names the standard; a standard deep in the tree made a note line
// longer than the instrument reader takes, so the file written could not be
// used.
TEST_F(InstrumentTest, AFileMadeFromALongPathReadsBack) {
    std::filesystem::path dir;
    // Sixteen names of 254 characters with 15 separators make 4079, and "/quartz.txt" brings the
    // path to 4090. That is just short of the usual Linux path limit of 4096, while the 30
    // characters the note puts before the path take the line over it.
    for (int i = 0; i < 16; ++i)
        dir /= std::string(254, static_cast<char>('a' + i));
    std::filesystem::create_directories(dir);
    const std::string standard = (dir / "quartz.txt").string();
    WriteBytes(standard, kQuartz);
    ASSERT_GT(standard.size() + 30, 4096u);  // the note with it is longer than a line
    const CliRun made = RunCli({"instrument", standard, "-o", "deep.instrument"});
    ASSERT_EQ(made.status, 0) << made.err;
    const CliRun used =
        RunCli({"fit", "standard.pks", "--instrument", "deep.instrument", "--json"});
    EXPECT_EQ(used.status, 0) << used.err;
    const std::optional<JsonValue> json = ParseJson(used.out);
    ASSERT_TRUE(json);
    const std::string& note = (*json)["instrument"]["note"].text;
    EXPECT_EQ(note.substr(0, 30), "Caglioti form from 7 peaks of ");
    // The ellipsis is three bytes in UTF-8, so the last three bytes are the whole character. It
    // shows that the note was cut, while the 30 characters before the path are kept.
    EXPECT_EQ(note.substr(note.size() - 3), "…");
}

TEST_F(InstrumentTest, StandardsPeaksMakeAFileThatCorrectsAFit) {
    WriteBytes("quartz.txt", kQuartz);
    const CliRun made = RunCli({"instrument", "quartz.txt", "-o", "quartz.instrument"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.out.find("Caglioti form from 7 peaks of quartz.txt"), std::string::npos);
    // The written file is read back with the program's own parser, and the expected breadths below
    // are computed from that profile. The test therefore compares the command with the library and
    // holds no corrected values of its own.
    TextReader reader = TextReader::OpenFile("quartz.instrument");
    const InstrumentFileResult file = ParseInstrumentFile(reader);
    ASSERT_TRUE(file.ok) << file.error;
    EXPECT_EQ(file.profile.form, InstrumentProfile::Form::kCaglioti);
    EXPECT_EQ(file.profile.points, 7);

    const CliRun run =
        RunCli({"fit", "standard.pks", "--instrument", "quartz.instrument", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::optional<JsonValue> json = ParseJson(run.out);
    ASSERT_TRUE(json.has_value());
    const JsonValue& orders = (*json)["instrument"]["orders"];
    ASSERT_EQ(orders.items.size(), 8u);
    // These are the peaks of standard.pks, kept as float on purpose: 0.40f widened to double is
    // not 0.40, and the comparison below allows no tolerance.
    const float measured[] = {0.40f, 0.55f, 0.25f, 0.33f, 0.62f, 0.36f, 0.22f, 0.55f};
    const float positions[] = {6.22f, 12.46f, 18.75f, 25.08f, 31.50f, 38.00f, 44.62f, 51.38f};
    for (std::size_t i = 0; i < 8; ++i) {
        // A NaN η stands for a peak that brings none, as the peaks of a peak set file do.
        const CorrectedBreadth expected =
            CorrectBreadth(file.profile, positions[i], measured[i], std::nan(""));
        // Exact equality of doubles holds only if the JSON prints enough digits to read the same
        // value back.
        EXPECT_EQ(Number(orders[i]["corrected"]), expected.corrected) << i;
        // Orders 1 to 3 (6.22, 12.46 and 18.75) lie below the standard's first peak and are
        // extrapolated. Order 8 at 51.38 is still below 68.14, so only the lower end of the range
        // is tested.
        EXPECT_EQ(orders[i]["extrapolated"].boolean, positions[i] < 20.86f) << i;
        // The fit uses the corrected breadth.
        EXPECT_EQ(std::strtof((*json)["table"][i]["breadth"].text.c_str(), nullptr),
                  static_cast<float>(expected.corrected));
    }
    EXPECT_NE(run.err.find("order 1 at 6.22 °2θ lies outside the standard's range 20.86 to "
                           "68.14 °2θ; its instrument breadth is extrapolated"),
              std::string::npos);
}

// A measured pattern as the standard: its peaks are found and fitted, and
// their η (the sample pattern's profiles were made with η = 0.5) is measured.
TEST_F(InstrumentTest, APatternIsFittedForItsPeaksAndTheirShape) {
    const std::string pattern = std::string(LEMVO_DATA_DIR) + "/illite_smectite.xy";
    const CliRun run = RunCli({"instrument", pattern, "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::optional<JsonValue> json = ParseJson(run.out);
    ASSERT_TRUE(json.has_value()) << run.out;
    EXPECT_EQ((*json)["form"].text, "caglioti");
    EXPECT_FALSE((*json)["eta_assumed"].boolean);
    // The η comes from fitted profiles, so it is held to a tolerance, and the number of peaks
    // below only to a minimum.
    EXPECT_NEAR(Number((*json)["eta"]), 0.5, 0.1);
    EXPECT_GE(Number((*json)["points"]), 5.0);
}

TEST_F(InstrumentTest, BreadthsNotAboveAConstantInstrumentLeaveTheFit) {
    const CliRun run = RunCli({"fit", "standard.pks", "--instrument-breadth", "0.3", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::optional<JsonValue> json = ParseJson(run.out);
    ASSERT_TRUE(json.has_value());
    std::vector<std::string> used;
    for (const JsonValue& o : (*json)["orders"].items)
        used.push_back(o.text);
    // Orders 3 and 7, with breadths 0.25 and 0.22, fall below 0.3 and drop out. Order 4 with 0.33
    // is the narrowest that stays.
    EXPECT_EQ(used, (std::vector<std::string>{"1", "2", "4", "5", "6", "8"}));
    // The array counts from 0, so index 2 is order 3. An order that was left out keeps its entry,
    // with a status text and a null instead of a corrected breadth.
    const JsonValue& third = (*json)["instrument"]["orders"][2];
    EXPECT_EQ(third["status"].text, "not above the instrument's");
    EXPECT_EQ(third["corrected"].kind, JsonValue::Kind::kNull);
    EXPECT_EQ(run.err,
              "lemvo-cli: order 3: breadth 0.25 °2θ is not above the instrument's 0.3 °2θ; left "
              "out of the fit\n"
              "lemvo-cli: order 7: breadth 0.22 °2θ is not above the instrument's 0.3 °2θ; left "
              "out of the fit\n");

    const CliRun text = RunCli({"refine", "standard.pks", "--instrument-breadth", "0.3"});
    ASSERT_EQ(text.status, 0);
    EXPECT_EQ(text.out.rfind("Instrument correction (constant, 0.3 °2θ at every angle)", 0), 0u)
        << text.out;
}

// A peak of a pattern fit brings its own η into the correction; one without
// (a peak set file's) is taken to have the instrument's.
TEST_F(InstrumentTest, EachOrdersOwnEtaSplitsItsBreadth) {
    // Calls the correction directly, without the command line, because a peak set file can't give
    // an order its own η. Order 2 gets none here and must come out as if 0.2, the constant
    // instrument's η, had been passed.
    AnalysisOptions options;
    options.instrument = ConstantInstrumentProfile(0.15, 0.2);
    PeakInput input;
    for (std::size_t l : {1u, 2u}) {
        input.peaks.position[Order(l)] = 10.0f * static_cast<float>(l);
        input.peaks.breadth[Order(l)] = 0.4f;
        input.peaks.selected[Order(l)] = 1;
    }
    input.eta[Order(1)] = 0.9;  // nearly Lorentzian: little is left after the linear subtraction
    std::ostringstream err;
    const InstrumentCorrection c = ApplyInstrumentCorrection(input, options, err);
    EXPECT_EQ(err.str(), "");
    // The Lorentzian part subtracts whole, so the nearly Lorentzian peak keeps less.
    EXPECT_EQ(c.orders[Order(1)].corrected,
              CorrectBreadth(*options.instrument, 10.0, 0.4f, 0.9).corrected);
    EXPECT_EQ(c.orders[Order(2)].corrected,
              CorrectBreadth(*options.instrument, 20.0, 0.4f, 0.2).corrected);
    // The correction works in place: the input's breadth is replaced by the corrected one,
    // narrowed to float, so the fit that follows needs no separate value.
    EXPECT_EQ(input.peaks.breadth[Order(1)], static_cast<float>(c.orders[Order(1)].corrected));
    // The margin of 0.01 asks for a real difference between the two η, more than rounding could
    // make.
    EXPECT_LT(c.orders[Order(1)].corrected, c.orders[Order(2)].corrected - 0.01);
}

TEST_F(InstrumentTest, WrongInstrumentOptionsAreRefused) {
    WriteBytes("bad.instrument", "lemvo-instrument 1\nform caglioti\n");
    struct Case {
        std::vector<std::string> words;
        int status;
        const char* err;
    };
    // Faults in the options themselves end with status 2, files that can't be read or written with
    // status 1. Nothing here creates the file 'x', yet its row expects the message about the two
    // options.
    const Case cases[] = {
        {{"fit", "standard.pks", "--instrument-breadth", "0,3"},
         2,
         "lemvo-cli: option '--instrument-breadth' needs a breadth in °2θ above 0 (decimal point "
         "'.'), not '0,3'\n"},
        {{"fit", "standard.pks", "--instrument-breadth", "0.1", "--instrument", "x"},
         2,
         "lemvo-cli: options '--instrument' and '--instrument-breadth' exclude each other\n"},
        {{"fit", "standard.pks", "--instrument", "bad.instrument"},
         1,
         "lemvo-cli: cannot read instrument file 'bad.instrument': 'coefficients' is missing\n"},
        {{"instrument", "standard.pks", "-o", "nodir/x.instrument"}, 1, "lemvo-cli: cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const CliRun run = RunCli(c.words);
        EXPECT_EQ(run.status, c.status);
        // Only the beginning is compared, since the last row's text stops before the part that
        // names the path and the reason.
        EXPECT_EQ(run.err.substr(0, std::string(c.err).size()), c.err);
    }
    const CliRun missing = RunCli({"fit", "standard.pks", "--instrument", "none.instrument"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("instrument file 'none.instrument'"), std::string::npos);
}

}  // namespace
}  // namespace lemvo::test
