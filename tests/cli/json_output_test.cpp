// The --json output: one well-formed object, every 32-bit value reading back as
// exactly the value computed, the shown texts alongside.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "files/peak_file.h"
#include "files/utf8_text.h"
#include "model/breadth_q_fit.h"
#include "model/order_q.h"
#include "tests/cli/cli_fixture.h"
#include "tests/cli/json_value.h"

namespace lemvo::test {
namespace {

using Kind = JsonValue::Kind;

// A failed parse is recorded with EXPECT and the test runs on with a default null value. Any later
// lookup by key then throws out of at(), so the "not JSON" message is the failure to read first.
JsonValue ParseOutput(const CliRun& run) {
    std::optional<JsonValue> value = ParseJson(run.out);
    EXPECT_TRUE(value.has_value()) << "not JSON:\n" << run.out;
    EXPECT_TRUE(value && value->kind == Kind::kObject);
    return value.value_or(JsonValue{});
}

// Goes straight from text to float with strtof. Passing through double would round twice and could
// miss the last bit. A null has empty text and reads as 0, but the kind check has already failed
// the test.
float AsFloat(const JsonValue& value) {
    EXPECT_EQ(value.kind, Kind::kNumber);
    return std::strtof(value.text.c_str(), nullptr);
}

// For mean_size, which is compared as a double; strtof would drop the extra digits.
double AsDouble(const JsonValue& value) {
    EXPECT_EQ(value.kind, Kind::kNumber);
    return std::strtod(value.text.c_str(), nullptr);
}

// Comparing whole key sets catches an added key as well as a missing one. Order is not compared,
// and duplicates cannot hide here because the reader refuses them.
std::set<std::string> KeysOf(const JsonValue& object) {
    std::set<std::string> keys;
    for (const auto& [key, value] : object.members) {
        keys.insert(key);
    }
    return keys;
}

// Every item must be a string, so a list of numbers fails here even when its texts match.
std::vector<std::string> Strings(const JsonValue& array) {
    std::vector<std::string> texts;
    for (const JsonValue& item : array.items) {
        EXPECT_EQ(item.kind, Kind::kString);
        texts.push_back(item.text);
    }
    return texts;
}

// The keys of a fit printed at the top level. The fit nested in the refine output has the same
// ones without "file".
const std::set<std::string> kFitKeys = {
    "file", "d1", "d2",    "q",         "q_text", "rank",   "rank_text", "orders",   "n",
    "x",    "y",  "slope", "intercept", "R",      "R_text", "mean_size", "size_text"};
// Added beside them, every first key unchanged: the statistics and the
// per-order table (tested in analysis_output_test.cpp).
const std::set<std::string> kAnalysisKeys = {"statistics", "table"};

// The fit the analysis dialog computes for the sample file, for comparison.
struct ExpectedFit {
    // pair and peaks are the inputs, filled from the peak file; table and fit are filled by
    // RecomputeFit. After a change to pair or peaks the other two are stale until RecomputeFit
    // runs again.
    DSpacingPair pair;
    PeakSet peaks;
    OrderQTable table;
    BreadthQFit fit;
};

// Runs the library code directly on the same file the command reads, giving the values the printed
// JSON must match. A null pointer keeps the order selection as it stands after reading the file.
// The path is relative, so standard.pks must be in the current directory.
ExpectedFit ComputeSampleFit(const OrderFlags* orders) {
    ExpectedFit expected;
    ApplyPeakFileLines(ReadPeakFileLines("standard.pks"), expected.peaks, expected.pair);
    // The selection has to be replaced after the file is applied and before RecomputeFit, or the
    // fit would use other orders than the command did.
    if (orders != nullptr) {
        expected.peaks.selected = *orders;
    }
    RecomputeFit(expected.pair, expected.peaks, expected.table, expected.fit);
    return expected;
}

// Compares with EXPECT_EQ and no tolerance, since the printed digits must give back the same bits.
// The ASSERT lines guard the indexing below them; they leave only this function, so the calling
// test goes on after a failure.
void ExpectFitMembers(const JsonValue& json, const ExpectedFit& expected) {
    EXPECT_EQ(AsFloat(json["d1"]), expected.pair.D1);
    EXPECT_EQ(AsFloat(json["d2"]), expected.pair.D2);
    ASSERT_EQ(json["q"].items.size(), 8u);
    // Orders count from 1 and JSON arrays from 0, so order 1 is found in q[0] and order 8 in q[7].
    for (std::size_t l = 1; l <= 8; ++l) {
        EXPECT_EQ(AsFloat(json["q"][l - 1]), expected.table.Q[Order(l)]) << "order " << l;
    }
    // n is held as a float in the fit, so it is cast for the array sizes and compared as a float
    // below.
    const int n = static_cast<int>(expected.fit.n);
    EXPECT_EQ(AsFloat(json["n"]), expected.fit.n);
    ASSERT_EQ(json["x"].items.size(), static_cast<std::size_t>(n));
    ASSERT_EQ(json["y"].items.size(), static_cast<std::size_t>(n));
    // The fit's x and y are read from index 1, so point k is JSON item k - 1.
    for (std::size_t k = 1; k <= static_cast<std::size_t>(n); ++k) {
        EXPECT_EQ(AsFloat(json["x"][k - 1]), expected.fit.x[k]);
        EXPECT_EQ(AsFloat(json["y"][k - 1]), expected.fit.y[k]);
    }
    EXPECT_EQ(AsFloat(json["slope"]), expected.fit.slope);
    EXPECT_EQ(AsFloat(json["intercept"]), expected.fit.intercept);
    EXPECT_EQ(AsFloat(json["R"]), expected.fit.R);
    // The mean size is no field of the fit; it is worked out again here from the unrounded slope
    // and intercept.
    EXPECT_EQ(AsDouble(json["mean_size"]), MeanSize(expected.fit.slope, expected.fit.intercept));
}

class JsonOutputTest : public CliTest {};

// rank lists order numbers from the largest q to the smallest. Here order 5 has 0.479, order 2 has
// 0.409 and order 8 has 0.367, so the list begins 5, 2, 8 and ends with order 7 at 0.071.
TEST_F(JsonOutputTest, QGivesValuesTextsAndRanking) {
    const CliRun run = RunCli({"q", "14.2", "10", "--json"});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const JsonValue json = ParseOutput(run);
    EXPECT_EQ(KeysOf(json),
              (std::set<std::string>{"d1", "d2", "q", "q_text", "rank", "rank_text"}));
    EXPECT_EQ(AsFloat(json["d1"]), 14.2f);
    EXPECT_EQ(AsFloat(json["d2"]), 10.0f);
    // Called with float literals, so that the library starts from the same 32-bit inputs as the
    // values read back.
    const OrderFloats q = ComputeOrderQ(14.2f, 10.0f);
    for (std::size_t l = 1; l <= 8; ++l) {
        EXPECT_EQ(AsFloat(json["q"][l - 1]), q[Order(l)]);
    }
    EXPECT_EQ(Strings(json["q_text"]),
              (std::vector<std::string>{"0.296", "0.409", "0.113", "0.184", "0.479", "0.226",
                                        "0.071", "0.367"}));
    std::vector<std::string> ranks;
    // The texts are taken directly because Strings would demand string items, and only rank_text
    // holds those.
    for (const JsonValue& item : json["rank"].items) {
        ranks.push_back(item.text);
    }
    EXPECT_EQ(ranks, (std::vector<std::string>{"5", "2", "8", "1", "6", "4", "3", "7"}));
    EXPECT_EQ(Strings(json["rank_text"]),
              (std::vector<std::string>{"005", "002", "008", "001", "006", "004", "003", "007"}));
}

// Undefined values are no error: the status stays 0 and each of the eight places is kept, null in
// the number arrays and "n/a" in the text arrays, so an index still means the same order.
TEST_F(JsonOutputTest, QWithoutDefinedValuesGivesNulls) {
    const CliRun run = RunCli({"q", "0.001", "1000", "--json"});
    ASSERT_EQ(run.status, 0);
    const JsonValue json = ParseOutput(run);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(json["q"][i].kind, Kind::kNull);
        EXPECT_EQ(json["rank"][i].kind, Kind::kNull);
        EXPECT_EQ(json["q_text"][i].text, "n/a");
        EXPECT_EQ(json["rank_text"][i].text, "n/a");
    }
}

// Checks the complete key set, the exact numbers and the rounded texts of a fit run with the
// file's own settings.
TEST_F(JsonOutputTest, FitReadsBackExactly) {
    const CliRun run = RunCli({"fit", "standard.pks", "--json"});
    ASSERT_EQ(run.status, 0);
    const JsonValue json = ParseOutput(run);
    std::set<std::string> keys = kFitKeys;
    keys.insert(kAnalysisKeys.begin(), kAnalysisKeys.end());
    EXPECT_EQ(KeysOf(json), keys);
    EXPECT_EQ(json["file"].text, "standard.pks");
    ExpectFitMembers(json, ComputeSampleFit(nullptr));
    EXPECT_EQ(json["R_text"].text, "0.996");
    EXPECT_EQ(json["size_text"].text, "678");
    // Without --orders all eight orders are listed for this file.
    EXPECT_EQ(json["orders"].items.size(), 8u);
}

TEST_F(JsonOutputTest, FitOfSixOrdersMatchesTheWorkedExample) {
    const CliRun run = RunCli({"fit", "standard.pks", "--orders", "1,2,4,5,6,8", "--json"});
    ASSERT_EQ(run.status, 0);
    const JsonValue json = ParseOutput(run);
    // The same choice as the --orders list above, as flags: the zeros in places 3 and 7 leave out
    // orders 3 and 7. Change both together, or the expected fit belongs to another selection.
    const OrderFlags orders{1, 1, 0, 1, 1, 1, 0, 1};
    ExpectFitMembers(json, ComputeSampleFit(&orders));
    EXPECT_EQ(json["R_text"].text, "0.992");
    EXPECT_EQ(json["size_text"].text, "742");
    std::vector<std::string> listed;
    for (const JsonValue& item : json["orders"].items) {
        listed.push_back(item.text);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"1", "2", "4", "5", "6", "8"}));
}

