// The instrument formats read by our own readers: what each variant of a
// format's layout gives, and the one line a damaged file gets.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "pattern/pattern_reader.h"
#include "tests/files/comma_locale.h"
#include "tests/pattern/archive_samples.h"

namespace lemvo {
namespace {

using testing::Scan;

struct MetadataCase {
    std::string name;
    std::string bytes;
    int block;
    Scan scan;  // the points expected
    int blocks;
    std::string yUnit;
    std::optional<double> countingTime;
    std::string scanAxis;
    std::string instrument;
    std::string sample;
    bool noted;  // cps without a counting time
};

// An XRDML 1 scan whose intensities have beam attenuation factors of 2 beside them.
std::string XrdmlWithFactors(const Scan& s) {
    std::string factors = "<beamAttenuationFactors>";
    for (int i = 0; i < s.count; ++i) {
        factors += i ? " 2" : "2";
    }
    std::string bytes = testing::XrdmlFile({s});
    bytes.insert(bytes.find("    <intensities"), "    " + factors + "</beamAttenuationFactors>\n");
    return bytes;
}

// An XRDML 2 scan in cps whose listed counting times differ at one point.
std::string VariedTimes(const Scan& s) {
    std::string bytes = testing::Xrdml2File(
        {{s, "2Theta-Omega", "cps", false, testing::XrdmlAttenuation::kNone, true}});
    bytes.replace(bytes.find("\">0.50 ") + 2, 4, "0.25");
    return bytes;
}

// A BRML file whose wavelengths stand as the elements' texts.
std::string BrmlWavelengthTexts(const Scan& s) {
    std::string raw = testing::BrmlRawData({s});
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{
              "<WaveLengthAlpha1 Value=\"1.5406\" Unit=\"Å\"/>",
              "<WaveLengthAlpha1 Unit=\"Å\">1.5406</WaveLengthAlpha1>"},
          {"<WaveLengthAlpha2 Value=\"1.54439\" Unit=\"Å\"/>",
           "<WaveLengthAlpha2 Unit=\"Å\">1.54439</WaveLengthAlpha2>"},
          {"<WaveLengthRatio Value=\"0.5\"/>", "<WaveLengthRatio>0.5</WaveLengthRatio>"}}) {
        raw.replace(raw.find(from), from.size(), to);
    }
    return testing::Zip({{"Experiment0/RawData0.xml", raw}});
}

