/*
 * Takes an instrument profile to its text form and back, and pins both the exact bytes written and
 * the errors reported. A sample profile is composed to text, the text goes through a TextReader
 * into the parser, and the fields that come out are compared with the sample. Hand-made texts then
 * cover loosely formatted input, overlong notes and malformed lines. The last test writes the same
 * profile to disk and expects the bytes the in-memory composer gives.
 */
#include "files/instrument_file.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files/utf8_text.h"
#include "temp_dir.h"
#include "tests/files/comma_locale.h"

namespace lemvo {
namespace {

// Parses straight from memory, so a row can hold bytes that no writer would produce.
InstrumentFileResult Parse(const std::string& bytes) {
    TextReader reader(bytes);
    return ParseInstrumentFile(reader);
}

// The expected text and the field checks in the first test repeat these values as literals, so a
// change here has to be made there too.
InstrumentProfile SampleProfile() {
    InstrumentProfile p;
    p.form = InstrumentProfile::Form::kCaglioti;
    p.coefficients = {0.0041, -0.0023, 0.0025};
    p.eta = 0.37;
    p.etaAssumed = false;
    p.low = 20.86;
    p.high = 68.14;
    p.points = 7;
    p.note = "Caglioti form from 7 peaks";
    return p;
}

TEST(InstrumentFile, WritesTheDocumentedTextAndReadsItBackExactly) {
    std::string text;
    {
        // The inner scope ends right after composing, so the parsing and the comparisons below run
        // under the previous locale again.
        const testing::CommaLocale comma;  // the text must not follow a comma locale
        text = ComposeInstrumentFileText(SampleProfile());
    }
    EXPECT_EQ(text,
              "# Lemvo instrument profile: the diffractometer's own FWHM (°2θ) against 2θ\n"
              "lemvo-instrument 1\n"
              "form caglioti\n"
              "coefficients 0.0041 -0.0023 0.0025\n"
              "eta 0.37\n"
              "eta_assumed no\n"
              "range 20.86 68.14\n"
              "points 7\n"
              "note Caglioti form from 7 peaks\n");
    const InstrumentFileResult back = Parse(text);
    ASSERT_TRUE(back.ok) << back.error;
    const InstrumentProfile& p = back.profile;
    EXPECT_EQ(p.form, InstrumentProfile::Form::kCaglioti);
    // Doubles are compared exactly, without a tolerance: the digits written must be enough to give
    // back the same value.
    EXPECT_EQ(p.coefficients, SampleProfile().coefficients);
    EXPECT_EQ(p.eta, 0.37);
    EXPECT_FALSE(p.etaAssumed);
    EXPECT_EQ(p.low, 20.86);
    EXPECT_EQ(p.high, 68.14);
    EXPECT_EQ(p.points, 7);
    EXPECT_EQ(p.note, "Caglioti form from 7 peaks");

    // CR LF, comments, blanks and a byte order mark read the same.
    const InstrumentFileResult crlf = Parse(
        "\xEF\xBB\xBF# made by hand\r\n\r\nlemvo-instrument 1\r\nform constant\r\n"
        "coefficients 0.08\r\n  eta   0.5 \r\nrange 0 180\r\n");
    ASSERT_TRUE(crlf.ok) << crlf.error;
    // The constant form gives its one coefficient at 45 as its width. This text has no
    // eta_assumed, points or note line, so a profile parses without them.
    EXPECT_EQ(InstrumentFwhm(crlf.profile, 45.0), 0.08);
}

// Every note the writer takes reads back as the note it wrote: a note too
// long for the reader's line (a long path of the standard) is cut where a
// character ends, and line ends or the end-of-data byte cannot split it.
TEST(InstrumentFile, EveryNoteWrittenReadsBack) {
    const std::string ae(3000, 'a');
    // The single "x" put before these two-byte characters shifts them to odd offsets. With 4088
    // bytes left for text, "x" and 2043 characters fill 4087, and the next one would be split by a
    // cut at the byte limit.
    std::string umlauts;
    for (int i = 0; i < 2100; ++i)
        umlauts += "\xC3\xA4";  // ä, two bytes
    // Control bytes turn into one space each, so CR LF gives two. In the row of 6000 letters the
    // line limit of 4096 loses 5 bytes to "note " and 3 to the ellipsis, which leaves 4088 letters
    // and a line that is exactly full.
    const struct {
        std::string note;
        std::string back;  // what the file holds and gives back
    } rows[] = {
        {"from 7 peaks", "from 7 peaks"},
        {"  padded\t ", "padded"},
        {"two\r\nlines\x1A and\x01more", "two  lines  and more"},
        {ae + ae, std::string(kInstrumentLineLimit - 5 - 3, 'a') + "…"},
        {"x" + umlauts, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note.substr(0, 20));
        InstrumentProfile profile = SampleProfile();
        profile.note = row.note;
        const std::string text = ComposeInstrumentFileText(profile);
        const InstrumentFileResult back = Parse(text);
        ASSERT_TRUE(back.ok) << back.error;
        EXPECT_EQ(back.profile.note, NoteAsWritten(row.note));
        // An empty `back` means the row has no literal to compare; the checks around this one
        // still apply to it.
        if (!row.back.empty()) {
            EXPECT_EQ(back.profile.note, row.back);
        }
        // The limit counts the key and its space as well as the note, in bytes.
        EXPECT_LE(("note " + back.profile.note).size(),
                  static_cast<std::size_t>(kInstrumentLineLimit));
        // A cut inside a character would leave a lone lead byte at the end, and the valid length
        // would fall short of the size.
        EXPECT_EQ(ValidUtf8Length(back.profile.note), back.profile.note.size());
    }
}

TEST(InstrumentFile, SaysWhichLineIsWrongAndWhy) {
    const std::string head = "lemvo-instrument 1\n";
    const std::string rest = "eta 0.4\nrange 10 60\n";
    struct Case {
        std::string bytes;
        const char* error;
    };
    // Faults in a single line are reported with its number; those that show only in the whole
    // profile, such as a missing key, have none. Two coefficients pass on their own line, which
    // takes 1 to 3, and fail later because caglioti needs 3.
    const Case cases[] = {
        {"", "not an instrument profile (the file is empty)"},
        {"form caglioti\n", "line 1: not an instrument profile (it does not begin with"},
        {head + "form gauss\n", "line 2: form needs caglioti, polynomial or constant"},
        {head + "form caglioti\ncoefficients 0,004 0 0.01\n" + rest,
         "line 3: '0,004' is not a number (the decimal separator is '.')"},
        {head + "form caglioti\ncoefficients 1 2 3 4\n", "line 3: 'coefficients' needs 1 to 3"},
        {head + "form caglioti\ncoefficients 0.004 0.01\n" + rest,
         "the caglioti form needs 3 coefficients (U V W)"},
        {head + "form constant\ncoefficients 0.1\neta 1.5\n", "line 4: eta 1.5 is not between 0"},
        {head + "form constant\ncoefficients 0.1\neta 0.5\nrange 60 10\n",
         "line 5: range needs 0 <= low <= high <= 180"},
        {head + "form constant\ncoefficients 0.1\neta 0.5\neta 0.5\n", "line 5: 'eta' given twice"},
        {head + "form constant\ncolour red\n", "line 3: unknown key 'colour'"},
        {head + "form constant\ncoefficients 0.1\n", "'eta' is missing"},
        {head + "form polynomial\ncoefficients 0.1 -0.01\n" + rest,
         "the profile's FWHM is not above 0 over its whole range"},
        {head + "form constant\ncoefficients 0\n" + rest, "the profile's FWHM is not above 0"},
        {head + "note " + std::string(5000, 'x') + "\n", "line 2: longer than 4096 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 80));
        const InstrumentFileResult r = Parse(c.bytes);
        EXPECT_FALSE(r.ok);
        // Rows hold only the start of a message. substr shortens the length to what is there, so a
        // shorter message fails the comparison and does not throw.
        EXPECT_EQ(r.error.substr(0, std::string(c.error).size()), c.error) << r.error;
    }
}

TEST(InstrumentFile, WriteGoesThroughTheAtomicWriter) {
    const testing::TempDir dir;
    const std::string path = dir.File("standard.instrument");
    ASSERT_TRUE(WriteInstrumentFile(path, SampleProfile()).ok);
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), ComposeInstrumentFileText(SampleProfile()));
    // The new temporary directory has no "missing" subdirectory, so the write must fail, and the
    // failure comes back as a result with a message.
    const WriteResult failed = WriteInstrumentFile(dir.File("missing/x"), SampleProfile());
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.error.empty());
}

}  // namespace
}  // namespace lemvo