// One order gives one point, which fixes no line. The point is still reported through n and x,
// while slope, intercept, R and the size derived from them become null. ExpectFitMembers cannot be
// used here because it expects numbers.
TEST_F(JsonOutputTest, DegenerateFitGivesNullsAndNotAvailableTexts) {
    const CliRun run = RunCli({"fit", "standard.pks", "--orders", "1", "--json"});
    ASSERT_EQ(run.status, 0);
    const JsonValue json = ParseOutput(run);
    EXPECT_EQ(json["n"].text, "1");
    EXPECT_EQ(json["x"].items.size(), 1u);
    for (const char* key : {"slope", "intercept", "R", "mean_size"}) {
        EXPECT_EQ(json[key].kind, Kind::kNull) << key;
    }
    EXPECT_EQ(json["R_text"].text, "n/a");
    EXPECT_EQ(json["size_text"].text, "n/a");
}

// The refine object holds two fits: the one at the starting pair on the top level, and the one at
// the best pair under "fit". Each is checked against its own recomputed fit.
TEST_F(JsonOutputTest, RefineGivesLogBestPairAndFitThere) {
    const CliRun run = RunCli({"refine", "standard.pks", "--json"});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const JsonValue json = ParseOutput(run);
    std::set<std::string> keys = kFitKeys;
    // Added to the fit's keys, not replacing them, so a script that reads fit output finds the
    // same members here.
    keys.insert({"start", "lines", "count", "improvements", "best", "refused", "fit"});
    keys.insert(kAnalysisKeys.begin(), kAnalysisKeys.end());
    EXPECT_EQ(KeysOf(json), keys);

    // The top level is the fit the search starts from.
    ExpectFitMembers(json, ComputeSampleFit(nullptr));
    EXPECT_EQ(AsFloat(json["start"]["d1"]), 14.2f);
    EXPECT_EQ(AsFloat(json["start"]["d2"]), 10.0f);
    EXPECT_EQ(json["start"]["R_text"].text, "0.996");

    // Lines in log order: the starting point, then the first grid point.
    const std::vector<std::string> lines = Strings(json["lines"]);
    // Six lines are the starting point plus the five improvements counted below. This must hold
    // before lines[5] is read.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "  0.004      14.200      10.000");
    EXPECT_EQ(lines[1], "  0.004      13.7      9.667");
    // The last line agrees with the best pair below, but rounded: 14.6466875 shows as 14.6 and
    // 10.3066816 as 10.307. The exact pair can only be taken from "best".
    EXPECT_EQ(lines[5], "  0.004      14.6      10.307");
    EXPECT_EQ(json["count"].text, "6");
    EXPECT_EQ(json["improvements"].text, "5");
    EXPECT_EQ(json["refused"].kind, Kind::kBool);
    EXPECT_FALSE(json["refused"].boolean);

    const float bestD1 = AsFloat(json["best"]["d1"]);
    const float bestD2 = AsFloat(json["best"]["d2"]);
    EXPECT_EQ(bestD1, 14.6466875f);
    EXPECT_EQ(bestD2, 10.3066816f);

    const JsonValue& fit = json["fit"];
    std::set<std::string> fitKeys = kFitKeys;
    fitKeys.erase("file");
    fitKeys.insert(kAnalysisKeys.begin(), kAnalysisKeys.end());
    EXPECT_EQ(KeysOf(fit), fitKeys);
    // The peaks come from the sample file again and only the pair is replaced. RecomputeFit must
    // follow, since table and fit still belong to the starting pair until then.
    ExpectedFit atBest = ComputeSampleFit(nullptr);
    atBest.pair = DSpacingPair{bestD1, bestD2};
    RecomputeFit(atBest.pair, atBest.peaks, atBest.table, atBest.fit);
    ExpectFitMembers(fit, atBest);
    EXPECT_EQ(fit["R_text"].text, "0.996");
    // R_text is 0.996 at both pairs, so this size, 679 against 678 at the start, is the text that
    // tells the two fits apart.
    EXPECT_EQ(fit["size_text"].text, "679");
}