TEST(InstrumentFormats, ReadPointsAndMetadataOfEveryVariant) {
    const Scan a{2.0, 0.02, 20};
    const Scan b{4.0, 0.05, 30};
    const std::vector<MetadataCase> cases = {
        {"two.xrdml", testing::Xrdml2File({{a}, {b, "Gonio", "counts", true}}), 2, b, 2, "counts",
         0.5, "Gonio", "XPERT-3", "Illite-smectite <2 µm, Mg-EG", false},
        {"cps.xrdml", testing::Xrdml2File({{a, "2Theta-Omega", "cps"}}), 1, a, 1, "cps", 0.5,
         "2Theta-Omega", "XPERT-3", "Illite-smectite <2 µm, Mg-EG", false},
        // 0.02° at 2.4°/min: 0.5 s per step.
        {"one.ras", testing::RasFile({{a}}), 1, a, 1, "cps", 0.5, "TwoThetaTheta", "SmartLab",
         "Chlorite-smectite EG", false},
        {"scan.brml", testing::BrmlFile({{a}}), 1, a, 1, "counts", 0.1, "TwoTheta", "", "", false},
        // Columns in another order, 2θ from the scan axis, the second of two scans.
        {"two.brml", testing::BrmlFile({{a}, {b, {"Counter1D", "Theta"}}}), 2, b, 2, "counts", 0.1,
         "TwoTheta", "", "", false},
        {"scan.rasx", testing::RasxFile({{a}}), 1, a, 1, "cps", 0.5, "TwoThetaTheta", "MiniFlex",
         "Kaolinite-smectite", false},
        {"att.rasx", testing::RasxFile({{a}, {b, "TwoThetaTheta", "counts", true}}), 2, b, 2,
         "counts", 1.25, "TwoThetaTheta", "MiniFlex", "Kaolinite-smectite", false},
        // The sample and instrument of the DataContainer, as attributes or as elements.
        {"named.brml", testing::BrmlFile({{a}}, "1.5406", testing::BrmlContainer(false)), 1, a, 1,
         "counts", 0.1, "TwoTheta", "D-9 Powder", "Illite-smectite EG", false},
        {"elements.brml", testing::BrmlFile({{a}}, "1.5406", testing::BrmlContainer(true)), 1, a, 1,
         "counts", 0.1, "TwoTheta", "D-9 Powder", "Illite-smectite EG", false},
        // A container that is no XML leaves the names out; the scan stands.
        {"broken.brml", testing::BrmlFile({{a}}, "1.5406", "<DataContainer><Meas"), 1, a, 1,
         "counts", 0.1, "TwoTheta", "", "", false},
        // Raw counts multiplied by their beam attenuation factors, listed or common.
        {"att.xrdml",
         testing::Xrdml2File(
             {{a, "2Theta-Omega", "counts", false, testing::XrdmlAttenuation::kFirstFive}}),
         1, a, 1, "counts", 0.5, "2Theta-Omega", "XPERT-3", "Illite-smectite <2 µm, Mg-EG", false},
        {"common.xrdml",
         testing::Xrdml2File(
             {{a}, {b, "Gonio", "counts", true, testing::XrdmlAttenuation::kCommon}}),
         2, b, 2, "counts", 0.5, "Gonio", "XPERT-3", "Illite-smectite <2 µm, Mg-EG", false},
        // One counting time per point, the same for each: the scan's counting time.
        {"times.xrdml",
         testing::Xrdml2File(
             {{a, "2Theta-Omega", "cps", false, testing::XrdmlAttenuation::kNone, true}}),
         1, a, 1, "cps", 0.5, "2Theta-Omega", "XPERT-3", "Illite-smectite <2 µm, Mg-EG", false},
        // Times that differ from point to point give none, and the note says so.
        {"varied.xrdml", VariedTimes(a), 1, a, 1, "cps", std::nullopt, "2Theta-Omega", "XPERT-3",
         "Illite-smectite <2 µm, Mg-EG", true},
        // The tube's wavelengths as element texts rather than Value attributes.
        {"texts.brml", BrmlWavelengthTexts(a), 1, a, 1, "counts", 0.1, "TwoTheta", "", "", false},
        // Schema 1 intensities are corrected already: factors beside them change nothing.
        {"old.xrdml", XrdmlWithFactors(a), 1, a, 1, "counts", 1.0, "Gonio", "", "", false},
        // The attenuated points multiplied back by their factor; 0.05° at 2.4°/min.
        {"att.ras", testing::RasFile({{a}, {b, "2-Theta/Omega", "counts", true}}), 2, b, 2,
         "counts", 1.25, "2-Theta/Omega", "SmartLab", "Chlorite-smectite EG", false},
    };
    for (const MetadataCase& c : cases) {
        SCOPED_TRACE(c.name);
        PatternOptions options;
        options.block = c.block;
        Pattern p;
        std::string error;
        ASSERT_TRUE(ReadPatternData(c.bytes, c.name, options, p, error)) << error;
        EXPECT_EQ(p.block, c.block);
        EXPECT_EQ(p.blockCount, c.blocks);
        ASSERT_EQ(p.x.size(), static_cast<std::size_t>(c.scan.count));
        for (int i = 0; i < c.scan.count; ++i) {
            EXPECT_NEAR(p.x[static_cast<std::size_t>(i)], c.scan.X(i), 1e-9) << i;
            EXPECT_EQ(p.y[static_cast<std::size_t>(i)], c.scan.Y(i)) << i;
        }
        EXPECT_EQ(p.yUnit, c.yUnit);
        ASSERT_EQ(p.countingTime.has_value(), c.countingTime.has_value());
        if (c.countingTime) {
            EXPECT_NEAR(*p.countingTime, *c.countingTime, 1e-12);
        }
        EXPECT_EQ(p.scanAxis, c.scanAxis);
        EXPECT_EQ(p.instrument, c.instrument);
        EXPECT_EQ(p.sample, c.sample);
        EXPECT_EQ(!p.note.empty(), c.noted) << p.note;
        EXPECT_EQ(p.radiation.source, WavelengthSource::kFile);
        EXPECT_EQ(p.radiation.alpha1, c.name.ends_with(".xrdml")  ? 1.540598
                                      : c.name.ends_with(".brml") ? 1.5406
                                                                  : 1.540593);
    }
}

