/*
 * Builds sample archives in two stages: text builders turn scan descriptions into the XML and row
 * data of each member, and the file builders collect these as name and content pairs and hand them
 * to one packing function. That function writes a temporary file, reads it back and returns the
 * raw bytes. Members are added in list order, and scans are numbered from 0 in their member names.
 */
#pragma once

// Zip-based instrument files made from their layouts: Bruker BRML and Rigaku
// RASX, written through libzip into memory.
#include <zip.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/pattern/pattern_samples.h"

namespace lemvo::testing {

using Members = std::vector<std::pair<std::string, std::string>>;

// libzip writes to a path here, so the archive takes a detour through a temporary file that is
// deleted before the bytes are returned. Failure to create the file or open the archive throws
// std::runtime_error.
inline std::string Zip(const Members& members) {
    char path[] = "/tmp/lemvo-zip-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) {
        throw std::runtime_error("mkstemp");
    }
    ::close(fd);
    int error = 0;
    // mkstemp has already created an empty file under this name; ZIP_TRUNCATE makes libzip
    // disregard its contents and start a new archive.
    zip_t* archive = zip_open(path, ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        throw std::runtime_error("zip_open");
    }
    for (const auto& [name, content] : members) {
        // The last argument 0 leaves ownership of the buffer with the caller. libzip reads it only
        // in zip_close, so content must refer to the strings in members and not to a copy local to
        // the loop.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    }
    // The archive is compressed and written here, so reading the file back has to come after this
    // call.
    zip_close(archive);
    std::string bytes;
    if (std::FILE* file = std::fopen(path, "rb")) {
        char buffer[65536];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            // Appending by length keeps the zero bytes that zip data contains.
            bytes.append(buffer, got);
        }
        std::fclose(file);
    }
    std::remove(path);
    return bytes;
}

// One RawData document of a BRML file. `columns` names the Datum columns in
// order ("TwoTheta", "Theta", "Counter1D", "TimePerStep"); without a TwoTheta
// column the 2θ come from the scan axis' start and increment.
struct BrmlScan {
    Scan scan;
    // The order sets both the view indexes and the order of values in each Datum. By default 2θ
    // stands third, at index 2.
    std::vector<std::string> columns = {"TimePerStep", "Counter1D", "TwoTheta", "Theta"};
    std::string axis = "TwoTheta";
};

// Writes the scan axes first, then one view per column, then one Datum per point, and the tube's
// wavelengths last. alpha1 is inserted as text without parsing or escaping, so a caller can supply
// any spelling of the number.
inline std::string BrmlRawData(const BrmlScan& b, const std::string& alpha1 = "1.5406") {
    const Scan& s = b.scan;
    std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<RawData "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" Version=\"4\">\r\n"
        "  <DataRoutes>\r\n    <DataRoute Description=\"Originally measured data\" "
        "RouteFlag=\"Final\">\r\n      <ScanInformation ScanName=\"Coupled TwoTheta/Theta\">\r\n"
        "        <ScanAxes>\r\n          <ScanAxisInfo AxisId=\"" +
        b.axis + "\" AxisName=\"" + b.axis + "\" Unit=\"°\"><Reference>0</Reference><Start>" +
        Format("%.4f", s.start) + "</Start><Stop>" + Format("%.4f", s.Last()) +
        "</Stop><Increment>" + Format("%.4f", s.step) + "</Increment></ScanAxisInfo>\r\n";
    // In a coupled scan theta moves at half the 2θ: a start of 5 and a step of 0.02 give 2.5000
    // and 0.0100. With another axis name, that axis is the only one listed.
    if (b.axis == "TwoTheta") {
        text += "          <ScanAxisInfo AxisId=\"Theta\" AxisName=\"Theta\" Unit=\"°\"><Start>" +
                Format("%.4f", s.start / 2) + "</Start><Increment>" + Format("%.4f", s.step / 2) +
                "</Increment></ScanAxisInfo>\r\n";
    }
    text +=
        "        </ScanAxes>\r\n        <TimePerStep>0.1</TimePerStep>\r\n"
        "      </ScanInformation>\r\n      <DataViews>\r\n";
    for (std::size_t c = 0; c < b.columns.size(); ++c) {
        // Start is the column's position within a Datum and ties the name to its values. Names
        // beginning with Counter get the category Counter; the others, TimePerStep included, get
        // Axis.
        text += "        <RawDataView xsi:type=\"RecordedRawDataView\" Start=\"" +
                std::to_string(c) + "\" Length=\"1\"><Recording Category=\"" +
                (b.columns[c].starts_with("Counter") ? "Counter" : "Axis") + "\" LogicName=\"" +
                b.columns[c] + "\" Unit=\"\"/></RawDataView>\r\n";
    }
    text += "      </DataViews>\r\n";
    for (int i = 0; i < s.count; ++i) {
        text += "      <Datum>";
        for (std::size_t c = 0; c < b.columns.size(); ++c) {
            const std::string& name = b.columns[c];
            // With the default columns, a point at 2θ = 10 with 250 counts becomes
            // "0.1,250,10.0000,5.0000". Counts are rounded to whole numbers, and a column name not
            // listed here gets 0.1.
            text += (c ? "," : "") + (name == "TwoTheta"    ? Format("%.4f", s.X(i))
                                      : name == "Theta"     ? Format("%.4f", s.X(i) / 2)
                                      : name == "Counter1D" ? Format("%.0f", s.Y(i))
                                                            : std::string("0.1"));
        }
        text += "</Datum>\r\n";
    }
    text +=
        "    </DataRoute>\r\n  </DataRoutes>\r\n  <FixedInformation><Instrument>"
        "<PrimaryTracks><TrackInfoData><MountedOptics><InfoData xsi:type=\"Tube\">"
        "<WaveLengthAlpha1 Value=\"" +
        alpha1 +
        "\" Unit=\"Å\"/><WaveLengthAlpha2 Value=\"1.54439\" Unit=\"Å\"/>"
        "<WaveLengthRatio Value=\"0.5\"/></InfoData></MountedOptics></TrackInfoData>"
        "</PrimaryTracks></Instrument></FixedInformation>\r\n</RawData>\r\n";
    return text;
}