// The log stops at 199 lines while improvements goes on to 615, so the two counts must not be
// derived from each other. Both runs use the same words, which makes their logs comparable.
TEST_F(JsonOutputTest, RefineBeyondTheLogCapacityKeepsCountingImprovements) {
    const std::vector<std::string> words = {"refine", "standard.pks", "--orders", "1,2",
                                            "--d1",   "30",           "--d2",     "20"};
    std::vector<std::string> jsonWords = words;
    jsonWords.push_back("--json");
    const CliRun run = RunCli(jsonWords);
    ASSERT_EQ(run.status, 0);
    const JsonValue json = ParseOutput(run);
    EXPECT_EQ(json["count"].text, "199");
    EXPECT_EQ(json["lines"].items.size(), 199u);
    EXPECT_EQ(json["improvements"].text, "615");

    // The plain listing shows the first 189 lines of the log, sorted.
    const CliRun plain = RunCli(words);
    ASSERT_EQ(plain.status, 0);
    const std::string header = "     1-R          D1              D2\n";
    // The listing runs from just after the header to the first blank line. end is the line break
    // that closes the last entry, so the loop takes that entry, moves to end + 1 and stops.
    const std::size_t begin = plain.out.find(header) + header.size();
    const std::size_t end = plain.out.find("\n\n", begin);
    std::vector<std::string> listed;
    for (std::size_t pos = begin; pos <= end;) {
        const std::size_t next = plain.out.find('\n', pos);
        listed.push_back(plain.out.substr(pos, next - pos));
        pos = next + 1;
    }
    ASSERT_EQ(listed.size(), 189u);
    std::vector<std::string> first189 = Strings(json["lines"]);
    // Cut before sorting: the plain listing holds the first 189 lines in log order, and cutting a
    // sorted list would drop different ones.
    first189.resize(189);
    std::vector<std::string> sorted = listed;
    std::sort(first189.begin(), first189.end());
    // Both sides are sorted as plain text, so this compares which lines are shown and says nothing
    // about the order in which they are listed.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, first189);
    EXPECT_NE(plain.out.find("\nLog lines: 199 (189 listed), improving grid points: 615\n"),
              std::string::npos);
}