TEST(InstrumentFormats, RefuseScansNotAlong2ThetaAndDamagedFiles) {
    const Scan a{2.0, 0.02, 20};
    std::string cut = testing::Xrdml2File({{a}});
    cut.resize(cut.size() / 2);
    std::string word = testing::Xrdml2File({{a}});
    word.replace(word.find(">100 103"), 4, ">1OO");
    std::string shortFactors = testing::Xrdml2File({{a}});
    shortFactors.replace(shortFactors.find("<beamAttenuationFactors>1 "), 26,
                         "<beamAttenuationFactors>");
    std::string shortTimes = testing::Xrdml2File(
        {{a, "2Theta-Omega", "cps", false, testing::XrdmlAttenuation::kNone, true}});
    shortTimes.replace(shortTimes.find("\">0.50 ") + 2, 5, "");
    std::string zeroFactor = testing::Xrdml2File({{a}});
    zeroFactor.replace(zeroFactor.find("<beamAttenuationFactors>1 1 1"), 29,
                       "<beamAttenuationFactors>1 1 0");
    std::string rasCut = testing::RasFile({{a}});
    rasCut.resize(rasCut.find("*RAS_INT_END"));
    std::string rasWord = testing::RasFile({{a}});
    rasWord.replace(rasWord.find(" 1.0000\r\n") + 1, 6, "x");
    std::string brmlCut = testing::BrmlFile({{a}});
    brmlCut.resize(brmlCut.size() / 2);
    // A byte changed deep inside the packed rows: found as the member streams by,
    // after the rows before it were read.
    std::string brmlDamaged = testing::BrmlFile({{Scan{2.0, 0.02, 2000}}});
    brmlDamaged[brmlDamaged.find("Experiment0/RawData0.xml") + 2000] ^= 0x55;
    std::string rasxCut = testing::RasxFile({{a}});
    rasxCut.resize(rasxCut.size() - 30);
    struct Case {
        std::string name;
        std::string bytes;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"rock.brml", testing::BrmlFile({{a, {"Counter1D", "Theta"}, "Theta"}}),
         "rock.brml: the scan is along Theta, not 2θ; only 2θ scans are read"},
        {"nocounts.brml", testing::BrmlFile({{a, {"TwoTheta", "Theta"}}}),
         "nocounts.brml: cannot read it as Bruker BRML: no data view names a column of counts"},
        {"cut.brml", brmlCut,
         "cut.brml: cannot read it as Bruker BRML: a damaged zip archive: Not a zip archive"},
        {"crc.brml", brmlDamaged,
         "crc.brml: cannot read it as Bruker BRML: Experiment0/RawData0.xml is damaged: CRC "
         "error"},
        {"cut.rasx", rasxCut,
         "cut.rasx: cannot read it as Rigaku RASX: a damaged zip archive: Not a zip archive"},
        {"rock.rasx", testing::RasxFile({{a, "Omega"}}),
         "rock.rasx: data set 1 is along Omega, not 2θ; only 2θ scans are read"},
        {"rock.xrdml", testing::Xrdml2File({{a, "Omega"}}),
         "rock.xrdml: scan 1 is along Omega, not 2θ; only 2θ scans are read"},
        {"rock.ras", testing::RasFile({{a, "Omega"}}),
         "rock.ras: data set 1 is along Omega, not 2θ; only 2θ scans are read"},
        {"cut.ras", rasCut,
         "cut.ras: cannot read it as Rigaku RAS: the data end before *RAS_INT_END"},
        // The header's last line without a line end: the rows start past the text.
        {"end.ras", "*RAS_DATA_START\n*RAS_HEADER_START\n*RAS_HEADER_END\n*RAS_INT_START",
         "end.ras: cannot read it as Rigaku RAS: the data end before *RAS_INT_END"},
        {"word.ras", rasWord,
         "word.ras: cannot read it as Rigaku RAS: line 22: \"x\" is not a number"},
        {"cut.xrdml", cut,
         "cut.xrdml: cannot read it as PANalytical XRDML: line 13: unclosed token"},
        {"short.xrdml", shortFactors,
         "short.xrdml: cannot read it as PANalytical XRDML: beamAttenuationFactors holds 19 "
         "factors for 20 counts"},
        {"times.xrdml", shortTimes,
         "times.xrdml: cannot read it as PANalytical XRDML: countingTimes holds 19 times for 20 "
         "counts"},
        {"zero.xrdml", zeroFactor,
         "zero.xrdml: cannot read it as PANalytical XRDML: the attenuation factor 0 of point 3 is "
         "not above 0"},
        {"word.xrdml", word,
         "word.xrdml: cannot read it as PANalytical XRDML: counts: value 1 \"1OO\" is not a "
         "number"},
    };
    for (const Case& c : cases) {
        Pattern p;
        std::string error;
        EXPECT_FALSE(ReadPatternData(c.bytes, c.name, {}, p, error)) << c.name;
        EXPECT_EQ(error, c.error);
    }
}

