/*
 * Reads the text of a RAS file, where each data set is a header of `*KEY "value"` lines followed
 * by rows of numbers between two markers. ReadRigakuRas walks the lines once, counts the sets by
 * their header starts and takes values and points from the requested one only. ReadRigakuRows
 * appends the points straight to the scan, while most header values wait in locals until the walk
 * is over and the set is known to exist. On failure the functions return false with a reason, and
 * the scan may already hold part of the data.
 */
#include "pattern/rigaku_ras_format.h"

#include <algorithm>
#include <cctype>

#include "pattern/xml_stream.h"

namespace lemvo {

namespace {

constexpr std::string_view kDescription = "Rigaku RAS";

std::string_view TrimView(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) {
        return {};
    }
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// The value of a header line `*KEY "value"` (quotes optional).
std::string_view HeaderValue(std::string_view line) {
    const std::size_t blank = line.find_first_of(" \t");
    if (blank == std::string_view::npos) {
        return {};
    }
    // Only a matching outer pair of quotes comes off, so a lone quote stays part of the value. The
    // second trim drops blanks that stood inside the quotes.
    std::string_view value = TrimView(line.substr(blank));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    return TrimView(value);
}

// The line must begin with its `*`, which is skipped without a check. In `*MEAS_SCAN_STEP "0.02"`
// the blank is at 15, so the key is the 14 characters from position 1.
std::string_view HeaderKey(std::string_view line) {
    const std::size_t blank = line.find_first_of(" \t");
    return line.substr(1, blank == std::string_view::npos ? line.size() - 1 : blank - 1);
}

}  // namespace

// Case and punctuation are dropped before the prefix test, so "2Theta/Theta" and "Two-Theta" both
// pass, while "Theta" or an empty name does not.
bool IsRigakuTwoThetaAxis(std::string_view axis) {
    std::string plain;
    for (const char c : axis) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return plain.starts_with("twotheta") || plain.starts_with("2theta");
}

// Appends one point per row until a row starts with `end`. With an empty `end` the rows run to the
// end of the text, otherwise reaching that end without the marker is a failure. `firstLine` is the
// number of the first row of `text` in the whole file, so that messages name the file's own lines.
bool ReadRigakuRows(std::string_view text, std::string_view end, std::size_t firstLine,
                    ScanRead& scan, std::string& reason) {
    std::size_t at = 0;
    std::size_t line = firstLine;
    std::size_t rows = 0;
    while (at < text.size()) {
        // Blank rows count here too, so a long run of them still gives a chance to cancel.
        if (++rows % kCancelCheckEvery == 0 && StopAsked(scan)) {
            reason = kReadCancelled;
            return false;
        }
        std::size_t next = text.find('\n', at);
        if (next == std::string_view::npos) {
            next = text.size();
        }
        const std::string_view row = TrimView(text.substr(at, next - at));
        at = std::min(next + 1, text.size());
        if (!end.empty() && row.starts_with(end)) {
            return true;
        }
        if (row.empty()) {
            ++line;
            continue;
        }
        // The third column multiplies the intensity and starts as 1 for rows without it: "10.02
        // 150 2" gives the point (10.02, 300), "10.02 150" gives (10.02, 150). Columns after the
        // third are ignored.
        double values[3] = {0, 0, 1};
        int count = 0;
        std::size_t field = 0;
        while (field < row.size() && count < 3) {
            const std::size_t stop = row.find_first_of(" \t,", field);
            const std::string_view word = row.substr(
                field, stop == std::string_view::npos ? row.size() - field : stop - field);
            // A word is empty only when the row begins with a comma; runs of separators later on
            // are skipped as one.
            if (!word.empty()) {
                if (!ParseXmlNumber(word, values[count])) {
                    reason = "line " + std::to_string(line) + ": \"" +
                             std::string(word.substr(0, 40)) + "\" is not a number";
                    return false;
                }
                ++count;
            }
            if (stop == std::string_view::npos) {
                break;
            }
            field = row.find_first_not_of(" \t,", stop);
            if (field == std::string_view::npos) {
                break;
            }
        }
        if (count < 2) {
            reason = "line " + std::to_string(line) + " holds no pair of 2θ and intensity";
            return false;
        }
        if (scan.x.size() >= kMaxKeptPoints) {
            reason = "more than " + std::to_string(kMaxKeptPoints) + " points";
            return false;
        }
        scan.x.push_back(values[0]);
        scan.y.push_back(values[1] * values[2]);
        ++line;
    }
    if (!end.empty()) {
        reason = "the data end before " + std::string(end);
        return false;
    }
    return true;
}

// The header marker may stand anywhere in the first 4096 bytes, so text ahead of it does not
// prevent recognition.
bool RecognisesRigakuRas(std::string_view bytes, const std::string& /*name*/) {
    const std::string_view head = bytes.substr(0, 4096);
    return head.starts_with("*RAS_DATA_START") ||
           head.find("*RAS_HEADER_START") != std::string_view::npos;
}

bool ReadRigakuRas(const std::string& bytes, int block, ScanRead& scan, std::string& reason) {
    const std::string_view text(bytes);
    std::size_t at = 0;
    std::size_t line = 1;
    int sets = 0;
    bool inHeader = false;
    MetaEntries header;
    std::string axis;
    std::string unit;
    std::optional<double> step;
    std::optional<double> speed;
    std::string speedUnit;
    while (at < text.size()) {
        std::size_t next = text.find('\n', at);
        if (next == std::string_view::npos) {
            next = text.size();
        }
        const std::string_view row = TrimView(text.substr(at, next - at));
        // Without the cap, a last line with no newline would put `at` one past the size, and the
        // `substr(at)` that hands over the rows would throw.
        at = std::min(next + 1, text.size());
        // From here `line` is the number of the row after this one, which is what ReadRigakuRows
        // needs as its first line.
        ++line;
        if (row.starts_with("*RAS_HEADER_START")) {
            inHeader = true;
            ++sets;
            continue;
        }
        if (row.starts_with("*RAS_HEADER_END")) {
            inHeader = false;
            continue;
        }
        if (inHeader && sets == block && row.starts_with("*")) {
            const std::string key(HeaderKey(row));
            const std::string value(HeaderValue(row));
            double number = 0;
            if (key == "HW_XG_WAVE_LENGTH_ALPHA1" || key == "HW_XG_WAVE_LENGTH_ALPHA2") {
                header.emplace_back(key, value);
            } else if (key == "MEAS_SCAN_AXIS_X") {
                axis = value;
            } else if (key == "MEAS_SCAN_UNIT_Y") {
                unit = value;
            } else if (key == "MEAS_SCAN_STEP" && ParseXmlNumber(value, number)) {
                step = number;
            } else if (key == "MEAS_SCAN_SPEED" && ParseXmlNumber(value, number)) {
                speed = number;
            } else if (key == "MEAS_SCAN_SPEED_UNIT") {
                speedUnit = value;
            } else if (key == "FILE_SAMPLE") {
                scan.sample = value;
            } else if (key == "HW_GONIOMETER_NAME" || key == "FILE_TYPE_DEVICE") {
                // Two keys can name the instrument; the first one with a value is kept.
                if (scan.instrument.empty()) {
                    scan.instrument = value;
                }
            }
            continue;
        }
        if (row.starts_with("*RAS_INT_START")) {
            if (sets == block) {
                if (!ReadRigakuRows(text.substr(at), "*RAS_INT_END", line, scan, reason)) {
                    reason = CannotReadAs(kDescription, reason);
                    return false;
                }
            }
            // ReadRigakuRows does not tell where it stopped, so the end marker is searched for
            // again. The walk goes on after the requested set because `blockCount` needs the
            // number of all sets.
            const std::size_t endAt = text.find("*RAS_INT_END", at);
            if (endAt == std::string_view::npos) {
                // A missing end marker in a set that was not asked for only ends the walk.
                if (sets == block) {
                    reason = CannotReadAs(kDescription, "the data end before *RAS_INT_END");
                    return false;
                }
                break;
            }
            // The skipped rows are counted so that line numbers stay right for a later set.
            for (std::size_t i = at; i < endAt; ++i) {
                line += text[i] == '\n' ? 1 : 0;
            }
            at = endAt;
        }
    }
    scan.blockCount = sets;
    if (sets == 0) {
        reason = CannotReadAs(kDescription, "the file holds no data set");
        return false;
    }
    // Asking for a set beyond the last is not a failure here: the scan comes back without points,
    // and `blockCount` shows how many sets there are.
    if (block > sets) {
        return true;
    }
    scan.meta = header;
    scan.scanAxis = axis;
    // A header that names no axis is accepted as a 2θ scan.
    if (!axis.empty() && !IsRigakuTwoThetaAxis(axis)) {
        reason = "data set " + std::to_string(block) + " is along " + axis +
                 ", not 2θ; only 2θ scans are read";
        return false;
    }
    // A unit other than exactly "cps", or none, is taken as counts.
    scan.yUnit = unit == "cps" ? "cps" : "counts";
    // A continuous scan counts each step for step / speed; a step scan gives the
    // time per step as its speed in seconds.
    if (step && speed && *speed > 0) {
        // With a step of 0.02° at 2 deg/min this gives 0.02 / 2 * 60 = 0.6 seconds. Under an
        // unlisted speed unit the counting time is left unset.
        if (speedUnit == "deg/min") {
            scan.countingTime = *step / *speed * 60;
        } else if (speedUnit == "sec" || speedUnit == "s") {
            scan.countingTime = *speed;
        }
    }
    return true;
}

}  // namespace lemvo
