#include "pattern/pattern_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "pattern/decompress.h"
#include "pattern/pattern_formats.h"
#include "pattern/text_format.h"
#include "tests/files/comma_locale.h"
#include "tests/files/temp_dir.h"
#include "tests/pattern/pattern_samples.h"

namespace lemvo {
namespace {

using testing::Scan;
using testing::TempDir;

struct FormatCase {
    const char* name;         // the file name, whose extension may matter
    std::string bytes;        // the file
    const char* format;       // the reader expected to take it
    Scan scan;                // what it holds
    WavelengthSource source;  // where its wavelength comes from
    double alpha1;
    double alpha2;
    bool countsAreSquares = false;  // Philips RD
};

std::vector<FormatCase> FormatCases() {
    const Scan s{2.0, 0.02, 20};
    const Scan quarter{2.0, 0.25, 16};  // a step that binary floats hold exactly
    std::vector<FormatCase> cases = {
        {"scan.xy", testing::TwoColumnText(s, " "), "text", s, WavelengthSource::kDefault, 1.540598,
         1.544426},
        {"scan.txt", testing::TwoColumnText(s, "\t", "# 2theta counts\n"), "text", s,
         WavelengthSource::kDefault, 1.540598, 1.544426},
        {"scan.dat", testing::TwoColumnText(s, "  "), "text", s, WavelengthSource::kDefault,
         1.540598, 1.544426},
        {"scan.csv", testing::TwoColumnText(s, ",", "2theta,counts\n"), "csv", s,
         WavelengthSource::kDefault, 1.540598, 1.544426},
        {"scan.tsv", testing::TwoColumnText(s, "\t", "angle\tintensity\n"), "csv", s,
         WavelengthSource::kDefault, 1.540598, 1.544426},
        // Delimited text under a plain-text name.
        {"export.txt", testing::TwoColumnText(s, ",", "2theta,counts\n"), "text", s,
         WavelengthSource::kDefault, 1.540598, 1.544426},
        {"export.txt", testing::TwoColumnText(s, ";", "2theta;counts\n"), "text", s,
         WavelengthSource::kDefault, 1.540598, 1.544426},
        {"scan.uxd", testing::UxdFile(s), "uxd", s, WavelengthSource::kFile, 1.5406, 1.54439},
        {"scan.xrdml", testing::XrdmlFile({s}), "xrdml", s, WavelengthSource::kFile, 1.540598,
         1.544426},
        {"scan.xrdml", testing::Xrdml2File({{s}}), "xrdml", s, WavelengthSource::kFile, 1.540598,
         1.544426},
        {"listed.xrdml", testing::Xrdml2File({{s, "Gonio", "counts", true}}), "xrdml", s,
         WavelengthSource::kFile, 1.540598, 1.544426},
        {"scan.udf", testing::UdfFile(s), "philips_udf", s, WavelengthSource::kFile, 1.5406,
         1.54439},
        {"scan.dat", testing::RigakuFile({s}), "rigaku_dat", s, WavelengthSource::kDefault,
         1.540598, 1.544426},
        {"scan.cpi", testing::CpiFile(s), "cpi", s, WavelengthSource::kDefault, 1.540598, 1.544426},
        // The RAW wavelengths whole, not as xylib's texts of six digits (1.5406).
        {"scan.raw", testing::BrukerRawV1(quarter), "bruker_raw", quarter, WavelengthSource::kFile,
         1.540598, 1.544426},
        {"scan.raw", testing::BrukerRawV2(quarter), "bruker_raw", quarter, WavelengthSource::kFile,
         1.540598, 1.544426},
        {"scan.raw", testing::BrukerRawV3(quarter), "bruker_raw", quarter, WavelengthSource::kFile,
         1.540598, 1.544426},
        {"scan.rd", testing::PhilipsRd(quarter), "philips_rd", quarter, WavelengthSource::kDefault,
         1.540598, 1.544426, true},
    };
    return cases;
}

void ExpectScan(const FormatCase& c, const Pattern& p, const std::string& label) {
    SCOPED_TRACE(label);
    EXPECT_EQ(p.format, c.format);
    EXPECT_EQ(p.block, 1);
    EXPECT_EQ(p.blockCount, 1);
    ASSERT_EQ(p.x.size(), static_cast<std::size_t>(c.scan.count));
    ASSERT_EQ(p.y.size(), p.x.size());
    for (int i = 0; i < c.scan.count; ++i) {
        EXPECT_NEAR(p.x[static_cast<std::size_t>(i)], c.scan.X(i), 1e-9) << "point " << i;
        const double y = c.countsAreSquares ? testing::Square(i) : c.scan.Y(i);
        EXPECT_EQ(p.y[static_cast<std::size_t>(i)], y) << "point " << i;
    }
    ASSERT_TRUE(RegularStep(p).has_value());
    EXPECT_NEAR(*RegularStep(p), c.scan.step, 1e-9);
    EXPECT_EQ(p.radiation.source, c.source);
    EXPECT_NEAR(p.radiation.alpha1, c.alpha1, 1e-12);
    EXPECT_NEAR(p.radiation.alpha2, c.alpha2, 1e-12);
    EXPECT_EQ(p.radiation.ratio, 0.5);
}

TEST(PatternReader, ReadsEveryFormatPlainAndCompressed) {
    TempDir dir;
    for (const FormatCase& c : FormatCases()) {
        const std::vector<std::pair<std::string, std::string>> variants = {
            {c.name, c.bytes},
            {std::string(c.name) + ".gz", testing::Gzip(c.bytes)},
            {std::string(c.name) + ".bz2", testing::Bzip2(c.bytes)},
        };
        for (const auto& [name, bytes] : variants) {
            dir.Write(name, bytes);
            Pattern p;
            std::string error;
            ASSERT_TRUE(ReadPatternFile(dir.File(name), {}, p, error))
                << name << " as " << c.format << ": " << error;
            ExpectScan(c, p, name + " as " + c.format);
            EXPECT_EQ(p.file, dir.File(name));
            EXPECT_EQ(p.compression, name.ends_with(".gz")    ? "gzip"
                                     : name.ends_with(".bz2") ? "bzip2"
                                                              : "");
        }
    }
}

// Compression is told by the first bytes: a compressed file under a plain name
// reads too.
TEST(PatternReader, CompressionIsToldByContentNotName) {
    const Scan s;
    Pattern p;
    std::string error;
    ASSERT_TRUE(ReadPatternData(testing::Gzip(testing::UxdFile(s)), "scan.uxd", {}, p, error))
        << error;
    EXPECT_EQ(p.format, "uxd");
    EXPECT_EQ(p.compression, "gzip");
    EXPECT_EQ(p.x.size(), 20u);
}

// Editors on other systems start a text with a byte order mark; it must not cost
// the first line its point, nor hide the format.
TEST(PatternReader, SkipsALeadingByteOrderMark) {
    const Scan s;
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::string bytes;
        const char* format;
    };
    const Case cases[] = {
        {"scan.xy", mark + testing::TwoColumnText(s, " "), "text"},
        {"scan.csv", mark + testing::TwoColumnText(s, ","), "csv"},
        {"scan.uxd", mark + testing::UxdFile(s), "uxd"},
        {"scan.xy.gz", testing::Gzip(mark + testing::TwoColumnText(s, " ")), "text"},
    };
    for (const Case& c : cases) {
        Pattern p;
        std::string error;
        ASSERT_TRUE(ReadPatternData(c.bytes, c.name, {}, p, error)) << c.name << ": " << error;
        EXPECT_EQ(p.format, c.format) << c.name;
        ASSERT_EQ(p.x.size(), 20u) << c.name;
        EXPECT_DOUBLE_EQ(p.x.front(), s.X(0)) << c.name;
        EXPECT_DOUBLE_EQ(p.y.front(), s.Y(0)) << c.name;
    }
    Pattern p;
    std::string error;
    EXPECT_FALSE(ReadPatternData(mark, "mark.xy", {}, p, error));
    EXPECT_EQ(error, "mark.xy: the file is empty");
}

// An XML document is read as its bytes stream by, never held whole: from a file
// far longer than its first bytes, unpacked member by member with the mark cut
// across two of them, it reads as the same bytes in memory do; and a fault of
// the file itself still outweighs a document its damage has broken.
TEST(PatternReader, ReadsAStreamedDocumentAsAHeldOne) {
    const Scan first{2.0, 0.02, 20};
    const Scan other{3.0, 0.01, 30};
    std::vector<Scan> scans(3000, other);
    scans.front() = first;
    scans.back() = first;
    const std::string document = testing::XrdmlFile(scans);
    ASSERT_GT(document.size(), std::size_t{1} << 20);
    const std::string mark = "\xEF\xBB\xBF";
    const std::string cut = document.substr(0, document.size() - 40);
    const std::string packed = testing::Gzip(document);
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        std::string error;  // "" when it reads
    };
    const Case cases[] = {
        {"many.xrdml", document, ""},
        {"marked.xrdml", mark + document, ""},
        {"members.xrdml.gz", testing::Gzip("\xEF") + testing::Gzip("\xBB\xBF" + document), ""},
        {"many.xrdml.bz2", testing::Bzip2(document), ""},
        {"cut.xrdml", cut, "cannot read it as PANalytical XRDML: line "},
        {"cut.xrdml.gz", testing::Gzip(cut) + "junk", "4 bytes after the end of the gzip data"},
        {"short.xrdml.gz", packed.substr(0, packed.size() / 2), "the gzip data ends too early"},
    };
    for (const Case& c : cases) {
        dir.Write(c.name, c.bytes);
        for (const int block : {1, 3000}) {
            PatternOptions options;
            options.block = block;
            Pattern fromFile;
            Pattern fromData;
            std::string fileError;
            std::string dataError;
            const bool fileRead = ReadPatternFile(dir.File(c.name), options, fromFile, fileError);
            const bool dataRead = ReadPatternData(c.bytes, c.name, options, fromData, dataError);
            if (!c.error.empty()) {
                EXPECT_FALSE(fileRead) << c.name;
                EXPECT_FALSE(dataRead) << c.name;
                EXPECT_TRUE(dataError.starts_with(std::string(c.name) + ": " + c.error))
                    << dataError;
                EXPECT_EQ(fileError, dir.File(c.name) + dataError.substr(std::strlen(c.name)));
                continue;
            }
            ASSERT_TRUE(fileRead) << c.name << ": " << fileError;
            ASSERT_TRUE(dataRead) << c.name << ": " << dataError;
            EXPECT_EQ(fromFile.blockCount, 3000) << c.name;
            EXPECT_EQ(fromFile.format, "xrdml") << c.name;
            EXPECT_EQ(fromFile.x, fromData.x) << c.name;
            EXPECT_EQ(fromFile.y, fromData.y) << c.name;
            ASSERT_EQ(fromFile.x.size(), 20u) << c.name;
            EXPECT_DOUBLE_EQ(fromFile.x.back(), first.Last()) << c.name;
            EXPECT_DOUBLE_EQ(fromFile.y.back(), first.Y(19)) << c.name;
        }
    }
}

