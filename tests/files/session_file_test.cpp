/*
 * Carries sessions from memory to text or file and back and compares the two ends bit for bit,
 * then checks that damaged text, unreadable files and patterns that moved or changed are answered
 * with exact messages. FullSession is the shared fixture: ExpectSame repeats some of its literals
 * and the refusal cases replace pieces of its text, so a value changed there may have to change in
 * both. The pattern tests keep one order: take checksums, write the session, disturb the files,
 * read it back, then call LocateSessionPatterns. What depends on file permissions runs as an
 * ordinary user and is skipped where none is found.
 */
#include "files/session_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "files/file_checksum.h"
#include "tests/files/comma_locale.h"
#include "tests/files/ordinary_user.h"
#include "tests/files/temp_dir.h"

namespace lemvo {
namespace {

using testing::TempDir;

// JSON has no literal for NaN, so the members set to this take a path of their own through writer
// and reader. NaN is unequal to itself, which is why the checks use isnan, bit patterns or the
// text instead of ==.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A session with every member set, with values that a careless writer would
// round: 32-bit values of no short decimal form, doubles of 17 digits, a value
// that is not defined, texts with quotes, a degree sign and a line end.
Session FullSession(const std::string& folder) {
    Session s;
    s.program = "lemvo 1.0.0";
    s.saved = "2026-12-25T22:00:00Z";
    s.sample = "S12 \"north\" pit";
    // Widened to double, this float is written as 14.23449993133545, the very text the refusal
    // cases search for. Another value here leaves them with nothing to replace.
    s.d1 = 14.2345f;
    // The next float above 10 is about 10.00000095; a writer that kept six digits would give back
    // 10.
    s.d2 = std::nextafter(10.0f, 11.0f);
    // An index into the patterns, so 1 is the last valid value for the two built below; the
    // refusal cases use 2 as out of range.
    s.analysed = 1;
    s.display = {0.15, true, true, true};
    // The two patterns take opposite choices: the first has a constant instrument and no
    // wavelength, the second an instrument file, a wavelength and an undefined width. One round
    // trip thus covers the optional parts both set and unset.
    for (int k = 0; k < 2; ++k) {
        SessionPattern p;
        p.path = folder + (k == 0 ? "/S12_AD.xy" : "/S12_EG.xy");
        p.sha256 = std::string(64, k == 0 ? 'a' : 'b');
        // Larger than 4294967295, so a size squeezed through 32 bits on the way would come back
        // different.
        p.size = 123456789012ull;
        p.treatment = k == 0 ? "AD" : "550 °C + EG";
        p.block = 2;
        p.breadth = k == 0 ? "integral" : "fwhm";
        p.allPeaks = k == 0;
        p.shown = k == 1;
        if (k == 1) {
            p.wavelength = SessionWavelength{1.540598, 1.544426, 0.5};
            p.instrument = {"file", folder + "/lab.instrument", kNaN};
        } else {
            p.instrument = {"constant", "", 0.0123456789012345678};
        }
        // Puts the first "used": false of the text at patterns[0].orders[2], counted from zero,
        // which is the path one refusal case expects in its message.
        p.orders[Order(3)].used = false;
        // Order 4 gets no start, so ExpectSame can tell a start that was kept from one that was
        // never given.
        p.orders[Order(5)].start = 26.349039123456789;
        SessionFit fit;
        fit.order = 5;
        fit.status = "fitted";
        fit.position = 26.34903912345678;
        // One third has no finite decimal or binary form; it takes up to 17 significant digits to
        // read back as the same double.
        fit.positionSigma = 1.0 / 3.0;
        fit.d = 3.3797221;
        fit.dSigma = kNaN;
        fit.height = 2200.5;
        // Far below the float range: passing through a float would turn it into 0.
        fit.area = 1e-300;
        fit.fwhm = 0.354689;
        fit.fwhmSigma = 0.0;
        // Negative zero equals 0.0 under ==, so a lost sign shows up only in the text or the bits.
        fit.integralBreadth = -0.0;
        // The smallest positive double. A reader that takes underflow for an error, or rounds it
        // to 0, fails on it.
        fit.integralBreadthSigma = 5e-324;
        fit.eta = 0.5;
        // The second fit is one that found nothing: a status and no defined number, so the
        // undefined values must not keep the entry from being written or read.
        p.fits = {fit, SessionFit{6, "not found", kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN,
                                  kNaN, kNaN, kNaN}};
        s.patterns.push_back(p);
    }
    SessionAnalysis a;
    for (const Order i : kOrders) {
        const int l = i.Number();
        // The typed text is kept apart from the number used. This one is no plain number on
        // purpose, so it cannot be rebuilt from the position.
        a.positionTexts[i] = "6.2859 typed";
        a.breadthTexts[i] = l == 3 ? "" : "1.0633";
        a.checked[i] = l != 3;
        // Gives each order a value of its own, for example about 7.2859 for order 3, so entries
        // that change places are noticed.
        a.position[i] = 6.2859f + static_cast<float>(l) / 3.0f;
        a.breadth[i] = std::nextafter(1.0633f, 2.0f);
        a.selected[i] = l != 3 ? 1 : 0;
    }
    // Has to follow the loop, which fills the breadth of order 8 like the others.
    a.breadth[Order(8)] = std::numeric_limits<float>::quiet_NaN();
    a.d1Text = "17.000";
    // The line end must be escaped inside a JSON string and come back as one character.
    a.d2Text = "10.000\n";
    a.peakFileName = "standar.pks";
    // Differs from the d1 of the session itself, so that the two cannot be mixed up unseen. The
    // refusal case that replaces "d1": 17.0 relies on this to reach analysis.d1.
    a.d1 = 17.0f;
    a.d2 = 10.0f;
    s.analysis = a;
    SessionRefinement f;
    f.improvements = 212;
    f.lines = {"14.350 9.950 -0.99876", "14.200 10.000 -0.98765"};
    s.refinement = f;
    SessionOrigin o;
    o.patternFile = folder + "/S12_EG.xy";
    o.sha256 = std::string(64, 'b');
    o.treatment = "550 °C + EG";
    o.breadth = "fwhm";
    o.instrument = "file";
    o.instrumentFile = folder + "/lab.instrument";
    o.instrumentFileKnown = true;
    // The position is the float one step above 5.2, while the fitted value is a double that leaves
    // 5.2 only in the fifteenth decimal; storing either with the other's precision would show. The
    // orders must rise, here 1 then 5, since the reader refuses an order that does not follow the
    // one before.
    o.reflections = {{1, std::nextafter(5.2f, 6.0f), 5.2000000000000011, 4.9, 5.6, 17.0, kNaN},
                     {5, 26.3490f, 26.34903912345678, 25.9, 26.8, 3.3797221, 1.0 / 3.0}};
    s.origin = o;
    return s;
}

// Comparing bits makes a NaN equal to the same NaN and tells -0 from 0; == does the reverse in
// both cases.
std::uint32_t Bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// Two sessions hold the same values exactly: their texts, which carry every
// digit, are equal, and the 32-bit values that the analysis uses are equal bit
// for bit.
void ExpectSame(const Session& read, const Session& written) {
    // Covers the members not named below. A member that the writer left out would be absent from
    // both texts, however, so the values that matter most are also compared directly.
    EXPECT_EQ(SessionText(read), SessionText(written));
    EXPECT_EQ(Bits(read.d1), Bits(written.d1));
    EXPECT_EQ(Bits(read.d2), Bits(written.d2));
    // Stops before an empty optional is dereferenced. A failed ASSERT returns from this helper
    // only; the calling test goes on.
    ASSERT_TRUE(read.analysis && written.analysis);
    for (const Order i : kOrders) {
        const int l = i.Number();
        EXPECT_EQ(Bits(read.analysis->position[i]), Bits(written.analysis->position[i])) << l;
        EXPECT_EQ(Bits(read.analysis->breadth[i]), Bits(written.analysis->breadth[i])) << l;
    }
    ASSERT_TRUE(read.refinement);
    EXPECT_EQ(read.refinement->lines, written.refinement->lines);
    ASSERT_EQ(read.patterns.size(), written.patterns.size());
    const SessionFit& fit = read.patterns[1].fits[0];
    const SessionFit& original = written.patterns[1].fits[0];
    EXPECT_EQ(std::bit_cast<std::uint64_t>(fit.position),
              std::bit_cast<std::uint64_t>(original.position));
    // From here some literals of FullSession are repeated, so this helper serves sessions built by
    // it and no others.
    EXPECT_EQ(fit.integralBreadthSigma, 5e-324);
    EXPECT_TRUE(std::isnan(fit.dSigma));
    EXPECT_EQ(read.patterns[1].treatment, "550 °C + EG");
    EXPECT_EQ(read.patterns[0].orders[Order(5)].start, 26.349039123456789);
    // A start that was never set must come back unset, not as 0.
    EXPECT_FALSE(read.patterns[0].orders[Order(4)].start);
    EXPECT_FALSE(read.patterns[0].orders[Order(3)].used);
    EXPECT_EQ(read.display.referenceLines, written.display.referenceLines);
    EXPECT_EQ(read.originKept, written.originKept);
    ASSERT_EQ(read.origin.has_value(), written.origin.has_value());
    if (read.origin) {
        ASSERT_EQ(read.origin->reflections.size(), written.origin->reflections.size());
        for (std::size_t k = 0; k < read.origin->reflections.size(); ++k) {
            const SessionReflection& h = read.origin->reflections[k];
            const SessionReflection& original = written.origin->reflections[k];
            EXPECT_EQ(h.order, original.order);
            EXPECT_EQ(Bits(h.position), Bits(original.position));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(h.fitted),
                      std::bit_cast<std::uint64_t>(original.fitted));
            // Checks just that undefined stays undefined, as in the first reflection; the digits
            // of a defined value such as 1/3 are left to the comparison of texts.
            EXPECT_EQ(std::isnan(h.dSigma), std::isnan(original.dSigma));
        }
        EXPECT_EQ(read.origin->instrumentFileKnown, written.origin->instrumentFileKnown);
        EXPECT_EQ(read.origin->treatment, written.origin->treatment);
    }
}

TEST(SessionFile, ReopeningGivesEveryValueBitForBit) {
    const TempDir dir;
    const Session session = FullSession(dir.path().string());
    const std::string path = dir.File("S12.lemvo");
    const WriteResult written = WriteSessionFile(path, session);
    ASSERT_TRUE(written.ok) << written.error;
    Session read;
    std::string error;
    ASSERT_TRUE(ReadSessionFile(path, read, error)) << error;
    // FullSession leaves the relative path empty. It comes from the two locations: a pattern in
    // the folder of S12.lemvo is reduced to its file name.
    EXPECT_EQ(read.patterns[0].relativePath, "S12_AD.xy");
    Session expected = session;
    for (SessionPattern& p : expected.patterns) {
        // The expected copy needs the same relative paths, or the texts compared in ExpectSame
        // would differ. The bare file name is enough because the patterns lie beside the session
        // file.
        p.relativePath = std::filesystem::path(p.path).filename().string();
    }
    ExpectSame(read, expected);
    EXPECT_EQ(read.version, kSessionVersion);
    EXPECT_EQ(read.analysed, 1);
    EXPECT_EQ(read.display.offset, 0.15);
    EXPECT_EQ(read.refinement->lines, session.refinement->lines);

    // A session without the optional parts reads back without them.
    Session bare;
    bare.d1 = 17.0f;
    bare.d2 = 10.0f;
    Session bareRead;
    ASSERT_TRUE(ParseSessionText(SessionText(bare), bareRead, error)) << error;
    EXPECT_FALSE(bareRead.analysis);
    EXPECT_FALSE(bareRead.refinement);
    // With no patterns there is no valid index, and -1 stands for none analysed.
    EXPECT_EQ(bareRead.analysed, -1);
    EXPECT_TRUE(bareRead.patterns.empty());
    // No origin (peaks typed or loaded) is kept as none, not left to a rebuild.
    EXPECT_TRUE(bareRead.originKept);
    EXPECT_FALSE(bareRead.origin);
    EXPECT_FALSE(bareRead.display.referenceLines);
}

// A session saved before the handed-over origin and the reference lines were
// kept: it reads, with the origin left to be rebuilt from the refit and the
// reference lines left as the window has them.
TEST(SessionFile, AnOlderSessionWithoutOriginOrReferenceLinesStillReads) {
    // The version is 1, the same as in a new session, so the reader must go by which members are
    // there, not by the version number.
    const std::string older = R"({
  "format": "lemvo-session",
  "version": 1,
  "program": "lemvo 1.0.0",
  "saved": "2026-12-20T09:00:00Z",
  "sample": "S12",
  "d1": 17.0,
  "d2": 10.0,
  "analysed": 0,
  "display": {"offset": 0.0, "normalise": false, "d_scale": false},
  "patterns": [{"path": "/data/S12_EG.xy", "relative_path": "S12_EG.xy",
                "sha256": "", "size": 10, "treatment": "EG", "block": 1,
                "breadth": "integral", "all_peaks": false, "shown": true,
                "wavelength": null,
                "instrument": {"kind": "none", "file": "", "fwhm": null},
                "orders": [{"order": 1, "used": true, "start": null},
                           {"order": 2, "used": true, "start": null},
                           {"order": 3, "used": true, "start": null},
                           {"order": 4, "used": true, "start": null},
                           {"order": 5, "used": true, "start": 26.3},
                           {"order": 6, "used": true, "start": null},
                           {"order": 7, "used": false, "start": null},
                           {"order": 8, "used": true, "start": null}],
                "fits": []}],
  "analysis": null,
  "refinement": null
}
)";
    Session read;
    std::string error;
    ASSERT_TRUE(ParseSessionText(older, read, error)) << error;
    // No "origin" member at all gives false here, whereas the bare session above gives true with
    // an empty origin. A caller needs both members to tell the two apart.
    EXPECT_FALSE(read.originKept);
    EXPECT_FALSE(read.origin);
    EXPECT_FALSE(read.display.referenceLines);
    EXPECT_EQ(read.patterns.at(0).orders[Order(5)].start, 26.3);
    // Written again, it keeps no origin member it never had.
    EXPECT_EQ(SessionText(read).find("\"origin\""), std::string::npos);
}