// 100.5 lies above the limit of 100. The command reports status 1 and a message on the error
// stream, yet standard output still carries a complete object with the starting pair as best.
TEST_F(JsonOutputTest, RefusedRefinementStillPrintsTheObject) {
    WriteBytes("before.pks", ReadBytes("standard.pks"));
    const CliRun run =
        RunCli({"refine", "standard.pks", "--d1", "100.5", "-o", "out.pks", "--json"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "lemvo-cli: Fine-tune needs d-spacings between 0 and 100 Å.\n");
    const JsonValue json = ParseOutput(run);
    EXPECT_TRUE(json["refused"].boolean);
    EXPECT_EQ(json["count"].text, "1");
    // Line 1 only: the starting point, whatever its R.
    const std::vector<std::string> lines = Strings(json["lines"]);
    ASSERT_EQ(lines.size(), 1u);
    // Skips the seven characters of the first column, as wide as "  0.004", and compares the two
    // d-spacings.
    EXPECT_EQ(lines[0].substr(7), "      100.500      10.000");
    EXPECT_EQ(AsFloat(json["best"]["d1"]), 100.5f);
    EXPECT_EQ(AsFloat(json["best"]["d2"]), 10.0f);
    EXPECT_EQ(AsFloat(json["fit"]["d1"]), 100.5f);
    // A refused search writes no output file.
    EXPECT_FALSE(std::filesystem::exists("out.pks"));
}

// A file name that is no UTF-8 is written so that a script reading the JSON
// gets the name back and can open the file again (it was \u00ff\u00fe, which
// names another file).
TEST_F(JsonOutputTest, FileNamesReadBackAsTheFilesBytes) {
    // The bytes FF and FE occur nowhere in valid UTF-8.
    const std::string name = "\xFF\xFE.pks";
    std::filesystem::copy_file("standard.pks", name);
    // A Latin-1 name: E9 would open a three-byte UTF-8 sequence, but the "t" after it cannot
    // continue one.
    std::filesystem::copy_file(std::filesystem::path(LEMVO_DATA_DIR) / "illite_smectite.xy",
                               "\xE9t\xE9.xy");
    // The name under test is the second word, except in the last case, where it is the instrument
    // file in the fourth.
    const std::vector<std::vector<std::string>> cases = {
        {"fit", name, "--json"},
        {"refine", name, "--json"},
        {"instrument", name, "--json"},
        {"minerals", name, "--json"},
        {"pattern", "\xE9t\xE9.xy", "--json"},
        {"peaks", "\xE9t\xE9.xy", "--all", "--json"},
        {"fit", "standard.pks", "--instrument", "\xE9t\xE9.instrument", "--json"},
    };
    // Has to run before the loop, because the last case reads this instrument file.
    ASSERT_EQ(RunCli({"instrument", "standard.pks", "-o", "\xE9t\xE9.instrument"}).status, 0);
    for (const std::vector<std::string>& words : cases) {
        SCOPED_TRACE(words[0]);
        const CliRun run = RunCli(words);
        ASSERT_EQ(run.status, 0) << run.err;
        // The output as a whole must be valid UTF-8 although the names are not, so their bytes
        // have to appear as escapes.
        EXPECT_EQ(ValidUtf8Length(run.out), run.out.size());
        const JsonValue json = ParseOutput(run);
        const std::string& file =
            words[2] == "--instrument" ? json["instrument"]["source"].text : json["file"].text;
        EXPECT_EQ(file, words[words[2] == "--instrument" ? 3 : 1]);
        EXPECT_TRUE(std::filesystem::exists(file));
    }
    const CliRun batch = RunCli({"batch", name, "--json"});
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_NE(batch.out.find(R"("file": "\udcff\udcfe.pks")"), std::string::npos) << batch.out;
}

TEST_F(JsonOutputTest, MineralsEscapeEveryTextSoundly) {
    // Quote, backslash, tab, control characters, a valid UTF-8 "Å", a Latin-1
    // "Å" byte and a cut-off UTF-8 sequence.
    WriteBytes("list.dat",
               "a\"b\\c\td\x01"
               "e\x7F\n14.2\n"
               "\xC3\x85ngstr\xF6m \xC5\n10\n"
               "cut \xE2\x82\n 7.15 A\n");
    const CliRun run = RunCli({"minerals", "list.dat", "--json"});
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(R"("name": "a\"b\\c\td\u0001e\u007f")"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"name\": \"\xC3\x85ngstr\\u00f6m \\u00c5\""), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(R"("name": "cut \u00e2\u0082")"), std::string::npos) << run.out;

    const JsonValue json = ParseOutput(run);
    EXPECT_EQ(KeysOf(json), (std::set<std::string>{"file", "count", "records"}));
    EXPECT_EQ(json["count"].text, "3");
    ASSERT_EQ(json["records"].items.size(), 3u);
    const JsonValue& first = json["records"][0];
    EXPECT_EQ(KeysOf(first), (std::set<std::string>{"slot", "name", "dspacing_text", "dspacing"}));
    EXPECT_EQ(first["slot"].text, "1");
    EXPECT_EQ(first["name"].text,
              "a\"b\\c\td\x01"
              "e\x7F");
    EXPECT_EQ(AsFloat(first["dspacing"]), 14.2f);
    EXPECT_EQ(json["records"][1]["name"].text, "\xC3\x85ngstr\xC3\xB6m \xC3\x85");
    // The text keeps its leading blank and its unit, while the number beside it is 7.15 alone.
    EXPECT_EQ(json["records"][2]["dspacing_text"].text, " 7.15 A");
    EXPECT_EQ(AsFloat(json["records"][2]["dspacing"]), 7.15f);
}

// With no file argument the command reads minerals.dat. Slots count from 1, so record 4 has slot
// 5.
TEST_F(JsonOutputTest, MineralsOfTheSampleFile) {
    const CliRun run = RunCli({"minerals", "--json"});
    ASSERT_EQ(run.status, 0);
    const JsonValue json = ParseOutput(run);
    EXPECT_EQ(json["file"].text, "minerals.dat");
    ASSERT_GE(json["records"].items.size(), 6u);
    EXPECT_EQ(json["records"][0]["name"].text, "Chlorite");
    EXPECT_EQ(json["records"][0]["dspacing_text"].text, "14.2");
    EXPECT_EQ(json["records"][4]["slot"].text, "5");
    EXPECT_EQ(AsFloat(json["records"][4]["dspacing"]), 10.0f);
}

}  // namespace
}  // namespace lemvo::test
