/*
 * Picks one 2θ scan out of a zip archive and fills a ScanRead from it. The member names are
 * matched and sorted into a list of profiles, and the block asked for indexes that list. The
 * conditions document with the same two numbers is parsed first, because its axis decides whether
 * the profile is read at all. The rows then go through the reader shared with the RAS text format.
 * Failures return false with a reason, while a block past the last profile returns true without
 * points.
 */
#include "pattern/rigaku_rasx_format.h"

#include <algorithm>

#include "pattern/rigaku_ras_format.h"
#include "pattern/xml_stream.h"
#include "pattern/zip_archive.h"

namespace lemvo {

namespace {

constexpr std::string_view kDescription = "Rigaku RASX";

// Takes `prefix` and the whole number after it from the front of `text`.
std::optional<int> TakeNumbered(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) {
        return std::nullopt;
    }
    text.remove_prefix(prefix.size());
    int value = 0;
    std::size_t digits = 0;
    // At most six digits are taken, so the value cannot pass 999999 or overflow an int. A seventh
    // digit stays in the text, where it fails the match of whatever must follow.
    while (digits < text.size() && digits < 6 && text[digits] >= '0' && text[digits] <= '9') {
        value = value * 10 + (text[digits] - '0');
        ++digits;
    }
    if (digits == 0) {
        return std::nullopt;
    }
    text.remove_prefix(digits);
    return value;
}

// "Data0/Profile0.txt" → its data set and profile numbers, nothing for another name.
std::optional<std::pair<int, int>> ProfileNumbers(std::string_view name) {
    // Each call eats its part from the front of the name: "Data12/Profile3.txt" gives 12 and
    // leaves "/Profile3.txt", then gives 3 and leaves ".txt". Anything extra before, between or
    // after these parts means no match.
    const std::optional<int> data = TakeNumbered(name, "Data");
    const std::optional<int> profile = data ? TakeNumbered(name, "/Profile") : std::nullopt;
    if (!profile || name != ".txt") {
        return std::nullopt;
    }
    return std::pair{*data, *profile};
}

// The conditions of one profile: every element is looked for by its name
// wherever it stands, so the order and grouping of the document do not matter.
class ConditionsReader : public XmlReader {
  public:
    explicit ConditionsReader(ScanRead& scan) : scan_(scan) {}

    bool Open(const std::vector<std::string>& path, const char** /*attributes*/) override {
        const std::string& name = path.back();
        return name == "WavelengthKalpha1" || name == "WavelengthKalpha2" || name == "AxisName" ||
               name == "IntensityUnit" || name == "Step" || name == "Speed" ||
               name == "SpeedUnit" || name == "SampleName" || name == "SystemName" ||
               name == "Unit";
    }

    void Close(const std::vector<std::string>& path, std::string& text) override {
        const std::string& name = path.back();
        // The axis, step and speed count only beneath a ScanInformation element, at whatever
        // depth, so elements of the same name elsewhere cannot set them.
        const bool inScan = std::find(path.begin(), path.end(), "ScanInformation") != path.end();
        std::string value = text;
        value.erase(0, value.find_first_not_of(" \t\r\n"));
        // Text of blanks alone is already erased by the line above; here npos + 1 wraps to 0, so
        // the erase stays valid and the value is empty.
        value.erase(value.find_last_not_of(" \t\r\n") + 1);
        double number = 0;
        if (name == "WavelengthKalpha1" || name == "WavelengthKalpha2") {
            scan_.meta.emplace_back(name, value);
        } else if (name == "AxisName" && inScan && axis.empty()) {
            // The first axis name that is not empty is kept, whereas a later step, speed or unit
            // replaces an earlier one.
            axis = value;
        } else if (name == "IntensityUnit") {
            unit = value;
        } else if (name == "Step" && inScan && ParseXmlNumber(value, number)) {
            step = number;
        } else if (name == "Speed" && inScan && ParseXmlNumber(value, number)) {
            speed = number;
        } else if (name == "SpeedUnit" && inScan) {
            speedUnit = value;
        } else if (name == "SampleName" && scan_.sample.empty()) {
            scan_.sample = value;
        } else if (name == "SystemName" && scan_.instrument.empty()) {
            scan_.instrument = value;
        }
    }

