/*
 * Builds pattern files in memory as strings and leaves writing them to disk to the caller. A Scan
 * gives position and count by index, so the values a reader should return can be computed from the
 * same object that produced the file; PhilipsRd takes its counts from Square instead. Text formats
 * are put together with Format, binary ones with Bytes, where a field's offset follows from what
 * was appended before it. XrdmlScan, RigakuRows and the Raw4 helpers return fragments that their
 * file builders join in a fixed order. Gzip and Bzip2 compress a finished string, and no function
 * keeps state between calls.
 */
#pragma once

#include <bzlib.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

// Small pattern files in every format the reader takes, written by the tests
// themselves from the formats' layouts: a stepped scan of `count` points from
// `start` in steps of `step`, with counts 100 + 3·i (whole numbers, so that every
// format stores them exactly).
namespace lemvo::testing {

// The defaults give 20 points from 2.00 to 2.38 with counts from 100 to 157. Twenty is a multiple
// of 4 but not of 8, so formats with eight counts per line end on a short row.
struct Scan {
    double start = 2.0;
    double step = 0.02;
    int count = 20;

    double X(int i) const { return start + step * i; }
    double Y(int i) const { return 100.0 + 3.0 * i; }
    // The position of the last point, not one step past it: 2.0 + 0.02 · 19 = 2.38. It needs a
    // count of at least 1, since a count of 0 would give a position before the start.
    double Last() const { return X(count - 1); }
};

// The format must hold exactly one floating-point conversion, which is why counts are passed as
// doubles with %.0f. Text beyond 63 characters is cut by snprintf.
inline std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The header goes in unchanged, so it must bring its own line ending or the first row continues
// its last line.
inline std::string TwoColumnText(const Scan& s, const std::string& separator,
                                 const std::string& header = "") {
    std::string text = header;
    for (int i = 0; i < s.count; ++i) {
        text += Format("%.4f", s.X(i)) + separator + Format("%.0f", s.Y(i)) + "\n";
    }
    return text;
}

// The radiation text is a block of whole lines and must end in a newline, because a comment line
// follows it directly. An empty string leaves the wavelength keys out.
inline std::string UxdFile(const Scan& s, const std::string& radiation =
                                              "_WL1=1.540600\n_WL2=1.544390\n_WLRATIO=0.500000\n") {
    std::string text = "; written by the Lemvo tests\n_FILEVERSION=1\n" + radiation +
                       "; (Data for Range number 1)\n_DRIVE=COUPLED\n_STEPTIME=1.000000\n"
                       "_STEPSIZE=" +
                       Format("%.6f", s.step) + "\n_STEPMODE=C\n_START=" + Format("%.6f", s.start) +
                       "\n_2THETA=" + Format("%.6f", s.start) + "\n_COUNTS\n";
    for (int i = 0; i < s.count; ++i) {
        // Breaks the line after every eighth count, so 20 counts fill rows of 8, 8 and 4. The
        // newline added on return ends a short row; after a full row it leaves a blank line.
        text += Format(" %.0f", s.Y(i)) + (i % 8 == 7 ? "\n" : "");
    }
    return text + "\n";
}

// One scan element, to be placed inside the measurement that XrdmlFile opens. Only the two end
// positions are written, so the step has to be derived from them and the number of counts: (2.38 −
// 2.00) / 19 = 0.02.
inline std::string XrdmlScan(const Scan& s) {
    std::string text =
        "  <scan appendNumber=\"0\" mode=\"Continuous\" scanAxis=\"Gonio\" status=\"Completed\">\n"
        "   <dataPoints>\n"
        "    <positions axis=\"2Theta\" unit=\"deg\">\n"
        "     <startPosition>" +
        Format("%.4f", s.start) + "</startPosition>\n     <endPosition>" +
        Format("%.4f", s.Last()) +
        "</endPosition>\n    </positions>\n"
        "    <commonCountingTime unit=\"seconds\">1.00</commonCountingTime>\n"
        "    <intensities unit=\"counts\">";
    for (int i = 0; i < s.count; ++i) {
        // The space goes before each count but the first, so the list has no blank at either end.
        text += (i ? " " : "") + Format("%.0f", s.Y(i));
    }
    return text + "</intensities>\n   </dataPoints>\n  </scan>\n";
}

// The wavelengths are text and go in exactly as given, which also allows values that are not
// numbers. All scans share one measurement and its wavelengths; an empty vector gives a
// measurement without a scan.
inline std::string XrdmlFile(const std::vector<Scan>& scans,
                             const std::string& alpha1 = "1.5405980",
                             const std::string& alpha2 = "1.5444260") {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xrdMeasurements xmlns=\"http://www.xrdml.com/XRDMeasurement/1.5\" status=\"Completed\">\n"
        " <xrdMeasurement measurementType=\"Scan\" status=\"Completed\">\n"
        "  <usedWavelength intended=\"K-Alpha 1\">\n"
        "   <kAlpha1 unit=\"Angstrom\">" +
        alpha1 + "</kAlpha1>\n   <kAlpha2 unit=\"Angstrom\">" + alpha2 +
        "</kAlpha2>\n   <kBeta unit=\"Angstrom\">1.3922500</kBeta>\n"
        "   <ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>\n  </usedWavelength>\n";
    for (const Scan& s : scans) {
        text += XrdmlScan(s);
    }
    return text + " </xrdMeasurement>\n</xrdMeasurements>\n";
}

// The current XRDML schema (2.x): counts in <counts>, a sample and the software
// in the header, 2θ as start/end or as a list, any scan axis and unit.
// The raw counts of schema 2 are not yet corrected for the beam attenuator:
// with `kFirstFive` the first five are written at a quarter with the factor 4
// in their place of `beamAttenuationFactors` (1 elsewhere), with `kCommon`
// every count at a quarter and one `commonBeamAttenuationFactor` of 4.
enum class XrdmlAttenuation { kNone, kFirstFive, kCommon };

struct Xrdml2Scan {
    Scan scan;
    // Changes only the scanAxis attribute; the position blocks stay 2Theta and Omega whatever is
    // set here.
    std::string axis = "2Theta-Omega";
    // Only the label on the counts element. The numbers are not converted, so another unit still
    // carries the same values.
    std::string unit = "counts";
    // Writes every 2θ position instead of the two ends. Omega keeps its start and end form in both
    // cases.
    bool listed = false;
    XrdmlAttenuation attenuation = XrdmlAttenuation::kNone;
    bool timesListed = false;  // countingTimes, one per point, for commonCountingTime
};

// Scans are independent of one another, so one file can mix listed and start/end positions, units
// and attenuation kinds. The sample name holds an escaped less-than sign and a non-ASCII letter,
// so it reads back correctly only if entities and UTF-8 are both handled.
inline std::string Xrdml2File(const std::vector<Xrdml2Scan>& scans,
                              const std::string& alpha1 = "1.5405980") {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xrdMeasurements xmlns=\"http://www.xrdml.com/XRDMeasurement/2.1\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" status=\"Completed\">\n"
        " <comment><entry>Configuration=Reflection-Transmission Spinner</entry></comment>\n"
        " <sample type=\"To be analyzed\"><id>S-17</id><name>Illite-smectite &lt;2 µm, "
        "Mg-EG</name></sample>\n"
        " <xrdMeasurement measurementType=\"Scan\" status=\"Completed\">\n"
        "  <usedWavelength intended=\"K-Alpha 1\">\n   <kAlpha1 unit=\"Angstrom\">" +
        alpha1 +
        "</kAlpha1>\n   <kAlpha2 unit=\"Angstrom\">1.5444260</kAlpha2>\n"
        "   <kBeta unit=\"Angstrom\">1.3922500</kBeta>\n"
        "   <ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>\n  </usedWavelength>\n"
        "  <incidentBeamPath><xRayTube id=\"1\" name=\"Cu LFF\"><tension "
        "unit=\"kV\">40</tension><anodeMaterial>Cu</anodeMaterial></xRayTube>"
        "</incidentBeamPath>\n";
    for (const Xrdml2Scan& x : scans) {
        const Scan& s = x.scan;
        text += "  <scan appendNumber=\"0\" mode=\"Continuous\" scanAxis=\"" + x.axis +
                "\" status=\"Completed\">\n   <header><startTimeStamp>2024-03-01T10:00:00"
                "</startTimeStamp><author><name>lab</name></author><source><applicationSoftware "
                "version=\"7.1\">Data Collector</applicationSoftware><instrumentControlSoftware "
                "version=\"3.0\">XPERT-3</instrumentControlSoftware><instrumentID>1</instrumentID>"
                "</source></header>\n   <dataPoints>\n    <positions axis=\"2Theta\" "
                "unit=\"deg\">";
        if (x.listed) {
            text += "<listPositions>";
            for (int i = 0; i < s.count; ++i) {
                text += (i ? " " : "") + Format("%.4f", s.X(i));
            }
            text += "</listPositions>";
        } else {
            text += "<startPosition>" + Format("%.4f", s.start) + "</startPosition><endPosition>" +
                    Format("%.4f", s.Last()) + "</endPosition>";
        }
        // Omega runs at half of 2θ, here from 1.00 to 1.19 with the default scan. Both position
        // blocks have the same element name, so only the axis attribute tells them apart.
        text += "</positions>\n    <positions axis=\"Omega\" unit=\"deg\"><startPosition>" +
                Format("%.4f", s.start / 2) + "</startPosition><endPosition>" +
                Format("%.4f", s.Last() / 2) + "</endPosition></positions>\n";
        if (!x.timesListed) {
            text += "    <commonCountingTime unit=\"seconds\">0.50</commonCountingTime>\n";
        }
        if (x.timesListed) {
            text += "    <countingTimes unit=\"seconds\">";
            for (int i = 0; i < s.count; ++i) {
                text += i ? " 0.50" : "0.50";
            }
            text += "</countingTimes>\n";
        }
        // Decides both the factor and the written count of a point, so that the two always
        // multiply back to Y. Point 1 has 103 counts, is written as 25.75 and gets the factor 4;
        // two decimals hold any quarter of a whole number exactly.
        const auto quartered = [&](int i) {
            return x.attenuation == XrdmlAttenuation::kCommon ||
                   (x.attenuation == XrdmlAttenuation::kFirstFive && i < 5);
        };
        // The common factor replaces the list and is never written beside it. Without attenuation
        // the list is still there, filled with ones.
        if (x.attenuation == XrdmlAttenuation::kCommon) {
            text += "    <commonBeamAttenuationFactor>4</commonBeamAttenuationFactor>\n";
        } else {
            text += "    <beamAttenuationFactors>";
            for (int i = 0; i < s.count; ++i) {
                text += std::string(i ? " " : "") + (quartered(i) ? "4" : "1");
            }
            text += "</beamAttenuationFactors>\n";
        }
        text += "    <counts unit=\"" + x.unit + "\">";
        for (int i = 0; i < s.count; ++i) {
            text += (i ? " " : "") +
                    (quartered(i) ? Format("%.2f", s.Y(i) / 4) : Format("%.0f", s.Y(i)));
        }
        text += "</counts>\n   </dataPoints>\n  </scan>\n";
    }
    return text + " </xrdMeasurement>\n</xrdMeasurements>\n";
}

// A Rigaku data set: its scan, axis, unit and whether the attenuator was in
// (the first five points written at a tenth with the factor 10 beside them).
struct RigakuSet {
    Scan scan;
    std::string axis = "TwoThetaTheta";
    std::string unit = "cps";
    bool attenuated = false;
};

// The rows of a Rigaku profile: 2θ, intensity, attenuation factor.
inline std::string RigakuRows(const RigakuSet& set) {
    std::string text;
    for (int i = 0; i < set.scan.count; ++i) {
        // Picks the divisor and the factor together, so intensity times factor gives Y again.
        // Point 1 is written as 10.3 with the factor 10.0000; one decimal is enough for a tenth of
        // a whole number.
        const bool in = set.attenuated && i < 5;
        text += Format("%.4f", set.scan.X(i)) + " " +
                Format("%.1f", set.scan.Y(i) / (in ? 10 : 1)) + " " + (in ? "10.0000" : "1.0000") +
                "\n";
    }
    return text;
}

// Rigaku RAS: header lines *KEY "value", then the rows, per data set.
inline std::string RasFile(const std::vector<RigakuSet>& sets,
                           const std::string& alpha1 = "1.540593") {
    // Header lines carry their own CR LF endings, and each data set repeats the full header before
    // its rows. An empty vector leaves just the opening and closing markers.
    std::string text = "*RAS_DATA_START\r\n";
    for (const RigakuSet& set : sets) {
        text +=
            "*RAS_HEADER_START\r\n*FILE_SAMPLE \"Chlorite-smectite EG\"\r\n"
            "*FILE_TYPE \"RAS_RAW\"\r\n*HW_GONIOMETER_NAME \"SmartLab\"\r\n"
            "*HW_XG_TARGET_NAME \"Cu\"\r\n*HW_XG_WAVE_LENGTH_ALPHA1 \"" +
            alpha1 +
            "\"\r\n*HW_XG_WAVE_LENGTH_ALPHA2 \"1.544414\"\r\n"
            "*HW_XG_WAVE_LENGTH_BETA \"1.392250\"\r\n*MEAS_SCAN_AXIS_X \"" +
            set.axis +
            "\"\r\n*MEAS_SCAN_MODE \"CONTINUOUS\"\r\n*MEAS_SCAN_SPEED \"2.4000\"\r\n"
            "*MEAS_SCAN_SPEED_UNIT \"deg/min\"\r\n*MEAS_SCAN_START \"" +
            Format("%.4f", set.scan.start) + "\"\r\n*MEAS_SCAN_STEP \"" +
            Format("%.4f", set.scan.step) + "\"\r\n*MEAS_SCAN_STOP \"" +
            Format("%.4f", set.scan.Last()) +
            "\"\r\n*MEAS_SCAN_UNIT_X \"deg\"\r\n"
            "*MEAS_SCAN_UNIT_Y \"" +
            set.unit + "\"\r\n*MEAS_DATA_COUNT \"" + std::to_string(set.scan.count) +
            "\"\r\n*RAS_HEADER_END\r\n*RAS_INT_START\r\n";
        std::string rows = RigakuRows(set);
        // Turns each LF of the rows into CR LF. The insertion moves the LF to at + 1, so the
        // search must resume at at + 2; a smaller step would find the same LF again and never
        // finish.
        for (std::size_t at = 0; (at = rows.find('\n', at)) != std::string::npos; at += 2) {
            rows.insert(at, "\r");
        }
        text += rows + "*RAS_INT_END\r\n";
    }
    return text + "*RAS_DATA_END\r\n";
}

// Numbers in the header are padded to a fixed width, so 2.0 becomes four blanks and 2.0000, and a
// reader has to skip the blanks after the comma.
inline std::string UdfFile(const Scan& s) {
    std::string text = "SampleIdent,test ,/\nTitle1,Lemvo test ,/\nDataAngleRange," +
                       Format("%10.4f", s.start) + "," + Format("%10.4f", s.Last()) +
                       ",/\nScanStepSize," + Format("%9.3f", s.step) +
                       ",/\nLabdaAlpha1,   1.54060,/\nLabdaAlpha2,   1.54439,/\n"
                       "RatioAlpha21,   0.50000,/\nRawScan\n";
    for (int i = 0; i < s.count; ++i) {
        // The test for the last count comes first, so the closing slash replaces the comma even
        // where a row of eight is full. With 16 counts, the sixteenth ends in a slash and not in a
        // comma.
        text += Format("%.0f", s.Y(i)) + (i + 1 < s.count ? (i % 8 == 7 ? ",\n" : ",") : "/\n");
    }
    return text;
}

// Rigaku DAT holds one group per scan.
inline std::string RigakuFile(const std::vector<Scan>& scans) {
    // The group count is taken from the vector and the groups are numbered from 0, so two scans
    // give a count of 2 and groups 0 and 1.
    std::string text = "*TYPE  =  Raw\n*CLASS  =  Standard measurement\n*GROUP_COUNT  =  " +
                       std::to_string(scans.size()) + "\n";
    for (std::size_t g = 0; g < scans.size(); ++g) {
        const Scan& s = scans[g];
        text +=
            "*BEGIN\n*GROUP  =  " + std::to_string(g) + "\n*START  =  " + Format("%.4f", s.start) +
            "\n*STOP  =  " + Format("%.4f", s.Last()) + "\n*STEP  =  " + Format("%.4f", s.step) +
            "\n*COUNT  =  " + std::to_string(s.count) + "\n";
        for (int i = 0; i < s.count; ++i) {
            // The format itself carries the separator: a blank at the start of a row, a comma
            // before the other three. The fourth count ends the row with no trailing comma.
            text += Format(i % 4 ? ", %.0f" : " %.0f", s.Y(i)) + (i % 4 == 3 ? "\n" : "");
        }
        // Ends a short last row so that the *END mark starts a line of its own. With 20 counts the
        // fifth row is already closed and nothing is added.
        if (s.count % 4) {
            text += "\n";
        }
        text += "*END\n";
    }
    return text + "*EOF\n";
}

// The header has no keys, so its values are known by their line and the order must stay. Start and
// end keep two decimals and the step three; a scan on a finer grid would be rounded here.
inline std::string CpiFile(const Scan& s) {
    std::string text = "SIETRONICS XRD SCAN\n" + Format("%.2f", s.start) + "\n" +
                       Format("%.2f", s.Last()) + "\n" + Format("%.3f", s.step) +
                       "\nCu\n1.54056\n1-1-2000\n1.0\nLemvo test\nSCANDATA\n";
    for (int i = 0; i < s.count; ++i) {
        text += Format("%.0f", s.Y(i)) + "\n";
    }
    return text;
}

// Little-endian binary fields, as the RAW and RD layouts store them.
class Bytes {
  public:
    // Takes exactly `width` bytes: longer text is cut, shorter text is filled with zero bytes.
    // Text that fills the width has no terminator, as with "RAW2" in 4 bytes.
    Bytes& Text(const std::string& text, std::size_t width) {
        std::string field = text.substr(0, width);
        field.resize(width, '\0');
        data_ += field;
        return *this;
    }
    Bytes& Zeros(std::size_t n) {
        data_.append(n, '\0');
        return *this;
    }
    Bytes& U16(std::uint16_t v) { return Raw(&v, sizeof v); }
    Bytes& U32(std::uint32_t v) { return Raw(&v, sizeof v); }
    Bytes& F32(float v) { return Raw(&v, sizeof v); }
    Bytes& F64(double v) { return Raw(&v, sizeof v); }
    std::size_t Size() const { return data_.size(); }
    const std::string& Data() const { return data_; }