// A file of two measurements: each scan takes the wavelength of its own.
TEST(InstrumentFormats, EachXrdmlMeasurementKeepsItsWavelength) {
    const Scan a{2.0, 0.02, 20};
    const Scan b{4.0, 0.05, 30};
    std::string bytes = testing::Xrdml2File({{a}});
    const std::string cobalt = testing::Xrdml2File({{b}}, "1.7889660");
    const std::size_t from = cobalt.find(" <xrdMeasurement ");
    bytes.insert(bytes.rfind("</xrdMeasurements>"),
                 cobalt.substr(from, cobalt.rfind("</xrdMeasurements>") - from));
    for (const auto& [block, alpha1, scan] : {std::tuple{1, 1.540598, a}, {2, 1.788966, b}}) {
        PatternOptions options;
        options.block = block;
        Pattern p;
        std::string error;
        ASSERT_TRUE(ReadPatternData(bytes, "two.xrdml", options, p, error)) << error;
        EXPECT_EQ(p.blockCount, 2);
        EXPECT_EQ(p.radiation.alpha1, alpha1);
        EXPECT_EQ(p.x.size(), static_cast<std::size_t>(scan.count));
        EXPECT_EQ(p.x.front(), scan.start);
    }
}

// A member that unpacks a thousandfold is a zip bomb, refused before it fills
// the memory; its name is only compared, never made a path.
TEST(InstrumentFormats, RefuseAZipBomb) {
    const std::string zeros(std::size_t{64} << 20, '\0');
    const std::string bomb = testing::Zip({{"Experiment0/RawData0.xml", zeros}});
    Pattern p;
    std::string error;
    EXPECT_FALSE(ReadPatternData(bomb, "bomb.brml", {}, p, error));
    EXPECT_EQ(error,
              "bomb.brml: cannot read it as Bruker BRML: Experiment0/RawData0.xml is packed "
              "more than a thousandfold (a zip bomb)");
}

// Numbers in XML texts and attributes and in the rows are read with a point
// under a comma locale too.
TEST(InstrumentFormats, ReadDecimalPointsUnderACommaLocale) {
    const Scan s{2.5, 0.02, 20};
    const std::vector<std::pair<std::string, std::string>> files = {
        {"scan.xrdml", testing::Xrdml2File({{s}})},
        {"scan.brml", testing::BrmlFile({{s}})},
        {"scan.rasx", testing::RasxFile({{s}})},
        {"scan.ras", testing::RasFile({{s}})}};
    const testing::CommaLocale locale;
    if (!locale.active()) {
        GTEST_SKIP() << testing::CommaLocale::MissingMessage();
    }
    for (const auto& [name, bytes] : files) {
        Pattern p;
        std::string error;
        ASSERT_TRUE(ReadPatternData(bytes, name, {}, p, error)) << name << ": " << error;
        ASSERT_EQ(p.x.size(), 20u) << name;
        EXPECT_NEAR(p.x.front(), 2.5, 1e-9) << name;
        EXPECT_NEAR(p.x.back(), 2.88, 1e-9) << name;
        EXPECT_GT(p.radiation.alpha1, 1.54) << name;
        EXPECT_LT(p.radiation.alpha1, 1.541) << name;
        ASSERT_TRUE(p.countingTime.has_value()) << name;
    }
}

