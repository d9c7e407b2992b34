#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/atomic_write.h"
#include "model/order_tables.h"

namespace lemvo {

// A session: one sample's series of patterns with every choice made on them,
// the one D1/D2 pair, the analysis window's fields and its last refinement, so
// that opening it again restores the windows and every number exactly. It is
// stored as a `.lemvo` file, a JSON object of the layout docs/help.md gives;
// numbers are written with as many digits as read back to the same value
// (a 32-bit value as the double it widens to) and keep the decimal point under
// any locale; a value that is not defined is null.
inline constexpr int kSessionVersion = 1;
inline constexpr std::string_view kSessionFormat = "lemvo-session";
inline constexpr std::string_view kSessionExtension = ".lemvo";

// One order of a pattern: whether it takes part, and where the user moved its
// start to (nullopt: where the search found it).
struct SessionOrder {
    bool used = true;
    std::optional<double> start;
};

// The fit of one order as it was when the session was saved; undefined values
// are NaN.
struct SessionFit {
    int order = 0;
    std::string status;  // as the table shows it: "fitted", "not found", ...
    double position = 0.0;
    double positionSigma = 0.0;
    double d = 0.0;
    double dSigma = 0.0;
    double height = 0.0;
    double area = 0.0;
    double fwhm = 0.0;
    double fwhmSigma = 0.0;
    double integralBreadth = 0.0;
    double integralBreadthSigma = 0.0;
    double eta = 0.0;
};

// A wavelength the user chose in place of the file's.
struct SessionWavelength {
    double kalpha1 = 0.0;  // Å
    double kalpha2 = 0.0;  // 0 for one line
    double ratio = 0.0;
};

// The instrument correction of a pattern's breadths.
struct SessionInstrument {
    std::string kind = "none";  // "none", "file" or "constant"
    std::string file;           // the instrument file, for "file"
    double fwhm = 0.0;          // °2θ, for "constant"
};

struct SessionPattern {
    std::string path;                  // absolute, as opened
    std::string relativePath;          // to the session file's folder, for a moved folder
    std::string sha256;                // of the file's bytes when the session was saved
    std::uint64_t size = 0;            // bytes
    std::string treatment;             // "AD", "EG", "550 °C", or what the user typed
    int block = 1;                     // the scan, from 1
    std::string breadth = "integral";  // "integral" or "fwhm"
    bool allPeaks = false;
    bool shown = true;  // drawn in the overlay
    std::optional<SessionWavelength> wavelength;
    SessionInstrument instrument;
    PerOrder<SessionOrder> orders{};
    std::vector<SessionFit> fits;
};

// How the series is drawn.
struct SessionDisplay {
    double offset = 0.0;     // vertical offset between patterns, share of the tallest
    bool normalise = false;  // each pattern scaled to its own maximum
    bool dScale = false;     // the d scale instead of 2θ
    // The reference lines drawn; none in files saved before it was kept,
    // which leave the window's choice as it stands.
    std::optional<bool> referenceLines;
};

// The analysis window's fields as they stood (texts, possibly typed and not
// applied), and the model they last applied.
struct SessionAnalysis {
    PerOrder<std::string> positionTexts;
    PerOrder<std::string> breadthTexts;
    PerOrder<bool> checked{};  // the order buttons
    std::string d1Text;
    std::string d2Text;
    std::string peakFileName;  // the file label
    OrderFloats position{};
    OrderFloats breadth{};
    OrderFlags selected{};
    float d1 = 0.0f;  // the model's pair
    float d2 = 0.0f;
};

// The last refinement: its log as the results list and the plot show it.
struct SessionRefinement {
    int improvements = 0;
    bool refused = false;
    std::vector<std::string> lines;  // in log order
};

// One order a pattern's fit handed to the analysis ("Use in analysis").
struct SessionReflection {
    int order = 0;
    float position = 0.0f;     // °2θ, the value the analysis took
    double fitted = 0.0;       // °2θ, the fit's own position
    double expectedLow = 0.0;  // the interval the order was looked for in, °2θ
    double expectedHigh = 0.0;
    double d = 0.0;       // Å
    double dSigma = 0.0;  // NaN without one
};

// Where the analysis' peaks came from when a pattern's fit handed them over,
// as the details view and the report use it.
struct SessionOrigin {
    std::string patternFile;
    std::string sha256;
    std::string treatment;
    std::string breadth = "integral";  // "integral" or "fwhm"
    std::string instrument = "none";   // "none", "file" or "constant"
    std::string instrumentFile;
    bool instrumentFileKnown = false;
    std::vector<SessionReflection> reflections;  // in increasing order
};

struct Session {
    int version = kSessionVersion;
    std::string program;  // "lemvo 1.0.0"
    std::string saved;    // UTC, ISO 8601
    std::string sample;   // the sample's name, as the user gave it
    float d1 = 0.0f;      // the one pair of the series and the analysis
    float d2 = 0.0f;
    int analysed = -1;  // index into patterns; −1 without one
    SessionDisplay display;
    std::vector<SessionPattern> patterns;
    std::optional<SessionAnalysis> analysis;
    std::optional<SessionRefinement> refinement;
    // Where the analysis' peaks came from (none: typed or loaded, not handed
    // over). Files saved before it was kept have no such member
    // (`originKept` false): the origin is then rebuilt from the refit.
    bool originKept = true;
    std::optional<SessionOrigin> origin;
};

// The session as the JSON text of a `.lemvo` file.
std::string SessionText(const Session& session);

// Reads a session's JSON text. On failure false, and `error` says why: not
// JSON (with the line), not a session, a version this program does not know,
// a member missing or of the wrong kind (by its name).
bool ParseSessionText(std::string_view text, Session& session, std::string& error);

// Writes the session atomically (WriteFileAtomically), with every pattern's
// path also relative to the session file's folder.
WriteResult WriteSessionFile(const std::string& path, Session session);

// Reads a session file; false and why on failure. A file above 64 MiB is no
// session.
bool ReadSessionFile(const std::string& path, Session& session, std::string& error);

// What became of a session's pattern since it was saved.
struct PatternProblem {
    std::size_t index = 0;
    std::string name;  // the file's name, without its folders
    std::string text;  // "S1_EG.xy: not found (/data/S1_EG.xy)", "... changed since ..."
};

// Finds each pattern of a session read from `sessionPath`: beside the session
// by its relative path (a folder moved with its session), else at its
// absolute path, and takes the path found. A pattern found nowhere, or whose
// bytes no longer have the saved checksum, is named in the result and keeps
// its stored fits; it must not be refitted without the user's word.
std::vector<PatternProblem> LocateSessionPatterns(Session& session, const std::string& sessionPath);

}  // namespace lemvo