// A text is read a line at a time as its pieces come (64 KiB each from a
// file), never held whole: wherever a piece cuts a line, a line end, an end
// mark or the line that fails, it reads as the same text held in one piece.
TEST(PatternReader, ReadsAStreamedTextAsAHeldOne) {
    constexpr std::size_t kPiece = std::size_t{1} << 16;
    // Lines of rising 2θ before `tail`, so that its first byte lies `before`
    // bytes ahead of the first cut between pieces.
    auto around = [&](const char* separator, const std::string& tail, std::size_t before) {
        std::string text;
        for (int i = 0; text.size() + 16 < kPiece - before; ++i) {
            text += testing::Format("%.4f", 2.0 + 0.0001 * i) + separator + "789\r\n";
        }
        text += std::string(kPiece - before - text.size(), ' ');  // blanks before a data line
        return text + tail;
    };
    struct Case {
        const char* what;
        const char* separator;  // the filler's
        std::string tail;       // what a cut falls into
        bool reads;
    };
    const Case cases[] = {
        {"a data line", " ", "13.5 800\r\n14.5 900\r\n15.5 950\r\n", true},
        {"decimal commas", "\t", "13,5\t800\n14,5\t900\n15,5\t950", true},
        {"an end mark that ends the file", " ", "13.5 800\r\n\x1a\x1a\r\n", true},
        {"an end mark before more", " ", "13.5 800\r\n\x1a\r\n14.5 900\r\n", false},
        {"a late binary byte", " ", "13.5 8\x01\r\n14.5 900\r\n", false},
        {"a late simulation log", " ", "13.5 8\x01\nLAMMPS (2020)\n", false},
        {"a number beyond doubles", " ", "13.5 1e400\n", false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        for (const std::size_t before : {0, 1, 2, 3, 7}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(before) + " before the cut");
            std::string text = around(c.separator, c.tail, before);
            if (std::string_view(c.separator) == "\t") {
                std::replace(text.begin(), text.end(), '.', ',');
            }
            dir.Write("cut.xy", text);
            Pattern streamed;
            std::string streamedError;
            const bool streamedRead =
                ReadPatternFile(dir.File("cut.xy"), {}, streamed, streamedError);
            ScanRead held;
            std::string heldReason;
            EXPECT_EQ(ReadPlainText(text, 1, held, heldReason), c.reads) << heldReason;
            Pattern data;
            std::string dataError;
            const bool dataRead = ReadPatternData(text, "cut.xy", {}, data, dataError);
            EXPECT_EQ(streamedRead, c.reads);
            EXPECT_EQ(dataRead, c.reads);
            if (!c.reads) {
                EXPECT_EQ(streamedError, dir.File("cut.xy") + ": " + heldReason);
                EXPECT_EQ(dataError, "cut.xy: " + heldReason);
                continue;
            }
            EXPECT_EQ(streamed.x, held.x);
            EXPECT_EQ(streamed.y, held.y);
            EXPECT_EQ(data.x, held.x);
            EXPECT_EQ(streamed.x.back(), 13.5 + (c.tail.find("15") != std::string::npos ? 2 : 0));
        }
    }
}