    std::string axis;
    std::string unit;
    // Step and speed stay empty unless their text parses as a number; with either one empty the
    // counting time is not touched.
    std::optional<double> step;
    std::optional<double> speed;
    std::string speedUnit;

  private:
    ScanRead& scan_;
};

}  // namespace

bool RecognisesRigakuRasx(std::string_view bytes, const std::string& /*name*/) {
    // The members' names stand in their local headers too, so a damaged
    // archive whose directory is lost is still told and gets its reason.
    return LooksLikeZip(bytes) && bytes.find("/Profile") != std::string_view::npos;
}

bool ReadRigakuRasx(const std::string& bytes, int block, ScanRead& scan, std::string& reason) {
    ZipArchive archive;
    std::string error;
    if (!archive.Open(bytes, error)) {
        reason = CannotReadAs(kDescription, error);
        return false;
    }
    std::vector<std::pair<std::pair<int, int>, std::string>> profiles;
    for (const std::string& name : archive.Names()) {
        if (const auto numbers = ProfileNumbers(name)) {
            profiles.emplace_back(*numbers, name);
        }
    }
    // The order is by number, not by text, so Data10 comes after Data2; the data set number weighs
    // first, then the profile number.
    std::sort(profiles.begin(), profiles.end());
    scan.blockCount = static_cast<int>(profiles.size());
    if (profiles.empty()) {
        reason = CannotReadAs(kDescription, "the archive holds no Data0/Profile0.txt");
        return false;
    }
    // This is no failure: blockCount, set above, tells the caller how many scans there are.
    if (block > scan.blockCount) {
        return true;
    }
    // Blocks count from 1, so block 1 is the first profile in sorted order, whatever numbers its
    // name carries.
    const auto& [numbers, profileName] = profiles[static_cast<std::size_t>(block - 1)];
    const std::string conditionsName = "Data" + std::to_string(numbers.first) +
                                       "/MesurementConditions" + std::to_string(numbers.second) +
                                       ".xml";
    ConditionsReader conditions(scan);
    // The conditions are optional. Without them the axis stays empty, which the check below lets
    // pass, and the unit becomes counts. A conditions member that is present but cannot be read or
    // parsed fails the whole read.
    if (archive.Has(conditionsName)) {
        std::string xml;
        if (!archive.Read(conditionsName, xml, error) ||
            !ParseXml(xml, conditions, kMaxMemberBytes, error)) {
            reason = CannotReadAs(kDescription, conditionsName + ": " + error);
            return false;
        }
    }
    scan.scanAxis = conditions.axis;
    if (!conditions.axis.empty() && !IsRigakuTwoThetaAxis(conditions.axis)) {
        reason = "data set " + std::to_string(block) + " is along " + conditions.axis +
                 ", not 2θ; only 2θ scans are read";
        return false;
    }
    scan.yUnit = conditions.unit == "cps" ? "cps" : "counts";
    // The unit tells what the speed means. In deg/min the time per step is step / speed in
    // minutes, times 60: a step of 0.02 at speed 4 gives 0.3 s. In seconds the speed is itself the
    // time. Requiring a speed above 0 keeps the division from meeting zero, and another unit
    // leaves countingTime as it was.
    if (conditions.step && conditions.speed && *conditions.speed > 0) {
        if (conditions.speedUnit == "deg/min") {
            scan.countingTime = *conditions.step / *conditions.speed * 60;
        } else if (conditions.speedUnit == "sec" || conditions.speedUnit == "s") {
            scan.countingTime = *conditions.speed;
        }
    }
    std::string profile;
    if (!archive.Read(profileName, profile, error, scan.cancelled)) {
        reason = CannotReadAs(kDescription, error);
        return false;
    }
    // Lines are counted from 1 within this member, so the reason gives the member's name and the
    // line in it.
    if (!ReadRigakuRows(profile, "", 1, scan, error)) {
        reason = CannotReadAs(kDescription, profileName + ", " + error);
        return false;
    }
    return true;
}

}  // namespace lemvo