// A DataContainer that names the sample and the instrument, as attributes of
// MeasurementInfo and InstrumentDescription or as their child elements.
inline std::string BrmlContainer(bool asElements) {
    // The element form pads the sample name with a space on each side and the attribute form does
    // not, so a reader must trim to get the same name from both.
    const std::string names =
        asElements ? "<MeasurementInfo><UserName>lab</UserName><SampleName> Illite-smectite EG "
                     "</SampleName></MeasurementInfo><InstrumentDescription><DeviceTypeDesc>D-9 "
                     "Powder</DeviceTypeDesc><SerialNo>7</SerialNo></InstrumentDescription>"
                   : "<MeasurementInfo UserName=\"lab\" SampleName=\"Illite-smectite EG\" "
                     "Comment=\"\"/><InstrumentDescription DeviceTypeDesc=\"D-9 Powder\" "
                     "SerialNo=\"7\"/>";
    return "<?xml version=\"1.0\"?><DataContainer><RawDataReferenceList/>" + names +
           "</DataContainer>";
}

// All scans share the same alpha1. The default container names neither sample nor instrument; pass
// the result of BrmlContainer to include them.
inline std::string BrmlFile(const std::vector<BrmlScan>& scans,
                            const std::string& alpha1 = "1.5406",
                            const std::string& container =
                                "<?xml version=\"1.0\"?><DataContainer><RawDataReferenceList/>"
                                "</DataContainer>") {
    Members members = {{"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"},
                       {"Experiment0/DataContainer.xml", container}};
    for (std::size_t i = 0; i < scans.size(); ++i) {
        members.emplace_back("Experiment0/RawData" + std::to_string(i) + ".xml",
                             BrmlRawData(scans[i], alpha1));
    }
    return Zip(members);
}

// The axis name and intensity unit come from the set, while the sample, system, target and second
// wavelength are fixed. RasxFile passes no alpha1, so its archives carry the default.
inline std::string RasxConditions(const RigakuSet& set, const std::string& alpha1 = "1.540593") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MeasurementConditions>\n"
           " <GeneralInformation><SampleName>Kaolinite-smectite</SampleName>"
           "<SystemName>MiniFlex</SystemName></GeneralInformation>\n"
           " <HWConfigurations><XrayGenerator><TargetName>Cu</TargetName><WavelengthKalpha1>" +
           alpha1 +
           "</WavelengthKalpha1><WavelengthKalpha2>1.544414</WavelengthKalpha2>"
           "</XrayGenerator></HWConfigurations>\n <ScanInformation><AxisName>" +
           set.axis + "</AxisName><Mode>Continuous</Mode><Start>" + Format("%.4f", set.scan.start) +
           "</Start><Stop>" + Format("%.4f", set.scan.Last()) + "</Stop><Step>" +
           Format("%.4f", set.scan.step) +
           "</Step><Speed>2.4</Speed><SpeedUnit>deg/min</SpeedUnit><IntensityUnit>" + set.unit +
           "</IntensityUnit></ScanInformation>\n</MeasurementConditions>\n";
}

inline std::string RasxFile(const std::vector<RigakuSet>& sets) {
    Members members = {{"root.xml", "<?xml version=\"1.0\"?><Root/>"}};
    for (std::size_t i = 0; i < sets.size(); ++i) {
        std::string rows = RigakuRows(sets[i]);
        for (char& c : rows) {
            // Each space is replaced singly, so two in a row would become two tabs, with an empty
            // field between them.
            c = c == ' ' ? '\t' : c;
        }
        // The shared number pairs a profile with its conditions: Profile0.txt belongs to
        // MesurementConditions0.xml.
        members.emplace_back("Data0/Profile" + std::to_string(i) + ".txt", rows);
        members.emplace_back("Data0/MesurementConditions" + std::to_string(i) + ".xml",
                             RasxConditions(sets[i]));
    }
    return Zip(members);
}

}  // namespace lemvo::testing