// The user's locale writes a decimal comma; the files keep their points.
TEST(PatternReader, ReadsDecimalPointsUnderACommaLocale) {
    // The files are written before the locale changes, so they keep their points.
    const Scan s{2.5, 0.02, 20};
    const std::vector<std::pair<std::string, std::string>> files = {
        {"scan.xy", testing::TwoColumnText(s, " ")},
        {"scan.xrdml", testing::XrdmlFile({s})},
        {"scan.uxd", testing::UxdFile(s)},
        {"scan.dat", testing::RigakuFile({s})}};
    const testing::CommaLocale locale;
    if (!locale.active()) {
        GTEST_SKIP() << testing::CommaLocale::MissingMessage();
    }
    for (const auto& [name, bytes] : files) {
        Pattern p;
        std::string error;
        EXPECT_TRUE(ReadPatternData(bytes, name, {}, p, error)) << name << ": " << error;
        EXPECT_EQ(p.x.size(), 20u) << name;
        if (p.x.size() == 20u) {
            EXPECT_NEAR(p.x.front(), 2.5, 1e-9) << name;
            EXPECT_NEAR(p.x.back(), 2.88, 1e-9) << name;
        }
        EXPECT_NEAR(p.radiation.alpha1, name == "scan.uxd" ? 1.5406 : 1.540598, 1e-12) << name;
    }
    // The reader leaves the caller's locale as it was.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.1f", 2.5);
    EXPECT_STREQ(buffer, "2,5");
}