  private:
    // Copies the value in the host's own byte order, so the output is little-endian when the tests
    // run on a little-endian machine. No padding is added between fields.
    Bytes& Raw(const void* p, std::size_t n) {
        data_.append(static_cast<const char*>(p), n);
        return *this;
    }
    std::string data_;
};

// The fields add up to a 156-byte header: the count is at 4, the step at 12, the start at 24, the
// wavelengths at 72 and 76. The float32 counts follow at 156, so changing any width moves
// everything after it.
inline std::string BrukerRawV1(const Scan& s) {
    Bytes b;
    b.Text("RAW ", 4).U32(static_cast<std::uint32_t>(s.count)).F32(1.0f);
    b.F32(static_cast<float>(s.step)).U32(0).Zeros(4).F32(static_cast<float>(s.start));
    b.F32(-1e6f).F32(-1e6f).F32(-1e6f).Text("Lemvo test", 32);
    b.F32(1.540598f).F32(1.544426f).Zeros(72).U32(0);
    for (int i = 0; i < s.count; ++i) {
        b.F32(static_cast<float>(s.Y(i)));
    }
    return b.Data();
}

inline std::string BrukerRawV2(const Scan& s) {
    Bytes b;
    b.Text("RAW2", 4).U16(1).Zeros(162).Text("01/01/00 12:00:00", 20).Text("Cu", 2);
    b.F32(1.540598f).F32(1.544426f).F32(0.5f).Zeros(8).F32(20.0f).Zeros(42);
    // The range header starts here at byte 256, after the file header. Its count field has 16
    // bits, so a scan may have at most 65535 points.
    b.U16(52).U16(static_cast<std::uint16_t>(s.count)).Zeros(4).F32(1.0f);
    b.F32(static_cast<float>(s.step)).F32(static_cast<float>(s.start)).Zeros(26).U16(298);
    b.Zeros(4);  // the range header is 52 bytes long
    for (int i = 0; i < s.count; ++i) {
        b.F32(static_cast<float>(s.Y(i)));
    }
    return b.Data();
}

inline std::string BrukerRawV3(const Scan& s) {
    Bytes b;
    b.Text("RAW1.01", 7).Zeros(1).U32(1).U32(1);
    b.Text("01/01/00", 10).Text("12:00:00", 10).Text("user", 72).Text("site", 218);
    b.Text("sample", 60).Text("Lemvo test", 160).Zeros(2).Zeros(60);  // to address 608
    b.Text("Cu", 4).Zeros(4).F64(1.541874).F64(1.540598).F64(1.544426).F64(1.392250).F64(0.5);
    // Fills up to the range header at byte 712. The size is unsigned: if the fields before it grew
    // past 712, the difference would wrap to a huge number and the append would throw.
    b.Zeros(712 - b.Size());
    const std::size_t range = b.Size();
    // 304 is the length of this range header, and the counts start right after it. The start is
    // written twice, first halved and then as 2θ, so the default scan gives 1.0 and 2.0.
    b.U32(304).U32(static_cast<std::uint32_t>(s.count)).F64(s.start / 2).F64(s.start);
    // Offsets from here on are relative to `range`: the step lies at 176 and the header is filled
    // to 304.
    b.Zeros(range + 176 - b.Size()).F64(s.step);
    b.Zeros(range + 256 - b.Size()).U32(0);
    b.Zeros(range + 304 - b.Size());
    for (int i = 0; i < s.count; ++i) {
        b.F32(static_cast<float>(s.Y(i)));
    }
    return b.Data();
}

// Bruker RAW version 4 from the published description of its records: a
// 61-byte file header, records that begin with their kind and whole length
// (text, kind 10: a 24-byte name at 12, the value from 36; instrument, kind 30:
// Kα1, Kα2 and ratio as float64 at 0x50, 0x58, 0x68), and per range a 160-byte
// header (scan type at 32, float64 start 72 and step 80, u32 points 88, u32
// point record size 136, u32 bytes of drive records 140), its drive records
// (kind 50: a flag at 8, a name at 12, the float64 start at 56) and the points,
// each a float32 intensity, alone or followed by a second float32.
struct Raw4Drive {
    std::string name;
    bool moved = true;
    double position = 0;  // NaN: the range's start
};

struct Raw4Range {
    Scan scan;
    std::string type = "Locked Coupled";
    // Written to the header as given, while the points are 8 bytes long for 8 and 4 bytes for any
    // other value. Only 4 and 8 therefore give a range whose size matches its header.
    std::uint32_t recordSize = 4;
    std::vector<Raw4Drive> drives = {{"Theta", true, 1.0}, {"TwoTheta", true, NAN}};
    std::uint32_t kind = 160;  // the header's first field: 160 or 0
};

// The length covers the whole record, so "lab" gives 39 and an empty value 36. The value is not
// padded, so the next record can begin at any offset and is found only by adding up lengths.
inline std::string Raw4Text(const std::string& name, const std::string& value) {
    Bytes b;
    b.U32(10).U32(static_cast<std::uint32_t>(36 + value.size())).Zeros(4).Text(name, 24);
    return b.Data() + value;
}

inline std::string Raw4Instrument(double alpha1 = 1.540598, double alpha2 = 1.544426,
                                  double ratio = 0.5) {
    Bytes b;
    b.U32(30).U32(136).Zeros(0x48 - 8);
    // The first value is the mean of Kα1 and Kα2 weighted 2 to 1, 1.541874 with the defaults. It
    // stands at 0x48 and so puts Kα1 at 0x50, Kα2 at 0x58 and the ratio at 0x68.
    b.F64((2 * alpha1 + alpha2) / 3).F64(alpha1).F64(alpha2).F64(1.39225).F64(ratio);
    b.Zeros(0x74 - b.Size()).Text("Cu", 4).Zeros(136 - 0x78);
    return b.Data();
}

// The drive records are built first because the header states their total size. With the two
// default drives that is 160 bytes, so the points begin 320 bytes into the range.
inline std::string Raw4RangeBytes(const Raw4Range& r) {
    Bytes drives;
    for (const Raw4Drive& d : r.drives) {
        const std::size_t at = drives.Size();
        drives.U32(50).U32(80).U32(d.moved ? 1 : 0).Text(d.name, 44);
        drives.F64(std::isnan(d.position) ? r.scan.start : d.position);
        drives.Zeros(at + 80 - drives.Size());  // a drive record longer than its fields
    }
    Bytes b;
    b.U32(r.kind).Zeros(28).Text(r.type, 40).F64(r.scan.start).F64(r.scan.step);
    b.U32(static_cast<std::uint32_t>(r.scan.count)).Zeros(8).F32(40.0f).F32(40.0f);
    // The calls to the left are complete before this Size() is evaluated, as C++17 guarantees. The
    // header is 120 bytes long by then, and 16 zeros bring the record size to its place at 136.
    b.Zeros(4).F64(1.540598).Zeros(136 - b.Size());
    b.U32(r.recordSize).U32(static_cast<std::uint32_t>(drives.Size())).Zeros(160 - 144);
    std::string bytes = b.Data() + drives.Data();
    for (int i = 0; i < r.scan.count; ++i) {
        Bytes point;
        point.F32(static_cast<float>(r.scan.Y(i)));
        if (r.recordSize == 8) {
            point.F32(-7.5f);  // the second value, whose meaning is not published
        }
        bytes += point.Data();
    }
    return bytes;
}

// The last field is made 37 bytes wide to bring the header to 61 bytes (8 + 4 + 12 + 37), where
// the first record starts.
inline std::string Raw4Header() {
    Bytes b;
    b.Text("RAW4.00", 8).Zeros(4).Text("04/10/2023", 12).Text("12:31:45", 37);
    return b.Data();
}

// Text records stand on both sides of the instrument record, and all records come before the
// ranges. Without the instrument record, the wavelength in each range header is the only one in
// the file.
inline std::string BrukerRaw4(const std::vector<Raw4Range>& ranges, bool instrument = true) {
    std::string bytes = Raw4Header() + Raw4Text("CREATOR", "Recorder") +
                        Raw4Text("CREATOR_VERSION", "V2.0") + Raw4Text("COMMENT", "");
    if (instrument) {
        bytes += Raw4Instrument();
    }
    bytes += Raw4Text("USER", "lab") + Raw4Text("SAMPLEID", "Illite-smectite EG");
    for (const Raw4Range& r : ranges) {
        bytes += Raw4RangeBytes(r);
    }
    return bytes;
}

// Philips RD stores each count as the square root of 100 times the count; the
// counts of `Square` (k²) come back exactly.
inline double Square(int i) {
    // With i = 3 this is 169, stored as the square root of 16900, which is the whole number 130.
    // Squares avoid any rounding in the 16-bit field.
    return (10.0 + i) * (10.0 + i);
}

// Takes positions and the number of points from the scan but not its Y values; the counts to
// expect are those of Square. Step, start and end lie at 214, 222 and 230, and the counts begin at
// 250.
inline std::string PhilipsRd(const Scan& s) {
    Bytes b;
    b.Text("V3RD", 4).Zeros(84 - 4);
    b.U16(0).Zeros(1);  // diffractometer type, anode, focus
    b.Zeros(138 - b.Size()).Text("TEST", 8).Text("Lemvo test", 20);
    b.Zeros(214 - b.Size()).F64(s.step).F64(s.start).F64(s.Last());
    b.Zeros(250 - b.Size());
    for (int i = 0; i < s.count; ++i) {
        // This is the stored root itself: 130 for i = 3, and 130² / 100 = 169. The field holds
        // values up to 65535, which limits a scan to 6544 points.
        b.U16(static_cast<std::uint16_t>(10 * (10 + i)));
    }
    return b.Data();
}

inline std::string Gzip(const std::string& data) {
    // Zeroing the structure leaves the allocator hooks null, which makes zlib use its own
    // defaults.
    z_stream stream{};
    // Adding 16 to the window bits asks zlib for a gzip header and trailer instead of its own
    // wrapper.
    if (deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    // The buffer is large enough for the whole result, so one deflate call with Z_FINISH can end
    // the stream. Any return value but Z_STREAM_END means the output is incomplete and is treated
    // as an error.
    std::string out(deflateBound(&stream, data.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
        throw std::runtime_error("deflate");
    }
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline std::string Bzip2(const std::string& data) {
    // Leaves room for data that does not shrink: 1000 bytes get 1000 + 10 + 1024 = 2034. The
    // variable is the capacity going into the call and the compressed length coming out, which is
    // why the string is cut to it afterwards.
    unsigned size = static_cast<unsigned>(data.size() + data.size() / 100 + 1024);
    std::string out(size, '\0');
    if (BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(data.data()),
                                 static_cast<unsigned>(data.size()), 9, 0, 0) != BZ_OK) {
        throw std::runtime_error("BZ2_bzBuffToBuffCompress");
    }
    out.resize(size);
    return out;
}

}  // namespace lemvo::testing