TEST(SessionFile, NumbersKeepTheDecimalPointUnderACommaLocale) {
    const TempDir dir;
    const Session session = FullSession(dir.path().string());
    // Must be taken before CommaLocale is constructed, as it is the text the later one is measured
    // against.
    const std::string plain = SessionText(session);
    const testing::CommaLocale comma;
    if (!comma.active()) {
        GTEST_SKIP() << testing::CommaLocale::MissingMessage();
    }
    const std::string text = SessionText(session);
    EXPECT_EQ(text, plain);
    EXPECT_NE(text.find("\"offset\": 0.15"), std::string::npos);
    Session read;
    std::string error;
    // Reading is tried under the same locale, because the C library's number parsing would then
    // stop at the point and take 0.15 as 0.
    ASSERT_TRUE(ParseSessionText(text, read, error)) << error;
    ExpectSame(read, session);
}

TEST(SessionFile, WhatIsNoSessionIsRefusedWithItsReason) {
    // The folder need not exist: making and parsing the text opens no pattern.
    const std::string good = SessionText(FullSession("/data"));
    // Replaces the first occurrence only, and this decides which member a case damages: the first
    // "breadth": "fwhm" belongs to patterns[1], since patterns[0] uses "integral". A piece that is
    // not found is reported and the text returned unchanged, because replace would throw on npos.
    auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    struct Case {
        std::string text;
        std::string error;
    };
    // Indices in the messages count from zero. The number rows differ by range: 1e400 is beyond a
    // double, so the text is refused before any member is named, while 1e39 fits a double but
    // exceeds the largest float, about 3.4e38, so the message names the member. The doubled comma
    // stands on the third line of its text, which is the line reported.
    const Case cases[] = {
        {"", "it is not a session: not JSON at line 1"},
        {"{\n  \"format\": \"lemvo-session\",\n  \"version\": 1,,\n}",
         "it is not a session: not JSON at line 3"},
        {"[1, 2]", "it is not a session: no \"format\": \"lemvo-session\""},
        {replaced("\"format\": \"lemvo-session\"", "\"format\": \"other\""),
         "it is not a session: no \"format\": \"lemvo-session\""},
        {replaced("\"version\": 1", "\"version\": 2"),
         "it was saved by a newer Lemvo (session version 2; this one reads up to 1)"},
        {replaced("\"version\": 1", "\"version\": 0"), "\"version\" is out of range"},
        {replaced("\"d1\": 14.23449993133545", "\"d1\": \"14.2\""), "\"d1\" is not a number"},
        {replaced("\"sample\"", "\"name\""), "\"sample\" is missing"},
        {replaced("\"breadth\": \"fwhm\"", "\"breadth\": \"area\""),
         "\"patterns[1].breadth\" is neither \"integral\" nor \"fwhm\""},
        {replaced("\"kind\": \"file\"", "\"kind\": \"lamp\""),
         "\"patterns[1].instrument.kind\" is not \"none\", \"file\" or \"constant\""},
        {replaced("\"analysed\": 1", "\"analysed\": 2"), "\"analysed\" is out of range"},
        {replaced("\"used\": false", "\"used\": 0"),
         "\"patterns[0].orders[2].used\" is not true or false"},
        {replaced("\"d1\": 14.23449993133545", "\"d1\": 1e400"),
         "it is not a session: it holds a number too large to read"},
        {replaced("\"d1\": 14.23449993133545", "\"d1\": 1e39"), "\"d1\" is out of range"},
        {replaced("\"d1\": 17.0", "\"d1\": -1e39"), "\"analysis.d1\" is out of range"},
        {replaced("\"reference_lines\": true", "\"reference_lines\": 1"),
         "\"display.reference_lines\" is not true or false"},
        {replaced("\"instrument\": \"file\"", "\"instrument\": \"lamp\""),
         "\"origin.instrument\" is not \"none\", \"file\" or \"constant\""},
        {replaced("\"order\": 5,\n        \"position\": 26.",
                  "\"order\": 1,\n        \"position\": 26."),
         "\"origin.reflections[1].order\" does not follow the one before"},
        {replaced("\"instrument_file_known\": true", "\"instrument_file_known\": \"yes\""),
         "\"origin.instrument_file_known\" is not true or false"},
    };
    for (const Case& c : cases) {
        Session read;
        // Some rows fail near the end of the text, long after a valid "sample", so a parser that
        // filled its target as it went along would overwrite this.
        read.sample = "kept";
        std::string error;
        EXPECT_FALSE(ParseSessionText(c.text, read, error)) << c.error;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(read.sample, "kept") << "a refused session leaves the target as it was";
    }
}