TEST(PatternReader, PicksTheAskedScanOfSeveral) {
    const std::vector<Scan> scans{{2.0, 0.02, 20}, {10.0, 0.05, 12}, {30.0, 0.1, 15}};
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"three.xrdml", testing::XrdmlFile(scans)},
             {"three.dat", testing::RigakuFile(scans)}}) {
        for (int block = 1; block <= 3; ++block) {
            Pattern p;
            std::string error;
            PatternOptions options;
            options.block = block;
            ASSERT_TRUE(ReadPatternData(bytes, name, options, p, error)) << name << ": " << error;
            const Scan& s = scans[static_cast<std::size_t>(block - 1)];
            EXPECT_EQ(p.block, block);
            EXPECT_EQ(p.blockCount, 3);
            ASSERT_EQ(p.x.size(), static_cast<std::size_t>(s.count)) << name << " " << block;
            EXPECT_NEAR(p.x.front(), s.start, 1e-9);
            EXPECT_NEAR(p.x.back(), s.Last(), 1e-9);
        }
        Pattern p;
        std::string error;
        PatternOptions options;
        options.block = 4;
        EXPECT_FALSE(ReadPatternData(bytes, name, options, p, error));
        EXPECT_EQ(error, name + ": scan 4 asked for, the file holds 3 scans");
        options.block = 0;
        EXPECT_FALSE(ReadPatternData(bytes, name, options, p, error));
        EXPECT_EQ(error, name + ": scans are counted from 1");
    }
}

TEST(PatternReader, WavelengthFromFileOptionOrCopper) {
    const Scan s;
    struct Case {
        std::string label;
        std::string bytes;
        std::string name;
        std::optional<double> option;
        WavelengthSource source;
        double alpha1, alpha2, ratio;
    };
    const std::vector<Case> cases = {
        {"xrdml Co tube", testing::XrdmlFile({s}, "1.7889660", "1.7928350"), "co.xrdml",
         std::nullopt, WavelengthSource::kFile, 1.788966, 1.792835, 0.5},
        {"uxd single line", testing::UxdFile(s, "_WL1=0.709300\n_WL2=0.709300\n"), "mo.uxd",
         std::nullopt, WavelengthSource::kFile, 0.7093, 0, 0},
        {"uxd pair without ratio", testing::UxdFile(s, "_WL1=1.540600\n_WL2=1.544390\n"), "p.uxd",
         std::nullopt, WavelengthSource::kFile, 1.5406, 1.54439, 0.5},
        {"uxd implausible", testing::UxdFile(s, "_WL1=0\n"), "zero.uxd", std::nullopt,
         WavelengthSource::kDefault, 1.540598, 1.544426, 0.5},
        {"text", testing::TwoColumnText(s, " "), "a.xy", std::nullopt, WavelengthSource::kDefault,
         1.540598, 1.544426, 0.5},
        {"option over file", testing::UxdFile(s), "o.uxd", 1.5406, WavelengthSource::kOption,
         1.5406, 0, 0},
    };
    for (const Case& c : cases) {
        Pattern p;
        std::string error;
        PatternOptions options;
        options.wavelength = c.option;
        ASSERT_TRUE(ReadPatternData(c.bytes, c.name, options, p, error)) << c.label << error;
        EXPECT_EQ(p.radiation.source, c.source) << c.label;
        EXPECT_NEAR(p.radiation.alpha1, c.alpha1, 1e-12) << c.label;
        EXPECT_NEAR(p.radiation.alpha2, c.alpha2, 1e-12) << c.label;
        EXPECT_EQ(p.radiation.ratio, c.ratio) << c.label;
    }
    EXPECT_EQ(WavelengthSourceText(WavelengthSource::kFile), "file");
    EXPECT_EQ(WavelengthSourceText(WavelengthSource::kDefault), "default");
    EXPECT_EQ(WavelengthSourceText(WavelengthSource::kOption), "option");
}