// The fits weigh points as counts: counts per second count by the counting
// time where the file gives one, else as they are (and the note says so).
TEST(InstrumentFormats, CountsPerValueOfEachUnit) {
    Pattern p;
    EXPECT_EQ(CountsPerValue(p), 1);
    p.yUnit = "cps";
    EXPECT_EQ(CountsPerValue(p), 1);
    p.countingTime = 0.5;
    EXPECT_EQ(CountsPerValue(p), 0.5);
    p.yUnit = "counts";
    EXPECT_EQ(CountsPerValue(p), 1);
    // A RAS set in cps without the speed: no counting time, the note says so.
    std::string ras = testing::RasFile({{{2.0, 0.02, 20}}});
    ras.erase(ras.find("*MEAS_SCAN_SPEED "),
              ras.find("*MEAS_SCAN_SPEED_UNIT") - ras.find("*MEAS_SCAN_SPEED "));
    Pattern read;
    std::string error;
    ASSERT_TRUE(ReadPatternData(ras, "slow.ras", {}, read, error)) << error;
    EXPECT_FALSE(read.countingTime.has_value());
    EXPECT_EQ(read.note,
              "counts per second without a counting time: the fit's σ takes them as counts");
}

}  // namespace
}  // namespace lemvo

namespace lemvo {
namespace {

// Cancel reaches into every long step of a read of held bytes: the unpacking
// of a packed file and of an archive's member, the decoding of a binary range
// and the parse of a text format's lines. Asked for at the k-th question, the
// read stops right there with the reason and leaves the pattern as it was;
// never asked for, it is asked along the way, not only at the end.
TEST(InstrumentFormats, CancelReachesIntoEveryLongStep) {
    const testing::Scan many{2.0, 0.0005, 100000};
    const testing::RigakuSet set{many, "TwoThetaTheta", "counts"};
    const testing::Scan eightALine{2.0, 0.0001, 300000};  // UXD writes 8 counts a line
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t points = 100000;
    };
    const Case cases[] = {
        {"many.raw", testing::BrukerRawV1(many)},
        {"many.raw.gz", testing::Gzip(testing::BrukerRawV1(many))},
        {"many.uxd", testing::UxdFile(eightALine), 300000},
        {"many.uxd.bz2", testing::Bzip2(testing::UxdFile(eightALine)), 300000},
        {"many.ras", testing::RasFile({set})},
        {"many.brml", testing::BrmlFile({testing::BrmlScan{many}})},
        {"many.rasx", testing::RasxFile({set})},
    };
    for (const Case& c : cases) {
        for (const int stopAt : {1, 2, -1}) {  // -1: never
            SCOPED_TRACE(std::string(c.name) + " stopped at " + std::to_string(stopAt));
            int asked = 0;
            PatternOptions options;
            options.cancelled = [&] { return ++asked >= stopAt && stopAt > 0; };
            Pattern kept;
            kept.file = "before";
            std::string error;
            const bool read = ReadPatternData(c.bytes, c.name, options, kept, error);
            if (stopAt < 0) {
                ASSERT_TRUE(read) << error;
                EXPECT_EQ(kept.x.size(), c.points);
                EXPECT_GT(asked, 2);
                continue;
            }
            EXPECT_FALSE(read);
            EXPECT_EQ(error, std::string(c.name) + ": " + std::string(kReadCancelled));
            EXPECT_EQ(kept.file, "before");
            EXPECT_TRUE(kept.x.empty());
            EXPECT_EQ(asked, stopAt);
        }
    }
}

}  // namespace
}  // namespace lemvo