TEST(SessionFile, FileFaultsAreRefusedWithTheSystemsReason) {
    const TempDir dir;
    Session read;
    std::string error;
    EXPECT_FALSE(ReadSessionFile(dir.File("none.lemvo"), read, error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_FALSE(ReadSessionFile(dir.path().string(), read, error));
    EXPECT_EQ(error, "it is not a regular file");
    // Not waited for (the test's time limit fails it otherwise).
    ASSERT_EQ(::mkfifo(dir.File("fifo.lemvo").c_str(), 0600), 0);
    EXPECT_FALSE(ReadSessionFile(dir.File("fifo.lemvo"), read, error));
    EXPECT_EQ(error, "it is not a regular file");

    const std::optional<testing::OrdinaryUser> user = testing::FindOrdinaryUser();
    if (!user) {
        // Leaves the test here, after the checks that need no other user have already run.
        GTEST_SKIP() << testing::NoOrdinaryUserMessage();
    }
    const std::string locked = dir.File("locked");
    std::filesystem::create_directory(locked);
    ASSERT_TRUE(WriteSessionFile(dir.File("private.lemvo"), Session{}).ok);
    // Without any permission bits even the owner is refused. Root would not be, hence the ordinary
    // user.
    std::filesystem::permissions(dir.File("private.lemvo"), std::filesystem::perms::none);
    // Comes after the files and the folder are made, so that the user owns them all and may change
    // the folder's mode below.
    testing::GiveTreeTo(dir.path(), *user);
    // RunAs hands back a string, so the outcome is turned into text inside and compared out here.
    EXPECT_EQ(testing::RunAs(*user,
                             [&] {
                                 Session unread;
                                 std::string why;
                                 return ReadSessionFile(dir.File("private.lemvo"), unread, why)
                                            ? std::string("read")
                                            : why;
                             }),
              "Permission denied");
    const std::string report = testing::RunAs(*user, [&] {
        // Read and search without write: the folder can be entered, but no file can be created in
        // it. The user may set this as the owner.
        std::filesystem::permissions(
            locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        const WriteResult result = WriteSessionFile(locked + "/S.lemvo", Session{});
        return result.ok ? std::string("written") : result.error;
    });
    EXPECT_EQ(report, "cannot create a file in '" + locked + "': Permission denied");
    // A failed save must not leave a partial file under the session's name.
    EXPECT_FALSE(std::filesystem::exists(locked + "/S.lemvo"));
}

TEST(SessionFile, ChecksumIsTheFilesSha256) {
    const TempDir dir;
    dir.Write("abc.xy", "abc");
    std::string error;
    // The well-known SHA-256 of "abc", followed below by that of empty input, so the result is
    // held against fixed values and not against the code itself.
    EXPECT_EQ(FileSha256(dir.File("abc.xy"), error),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(BytesSha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_FALSE(FileSha256(dir.File("none.xy"), error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_FALSE(FileSha256(dir.path().string(), error));
    EXPECT_EQ(error, "it is not a regular file");
    // Neither waited for nor read without end (the test's time limit fails
    // it otherwise).
    ASSERT_EQ(::mkfifo(dir.File("fifo.xy").c_str(), 0600), 0);
    for (const std::string& special : {dir.File("fifo.xy"), std::string("/dev/zero")}) {
        // Without this, the reason from the round before could pass for the one expected now.
        error.clear();
        EXPECT_FALSE(FileSha256(special, error)) << special;
        EXPECT_EQ(error, "it is not a regular file") << special;
    }
}

TEST(SessionFile, MovedAndChangedPatternsAreNamed) {
    const TempDir dir;
    const std::filesystem::path before = dir.path() / "before";
    const std::filesystem::path after = dir.path() / "after";
    std::filesystem::create_directories(before);
    auto write = [](const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    };
    // One pattern for each outcome: S_AD stays as it is, S_EG changes and S_550 disappears.
    write(before / "S_AD.xy", "1 10\n2 20\n");
    write(before / "S_EG.xy", "1 11\n2 21\n");
    write(before / "S_550.xy", "1 12\n2 22\n");
    Session session;
    for (const char* name : {"S_AD.xy", "S_EG.xy", "S_550.xy"}) {
        SessionPattern p;
        p.path = (before / name).string();
        std::string error;
        // Taken before anything moves; the later contents are judged against this state.
        p.sha256 = FileSha256(p.path, error).value_or("");
        session.patterns.push_back(p);
    }
    // The session is written into the folder that will move, so the patterns keep their place
    // relative to it.
    const std::string sessionPath = (before / "S.lemvo").string();
    ASSERT_TRUE(WriteSessionFile(sessionPath, session).ok);

    // The whole folder moves; then one file changes and one goes.
    std::filesystem::rename(before, after);
    // As long as the old contents, 10 bytes, so the size cannot give the change away; the checksum
    // has to.
    write(after / "S_EG.xy", "1 11\n2 99\n");
    std::filesystem::remove(after / "S_550.xy");
    Session read;
    std::string error;
    ASSERT_TRUE(ReadSessionFile((after / "S.lemvo").string(), read, error)) << error;
    // The second argument is where the session lies now, which is what relative paths are resolved
    // against. The call also updates the paths inside the session, as the next check shows.
    const std::vector<PatternProblem> problems =
        LocateSessionPatterns(read, (after / "S.lemvo").string());
    // Moving alone is no problem: the path now points into the new folder and no entry is reported
    // for it.
    EXPECT_EQ(read.patterns[0].path, (after / "S_AD.xy").string());
    ASSERT_EQ(problems.size(), 2u);
    // Counts patterns in the session, not problems, so the first problem has index 1.
    EXPECT_EQ(problems[0].index, 1u);
    EXPECT_EQ(problems[0].name, "S_EG.xy");
    EXPECT_EQ(problems[0].text, "S_EG.xy: changed since the session was saved (" +
                                    (after / "S_EG.xy").string() + ")");
    EXPECT_EQ(problems[1].index, 2u);
    // A pattern found nowhere is shown with its saved path in the old folder, while the changed
    // one above is shown where it was found.
    EXPECT_EQ(problems[1].text, "S_550.xy: not found (" + (before / "S_550.xy").string() + ")");
}

// A pattern whose name now holds a FIFO is not found, and opening the session
// does not wait for a writer (the test's time limit fails it otherwise).
TEST(SessionFile, APatternReplacedByAFifoIsNotFound) {
    const TempDir dir;
    dir.Write("S_AD.xy", "1 10\n2 20\n");
    Session session;
    SessionPattern p;
    p.path = dir.File("S_AD.xy");
    std::string error;
    p.sha256 = FileSha256(p.path, error).value_or("");
    session.patterns.push_back(p);
    const std::string sessionPath = dir.File("S.lemvo");
    ASSERT_TRUE(WriteSessionFile(sessionPath, session).ok);
    // The name must be free first, because mkfifo fails on one that exists.
    std::filesystem::remove(p.path);
    ASSERT_EQ(::mkfifo(p.path.c_str(), 0600), 0);

    Session read;
    ASSERT_TRUE(ReadSessionFile(sessionPath, read, error)) << error;
    const std::vector<PatternProblem> problems = LocateSessionPatterns(read, sessionPath);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].text, "S_AD.xy: not found (" + p.path + ")");
}

}  // namespace
}  // namespace lemvo