// A step whose quotient (end - start) / step rounds to just below the count:
// xylib alone would lose the last point.
TEST(PatternReader, KeepsTheLastPointOfAPhilipsRdScan) {
    const Scan s{2.0, 0.017, 100};
    Pattern p;
    std::string error;
    ASSERT_TRUE(ReadPatternData(testing::PhilipsRd(s), "odd.rd", {}, p, error)) << error;
    ASSERT_EQ(p.x.size(), 100u);
    EXPECT_NEAR(p.x.back(), s.Last(), 1e-9);
    EXPECT_EQ(p.y.back(), testing::Square(99));
}

TEST(PatternReader, PutsADescendingScanInIncreasingOrder) {
    std::string text;
    for (int i = 19; i >= 0; --i) {
        text += testing::Format("%.2f", 2.0 + 0.02 * i) + " " + std::to_string(100 + i) + "\n";
    }
    Pattern p;
    std::string error;
    ASSERT_TRUE(ReadPatternData(text, "down.xy", {}, p, error)) << error;
    ASSERT_EQ(p.x.size(), 20u);
    EXPECT_NEAR(p.x.front(), 2.0, 1e-12);
    EXPECT_EQ(p.y.front(), 100);
    EXPECT_NEAR(p.x.back(), 2.38, 1e-12);
    EXPECT_EQ(p.y.back(), 119);
}

TEST(PatternReader, RefusesBadInputNamingFileAndReason) {
    const Scan s;
    std::string nine;
    for (int i = 0; i < 9; ++i) {
        nine += std::to_string(2 + i) + " 100\n";
    }
    std::string twice = testing::TwoColumnText(s, " ") + "2.1000 5\n";
    std::string nan = testing::TwoColumnText(s, " ");
    nan.replace(nan.find("2.0400 106"), 10, "2.0400 nan");
    std::string inf = testing::TwoColumnText(s, " ") + "2.5000 inf\n";
    std::string raw = testing::BrukerRawV1(s);
    raw.resize(raw.size() - 10);
    std::string gz = testing::Gzip(testing::TwoColumnText(s, " "));
    gz.resize(gz.size() / 2);
    std::string deep = testing::XrdmlFile({s});
    const std::size_t inner = deep.find("</xrdMeasurements>");
    std::string nesting;
    for (int i = 0; i < 100000; ++i) {
        nesting += "<a>";
    }
    for (int i = 0; i < 100000; ++i) {
        nesting += "</a>";
    }
    deep.insert(inner, nesting);
    struct Case {
        std::string name;
        std::string bytes;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"empty.xy", "", "empty.xy: the file is empty"},
        {"words.txt", "just words\nno numbers here\n",
         "words.txt: no pattern reader takes this file (no columns of 2θ and counts)"},
        {"image.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
         "image.png: no pattern reader takes this file (binary data of an unknown format)"},
        {"nine.xy", nine, "nine.xy: 9 points; a pattern needs at least 10"},
        {"twice.xy", twice, "twice.xy: 2θ 2.1 occurs more than once; 2θ must increase strictly"},
        {"nan.xy", nan, "nan.xy: point 3 is not a finite pair of 2θ and counts"},
        {"inf.xy", inf, "inf.xy: point 21 is not a finite pair of 2θ and counts"},
        {"cut.raw", raw, "cut.raw: cannot read it as Siemens/Bruker RAW: unexpected eof"},
        {"cut.xy.gz", gz, "cut.xy.gz: the gzip data ends too early"},
        {"nothing.xy.gz", testing::Gzip(""), "nothing.xy.gz: the file is empty"},
        // xylib's XRDML reader recurses once per level and overflows the stack.
        {"deep.xrdml", deep,
         "deep.xrdml: cannot read it as PANalytical XRDML: elements nested more than 256 deep"},
        // The older reader freed such a range twice (the fuzzer's input, cut to its core).
        {"twice.uxd", "_FILEVERSION=1\n_DRIVE=COUPLED\n_COUNTS\n_COUNTS\n",
         "twice.uxd: cannot read it as Bruker Diffrac-AT UXD: the range names no _START for its "
         "list of intensities"},
        {"four.raw", std::string("RAW4.00\0\0\0\0", 11) + std::string(1000, '\0'),
         "four.raw: cannot read it as Bruker RAW version 4: range 1's points are records of 0 "
         "bytes; only records of 4 or 8 bytes are read"},
        {"mixed.uxd", "_FILEVERSION=2\n_DRIVE=COUPLED\n_COUNTS\n _2THETACOUNTS33\n",
         "mixed.uxd: cannot read it as Bruker Diffrac-AT UXD: the range names no _START for its "
         "list of intensities"},
        // xylib's text reader never returns from such a file.
        {"log.txt", "1 2\n3 4\nLAMMPS (x\n",
         "log.txt: no pattern reader takes this file (a simulation log)"},
    };
    for (const Case& c : cases) {
        Pattern p;
        p.format = "untouched";
        std::string error;
        EXPECT_FALSE(ReadPatternData(c.bytes, c.name, {}, p, error)) << c.name;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(p.format, "untouched") << c.name;
    }
}

// What the text reader dropped or misread without a word: a NUL byte lost a
// point (2,900 became 2,899), bytes after a gzip stream were ignored, decimal
// commas gave "2θ 2 occurs more than once", and a 1e400 after a million lines
// was "no columns of 2θ and counts". Each now refuses the file with its line.
TEST(PatternReader, RefusesWhatItWouldDropOrMisread) {
    Scan big;
    big.count = 400;  // the NUL stands after the first 4096 bytes
    std::string nul = testing::TwoColumnText(big, " ");
    nul.insert(nul.find("\n", 4200) + 1 + 3, 1, '\0');
    const std::string nulLine = std::to_string(
        std::count(nul.begin(), nul.begin() + static_cast<long>(nul.find('\0')), '\n') + 1);
    std::string control = testing::TwoColumnText(Scan{}, " ");
    control.insert(control.find("2.0600"), "\x01");
    std::string huge = testing::TwoColumnText(big, " ") + "10.0000 1e400\n";
    const std::string commas = "2,0000 100\n2,0200 103\n2,0400 106\n";
    const std::string text = testing::TwoColumnText(Scan{}, " ");
    struct Case {
        std::string name;
        std::string bytes;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"nul.xy", nul,
         "nul.xy: line " + nulLine + ": the binary byte 0x00 stands in a text pattern"},
        {"control.xy", control,
         "control.xy: line 4: the binary byte 0x01 stands in a text pattern"},
        {"huge.xy", huge, "huge.xy: line 401: 1e400 is beyond the largest number (about 1.8e308)"},
        {"commas.xy", commas,
         "commas.xy: line 1: decimal commas need a tab or ';' between columns"},
        {"junk.xy.gz", testing::Gzip(text) + "junk",
         "junk.xy.gz: 4 bytes after the end of the gzip data"},
        {"junk.xy.bz2", testing::Bzip2(text) + "x",
         "junk.xy.bz2: 1 byte after the end of the bzip2 data"},
    };
    for (const Case& c : cases) {
        Pattern p;
        p.format = "untouched";
        std::string error;
        EXPECT_FALSE(ReadPatternData(c.bytes, c.name, {}, p, error)) << c.name;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(p.format, "untouched") << c.name;
    }
}

// Decimal commas between tab- or ';'-delimited columns are read, point for
// point as the same pattern with decimal points; zero padding after a gzip
// stream and a closing end-of-file mark stay harmless.
TEST(PatternReader, ReadsDecimalCommasBetweenTabsOrSemicolons) {
    const Scan s;
    const std::string points = testing::TwoColumnText(s, " ");
    Pattern expected;
    std::string error;
    ASSERT_TRUE(ReadPatternData(points, "p.xy", {}, expected, error)) << error;
    auto withCommas = [](std::string text) {
        std::replace(text.begin(), text.end(), '.', ',');
        return text;
    };
    const struct {
        std::string name;
        std::string bytes;
    } cases[] = {
        {"tab.tsv", withCommas(testing::TwoColumnText(s, "\t"))},
        {"tab.xy", withCommas(testing::TwoColumnText(s, "\t"))},
        {"semicolon.csv", withCommas(testing::TwoColumnText(s, ";", "2theta;counts\n"))},
        {"padded.xy.gz", testing::Gzip(points) + std::string(8, '\0')},
        {"dos.xy", points + "\x1a"},
    };
    auto readAll = [&] {
        for (const auto& c : cases) {
            Pattern p;
            ASSERT_TRUE(ReadPatternData(c.bytes, c.name, {}, p, error)) << c.name << ": " << error;
            EXPECT_EQ(p.x, expected.x) << c.name;
            EXPECT_EQ(p.y, expected.y) << c.name;
        }
    };
    readAll();
    // The same under a locale whose own decimal separator is the comma.
    const testing::CommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << testing::CommaLocale::MissingMessage();
    readAll();
    Pattern p;
    EXPECT_FALSE(ReadPatternData("2,0000 100\n2,0200 103\n", "c.xy", {}, p, error));
    EXPECT_EQ(error, "c.xy: line 1: decimal commas need a tab or ';' between columns");
}

TEST(PatternReader, RefusesFilesItCannotOpen) {
    TempDir dir;
    Pattern p;
    std::string error;
    EXPECT_FALSE(ReadPatternFile(dir.File("missing.xy"), {}, p, error));
    EXPECT_EQ(error, dir.File("missing.xy") + ": no such file");
    // A name through a file is told by the system's words.
    dir.Write("plain.xy", "");
    EXPECT_FALSE(ReadPatternFile(dir.File("plain.xy/scan.xy"), {}, p, error));
    EXPECT_EQ(error, dir.File("plain.xy/scan.xy") + ": cannot open it: " + std::strerror(ENOTDIR));
    EXPECT_FALSE(ReadPatternFile(dir.path().string(), {}, p, error));
    EXPECT_EQ(error, dir.path().string() + ": it is a directory");
    // A FIFO without a writer would block the reader for good; a device is no file.
    const std::string fifo = dir.File("fifo.xy");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& special : {fifo, std::string("/dev/null")}) {
        EXPECT_FALSE(ReadPatternFile(special, {}, p, error)) << special;
        EXPECT_EQ(error, special + ": it is not a regular file");
    }
    PatternOptions options;
    options.wavelength = 0.0;
    dir.Write("a.xy", testing::TwoColumnText(Scan{}, " "));
    EXPECT_FALSE(ReadPatternFile(dir.File("a.xy"), options, p, error));
    EXPECT_EQ(error, dir.File("a.xy") + ": the wavelength 0 Å is not between 0.1 and 10 Å");
}

// Cancel asked for while a file is read: the read stops at the next piece,
// fails with the reason and leaves the pattern it was given as it was, for a
// held text, a streamed document, a packed one and one read from memory. Asked
// for never, the same files read whole.
TEST(PatternReader, StopsAtTheNextPieceOnceCancelled) {
    const Scan many{2.0, 0.0001, 200000};  // some 3 MiB of text: many pieces
    const std::string text = testing::TwoColumnText(many, " ");
    std::vector<Scan> scans(800, Scan{3.0, 0.01, 300});
    const std::string document = testing::XrdmlFile(scans);
    ASSERT_GT(text.size(), std::size_t{16} << 16);
    ASSERT_GT(document.size(), std::size_t{16} << 16);
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t points;
    };
    const Case cases[] = {{"many.xy", text, 200000u},
                          {"many.xrdml", document, 300u},
                          {"many.xrdml.gz", testing::Gzip(document), 300u},
                          {"many.xy.gz", testing::Gzip(text), 200000u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write(c.name, c.bytes);
        for (const int stopAt : {1, 4, -1}) {  // -1: never
            int asked = 0;
            PatternOptions options;
            options.cancelled = [&] { return ++asked == stopAt || (stopAt > 0 && asked > stopAt); };
            Pattern kept;
            kept.file = "before";
            std::string error;
            const bool read = ReadPatternFile(dir.File(c.name), options, kept, error);
            if (stopAt < 0) {
                ASSERT_TRUE(read) << error;
                EXPECT_EQ(kept.x.size(), c.points);
                EXPECT_GT(asked, 1);
                continue;
            }
            EXPECT_FALSE(read);
            EXPECT_EQ(error, dir.File(c.name) + ": " + std::string(kReadCancelled));
            EXPECT_EQ(kept.file, "before");
            EXPECT_TRUE(kept.x.empty());
            // It stopped there, not after reading the rest.
            EXPECT_EQ(asked, stopAt);
            Pattern fromData;
            EXPECT_FALSE(ReadPatternData(c.bytes, c.name, options, fromData, error));
            EXPECT_TRUE(error.ends_with(kReadCancelled)) << error;
        }
    }
}

// Held text is parsed in one pass: Cancel reaches into that pass too, so a
// large held file stops within some thousands of lines, not at its end.
TEST(PatternReader, AHeldTextStopsInsideItsParse) {
    const std::string text = testing::TwoColumnText(Scan{2.0, 0.0001, 200000}, " ");
    for (const int stopAt : {1, 2, 5}) {
        SCOPED_TRACE(stopAt);
        int asked = 0;
        PatternOptions options;
        options.cancelled = [&] { return ++asked >= stopAt; };
        Pattern kept;
        kept.file = "before";
        std::string error;
        EXPECT_FALSE(ReadPatternData(text, "held.xy", options, kept, error));
        EXPECT_EQ(error, "held.xy: " + std::string(kReadCancelled));
        EXPECT_EQ(kept.file, "before");
        EXPECT_EQ(asked, stopAt);
    }
}

// A small compressed file must not unpack without bound.
TEST(PatternReader, StopsDecompressionAtTheLimit) {
    const std::string zeros(std::size_t{3} << 20, '0');
    const std::string packed = testing::Gzip(zeros);
    std::string out;
    std::string error;
    EXPECT_FALSE(Decompress(packed, "gzip", std::size_t{1} << 20, out, error));
    EXPECT_EQ(error, "it unpacks to more than 1 MiB");
    EXPECT_LE(out.size(), std::size_t{1} << 20);
    EXPECT_FALSE(Decompress(testing::Bzip2(zeros), "bzip2", std::size_t{1} << 20, out, error));
    EXPECT_EQ(error, "it unpacks to more than 1 MiB");
    // Concatenated members unpack one after the other.
    ASSERT_TRUE(Decompress(testing::Gzip("ab") + testing::Gzip("cd"), "gzip", 100, out, error));
    EXPECT_EQ(out, "abcd");
}

TEST(PatternStep, RegularOrIrregular) {
    Pattern p;
    for (int i = 0; i < 10; ++i) {
        p.x.push_back(std::round((5 + 0.0333 * i) * 1e4) / 1e4);  // written with 4 decimals
    }
    ASSERT_TRUE(RegularStep(p).has_value());
    EXPECT_NEAR(*RegularStep(p), 0.0333, 1e-6);
    p.x[5] += 0.01;
    EXPECT_FALSE(RegularStep(p).has_value());
}

TEST(PatternFormats, OneEntryPerFormatAndEveryExtensionOffered) {
    std::set<std::string_view> names;
    for (const lemvo::PatternFormat& format : lemvo::PatternFormats()) {
        EXPECT_TRUE(names.insert(format.name).second) << format.name;
        EXPECT_FALSE(format.description.empty()) << format.name;
    }
    const std::string globs = std::string(lemvo::PatternFileGlobs()) + " ";
    for (const char* glob : {"*.raw", "*.uxd", "*.xrdml", "*.rd", "*.sd", "*.udf", "*.dat", "*.cpi",
                             "*.csv", "*.tsv", "*.tab", "*.xy", "*.txt", "*.gz", "*.bz2"}) {
        EXPECT_NE(globs.find(std::string(glob) + " "), std::string::npos) << glob;
    }
}

// A file's values are refused where no diffraction measurement has them, with
// the value and the range, rather than read into a pattern every later step
// would misjudge or silently replace by copper.
TEST(PatternReader, RefusesImplausibleValuesOfTheFile) {
    const Scan s;
    std::string low = testing::TwoColumnText(s, " ");
    low.insert(0, "-1000.0000 5\n");
    std::string high = testing::TwoColumnText(s, " ") + "180.0000 5\n";
    struct Case {
        std::string name;
        std::string bytes;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"nan.xrdml", testing::XrdmlFile({s}, "nan"),
         "nan.xrdml: the Kα1 wavelength \"nan\" is unreadable in the file"},
        {"word.xrdml", testing::XrdmlFile({s}, "1.5405980", "copper"),
         "word.xrdml: the Kα2 wavelength \"copper\" is unreadable in the file"},
        {"far.xrdml", testing::XrdmlFile({s}, "5.0"),
         "far.xrdml: the file's Kα1 wavelength 5 Å is not between 0.1 and 3 Å"},
        {"hard.uxd", testing::UxdFile(s, "_WL1=0.05\n"),
         "hard.uxd: the file's Kα1 wavelength 0.05 Å is not between 0.1 and 3 Å"},
        {"ratio.uxd", testing::UxdFile(s, "_WL1=1.540600\n_WL2=1.544390\n_WLRATIO=-5\n"),
         "ratio.uxd: the file's Kα2 ratio -5 is not between 0 and 1"},
        {"low.xy", low, "low.xy: 2θ -1000 (point 1) is not between 0 and 180°"},
        {"high.xy", high, "high.xy: 2θ 180 (point 21) is not between 0 and 180°"},
    };
    for (const Case& c : cases) {
        Pattern p;
        std::string error;
        EXPECT_FALSE(ReadPatternData(c.bytes, c.name, {}, p, error)) << c.name;
        EXPECT_EQ(error, c.error);
    }
    // Monochromatic files write a Kα2 of 0: no pair, no refusal.
    Pattern p;
    std::string error;
    ASSERT_TRUE(ReadPatternData(testing::UxdFile(s, "_WL1=1.540600\n_WL2=0\n_WLRATIO=0\n"),
                                "mono.uxd", {}, p, error))
        << error;
    EXPECT_FALSE(p.radiation.IsDoublet());
}

// A reason that quotes the file's text keeps the message on one line.
TEST(PatternReader, AQuotedLineEndStaysOnTheMessagesLine) {
    std::string file = testing::XrdmlFile({{2.0, 0.02, 20}});
    const std::size_t start = file.find("<startPosition>") + std::string("<startPosition>").size();
    file.insert(start, "%%\n\n [");
    Pattern p;
    std::string error;
    EXPECT_FALSE(ReadPatternData(file, "q.xrdml", {}, p, error));
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_NE(error.find("%%\\x0a\\x0a ["), std::string::npos) << error;
}

}  // namespace
}  // namespace lemvo
