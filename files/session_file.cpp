/*
 * Turns a session into JSON text and back, stores it on disk and finds its pattern files again
 * after a move. Saving builds one ordered document from small helpers and hands its text to an
 * atomic write. Loading checks the file, parses the text and walks the document with nested Reader
 * objects that share one error string: empty means success so far, and after a failure later reads
 * yield defaults. The caller's session is replaced only if that string is still empty at the end.
 * Locating the patterns is a separate step on a loaded session.
 */
#include "files/session_file.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <limits>

#include "files/file_checksum.h"
#include "files/regular_file.h"

namespace lemvo {

namespace {

using Json = nlohmann::ordered_json;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// 64 MiB, that is 67,108,864 bytes; a file of exactly this size is still read.
constexpr std::uintmax_t kSessionSizeLimit = 64u << 20;

// A double as JSON: null where it is not finite.
Json Number(double value) {
    // JSON has no NaN or infinity. Reader::Double turns the null back into NaN, so an infinity
    // returns as NaN.
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

// The values of orders 1 ... 8 as a list.
template <typename Value>
Json List(const PerOrder<Value>& values) {
    Json array = Json::array();
    for (const Value& value : values) {
        array.push_back(value);
    }
    return array;
}

// Kept apart from List because a float may be NaN and has to pass through Number. Widening to
// double loses nothing, so NarrowToFloat gives the same float back on loading.
Json FloatArray(const OrderFloats& values) {
    Json array = Json::array();
    for (const float value : values) {
        array.push_back(Number(value));
    }
    return array;
}

// The keys have to match those in ReadFit, which refuses a fit with a missing member; a value that
// is not defined is therefore written as null, not left out.
Json FitJson(const SessionFit& fit) {
    Json j;
    j["order"] = fit.order;
    j["status"] = fit.status;
    j["position"] = Number(fit.position);
    j["position_sigma"] = Number(fit.positionSigma);
    j["d"] = Number(fit.d);
    j["d_sigma"] = Number(fit.dSigma);
    j["height"] = Number(fit.height);
    j["area"] = Number(fit.area);
    j["fwhm"] = Number(fit.fwhm);
    j["fwhm_sigma"] = Number(fit.fwhmSigma);
    j["integral_breadth"] = Number(fit.integralBreadth);
    j["integral_breadth_sigma"] = Number(fit.integralBreadthSigma);
    j["eta"] = Number(fit.eta);
    return j;
}

// ReadPattern is the counterpart: a key added or renamed here needs the same change there. Text is
// stored as it stands, and ReadPattern checks the words allowed for breadth and instrument kind.
Json PatternJson(const SessionPattern& p) {
    Json j;
    j["path"] = p.path;
    j["relative_path"] = p.relativePath;
    j["sha256"] = p.sha256;
    j["size"] = p.size;
    j["treatment"] = p.treatment;
    j["block"] = p.block;
    j["breadth"] = p.breadth;
    j["all_peaks"] = p.allPeaks;
    j["shown"] = p.shown;
    if (p.wavelength) {
        // A braced list of pairs that each start with a string becomes a JSON object, not a list
        // of lists.
        j["wavelength"] = {{"kalpha1", Number(p.wavelength->kalpha1)},
                           {"kalpha2", Number(p.wavelength->kalpha2)},
                           {"ratio", Number(p.wavelength->ratio)}};
    } else {
        j["wavelength"] = nullptr;
    }
    j["instrument"] = {{"kind", p.instrument.kind},
                       {"file", p.instrument.file},
                       {"fwhm", Number(p.instrument.fwhm)}};
    Json orders = Json::array();
    // Written in the sequence of kOrders with the number beside each entry; ReadPattern insists
    // that entry k carries order k + 1.
    for (const Order l : kOrders) {
        const SessionOrder& order = p.orders[l];
        orders.push_back({{"order", l.Number()},
                          {"used", order.used},
                          {"start", order.start ? Number(*order.start) : Json(nullptr)}});
    }
    j["orders"] = orders;
    // Starting from an array keeps a pattern without fits as []. A default Json would be written
    // as null, which Reader::Array refuses.
    Json fits = Json::array();
    for (const SessionFit& fit : p.fits) {
        fits.push_back(FitJson(fit));
    }
    j["fits"] = fits;
    return j;
}

// Reflections are written in the sequence they are held, and ReadOrigin accepts them only with
// rising order numbers, so the caller has to keep them sorted.
Json OriginJson(const SessionOrigin& o) {
    Json j;
    j["pattern_file"] = o.patternFile;
    j["sha256"] = o.sha256;
    j["treatment"] = o.treatment;
    j["breadth"] = o.breadth;
    j["instrument"] = o.instrument;
    j["instrument_file"] = o.instrumentFile;
    j["instrument_file_known"] = o.instrumentFileKnown;
    Json reflections = Json::array();
    for (const SessionReflection& h : o.reflections) {
        reflections.push_back({{"order", h.order},
                               {"position", Number(h.position)},
                               {"fitted", Number(h.fitted)},
                               {"expected_low", Number(h.expectedLow)},
                               {"expected_high", Number(h.expectedHigh)},
                               {"d", Number(h.d)},
                               {"d_sigma", Number(h.dSigma)}});
    }
    j["reflections"] = reflections;
    return j;
}

// A double as the 32-bit value it was widened from; none beyond the range of
// a float, whose conversion would be undefined.
std::optional<float> NarrowToFloat(double value) {
    // NaN and infinity skip this test, since a float holds both. A finite 1e39 is refused, as the
    // largest float is about 3.4e38.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
        return std::nullopt;
    }
    return static_cast<float>(value);
}

// Reads the members of one JSON object, naming the member that is missing or
// of the wrong kind by its path ("patterns[2].orders[5].start").
class Reader {
  public:
    // Keeps references to the object and the error text, so both must outlive the Reader; the path
    // is its own copy.
    Reader(const Json& object, std::string where, std::string& error)
        : object_(object), where_(std::move(where)), error_(error) {}

    // Looks at the shared text, so a failure in a nested Reader also stops the one around it.
    bool Ok() const { return error_.empty(); }

    // Finds a member and tests its kind through a pointer to one of Json's is_... methods. The
    // result points into the parsed document and is valid only while that lives; null means this
    // or an earlier read failed.
    const Json* Member(const char* key, bool (Json::*kind)() const, const char* kindName) {
        if (!Ok()) {
            return nullptr;
        }
        const auto found = object_.find(key);
        if (found == object_.end()) {
            Fail(key, "is missing");
            return nullptr;
        }
        if (!((*found).*kind)()) {
            Fail(key, std::string("is not ") + kindName);
            return nullptr;
        }
        return &*found;
    }

    std::string String(const char* key) {
        const Json* value = Member(key, &Json::is_string, "a text");
        return value ? value->get<std::string>() : std::string();
    }
    bool Bool(const char* key) {
        const Json* value = Member(key, &Json::is_boolean, "true or false");
        return value && value->get<bool>();
    }
    // Gives `low` on failure, so callers hold a value within their range even then. A number
    // written as 3.0 is refused, being a floating-point value to the JSON library. An unsigned
    // value above the range of long long turns negative in the conversion and fails the check, as
    // the callers' `low` is 0 or 1.
    long long Integer(const char* key, long long low, long long high) {
        const Json* value = Member(key, &Json::is_number_integer, "a whole number");
        if (!value) {
            return low;
        }
        const long long number = value->get<long long>();
        if (number < low || number > high) {
            Fail(key, "is out of range");
            return low;
        }
        return number;
    }
    // A number, or null for one that is not defined (NaN).
    double Double(const char* key) {
        if (!Ok()) {
            return kNaN;
        }
        // Null has to be caught before Member, whose is_number test would refuse it. A missing
        // member goes on to Member, which names it.
        const auto found = object_.find(key);
        if (found != object_.end() && found->is_null()) {
            return kNaN;
        }
        const Json* value = Member(key, &Json::is_number, "a number");
        return value ? value->get<double>() : kNaN;
    }
    // A 32-bit value, which the file holds as the double it widens to; one
    // beyond what 32 bits hold is no value this program wrote.
    float Float(const char* key) {
        // Unlike in Double, null is refused here.
        const Json* value = Member(key, &Json::is_number, "a number");
        if (!value) {
            return 0.0f;
        }
        const std::optional<float> narrow = NarrowToFloat(value->get<double>());
        if (!narrow) {
            Fail(key, "is out of range");
            return 0.0f;
        }
        return *narrow;
    }
    const Json* Object(const char* key) { return Member(key, &Json::is_object, "an object"); }
    // A `size` of 0 accepts a list of any length; otherwise the length must match exactly, which
    // lets callers index the entries without further checks.
    const Json* Array(const char* key, std::size_t size = 0) {
        const Json* value = Member(key, &Json::is_array, "a list");
        if (value && size != 0 && value->size() != size) {
            Fail(key, "does not have " + std::to_string(size) + " entries");
            return nullptr;
        }
        return value;
    }
    // Whether the member is there and not null.
    bool Present(const char* key) const {
        // Missing and null look the same here. Where the difference matters, the caller has to ask
        // the object itself or follow up with a read that names a missing member.
        const auto found = object_.find(key);
        return found != object_.end() && !found->is_null();
    }
    std::string Where(const char* key) const {
        // The top-level Reader has an empty path, giving "version"; a nested one gives
        // "patterns[2].instrument.kind".
        return where_.empty() ? std::string(key) : where_ + "." + key;
    }
    void Fail(const char* key, const std::string& what) {
        // Keeps the first failure. Callers read on after an error, and a later message would hide
        // the cause.
        if (Ok()) {
            error_ = "\"" + Where(key) + "\" " + what;
        }
    }

  private:
    const Json& object_;
    std::string where_;
    // Owned by the caller of the outermost Reader and shared by all nested ones.
    std::string& error_;
};

// Sets the error without looking for an earlier one, so it may only be called while the text is
// empty; the loops that use it test Ok() before each entry. `k` must be within the list.
bool IsObjectAt(const Json& array, std::size_t k, const std::string& where, std::string& error) {
    if (!array[k].is_object()) {
        error = "\"" + where + "\" is not an object";
        return false;
    }
    return true;
}

// Counterpart of FloatArray: null becomes NaN. On a failure the orders before the bad entry are
// already filled, which does no harm as the set error makes the whole load fail.
void ReadFloats(Reader& reader, const char* key, OrderFloats& values) {
    const Json* array = reader.Array(key, kOrderCount);
    if (!array) {
        return;
    }
    for (const Order l : kOrders) {
        const Json& value = (*array)[static_cast<std::size_t>(l.Row())];
        if (value.is_null()) {
            values[l] = std::numeric_limits<float>::quiet_NaN();
        } else if (const std::optional<float> narrow =
                       value.is_number() ? NarrowToFloat(value.get<double>()) : std::nullopt) {
            values[l] = *narrow;
        } else if (value.is_number()) {
            reader.Fail(key, "holds a number out of range");
            return;
        } else {
            reader.Fail(key, "holds an entry that is not a number");
            return;
        }
    }
}

// Takes bool lists and text lists; for a Value other than bool the entries must be texts. True is
// returned only when all orders were stored, so a caller can tell a complete list from a partial
// one.
template <typename Value>
bool ReadList(Reader& reader, const char* key, PerOrder<Value>& values) {
    const Json* array = reader.Array(key, kOrderCount);
    if (!array) {
        return false;
    }
    for (const Order l : kOrders) {
        const Json& value = (*array)[static_cast<std::size_t>(l.Row())];
        // Chosen at compile time, so each instance holds just the test for its own kind of entry.
        if constexpr (std::is_same_v<Value, bool>) {
            if (!value.is_boolean()) {
                reader.Fail(key, "holds an entry that is not true or false");
                return false;
            }
        } else {
            if (!value.is_string()) {
                reader.Fail(key, "holds an entry that is not a text");
                return false;
            }
        }
        values[l] = value.get<Value>();
    }
    return true;
}

// The reads follow one another without checks between them, because a Reader that has failed
// returns defaults and keeps its first message. The result of the last line covers them all.
bool ReadFit(const Json& object, const std::string& where, SessionFit& fit, std::string& error) {
    Reader r(object, where, error);
    // 0 is allowed here, unlike in a pattern's list of orders, which starts at 1.
    fit.order = static_cast<int>(r.Integer("order", 0, kOrderCount));
    fit.status = r.String("status");
    fit.position = r.Double("position");
    fit.positionSigma = r.Double("position_sigma");
    fit.d = r.Double("d");
    fit.dSigma = r.Double("d_sigma");
    fit.height = r.Double("height");
    fit.area = r.Double("area");
    fit.fwhm = r.Double("fwhm");
    fit.fwhmSigma = r.Double("fwhm_sigma");
    fit.integralBreadth = r.Double("integral_breadth");
    fit.integralBreadthSigma = r.Double("integral_breadth_sigma");
    fit.eta = r.Double("eta");
    return r.Ok();
}

// Fills `p` as it goes and may leave it half filled on failure; the caller then drops it. Members
// are read in a fixed sequence, so with several faults in a file the one read first is reported.
bool ReadPattern(const Json& object, const std::string& where, SessionPattern& p,
                 std::string& error) {
    Reader r(object, where, error);
    p.path = r.String("path");
    p.relativePath = r.String("relative_path");
    p.sha256 = r.String("sha256");
    p.size =
        static_cast<std::uint64_t>(r.Integer("size", 0, std::numeric_limits<long long>::max()));
    p.treatment = r.String("treatment");
    // The upper bound is 1,048,576, well within an int, so the cast cannot lose anything.
    p.block = static_cast<int>(r.Integer("block", 1, 1 << 20));
    p.breadth = r.String("breadth");
    if (r.Ok() && p.breadth != "integral" && p.breadth != "fwhm") {
        r.Fail("breadth", "is neither \"integral\" nor \"fwhm\"");
    }
    p.allPeaks = r.Bool("all_peaks");
    p.shown = r.Bool("shown");
    // A pattern with no wavelength member is taken like one with null: it has no wavelength of its
    // own.
    if (r.Present("wavelength")) {
        if (const Json* w = r.Object("wavelength")) {
            Reader wr(*w, r.Where("wavelength"), error);
            SessionWavelength wavelength;
            wavelength.kalpha1 = wr.Double("kalpha1");
            wavelength.kalpha2 = wr.Double("kalpha2");
            wavelength.ratio = wr.Double("ratio");
            // Written as a negated comparison so that NaN, which Double gives for null, is refused
            // along with 0 and negative values. The other two members may be null.
            if (wr.Ok() && !(wavelength.kalpha1 > 0.0)) {
                wr.Fail("kalpha1", "is not a wavelength above 0");
            }
            p.wavelength = wavelength;
        }
    } else {
        p.wavelength.reset();
    }
    if (const Json* i = r.Object("instrument")) {
        Reader ir(*i, r.Where("instrument"), error);
        p.instrument.kind = ir.String("kind");
        p.instrument.file = ir.String("file");
        p.instrument.fwhm = ir.Double("fwhm");
        if (ir.Ok() && p.instrument.kind != "none" && p.instrument.kind != "file" &&
            p.instrument.kind != "constant") {
            ir.Fail("kind", "is not \"none\", \"file\" or \"constant\"");
        }
    }
    if (const Json* orders = r.Array("orders", kOrderCount)) {
        // Array has checked the length, so `k` stays within the list; Ok() ends the loop after a
        // failure in the entry before.
        for (std::size_t k = 0; k < kOrderCount && r.Ok(); ++k) {
            const std::string at = r.Where("orders") + "[" + std::to_string(k) + "]";
            if (!IsObjectAt(*orders, k, at, error)) {
                break;
            }
            Reader orderReader((*orders)[k], at, error);
            // The position in the list decides the order, and the stored number has to agree: an
            // entry at index 4 with order 6 fails with "is not 5". If the number could not be read
            // at all, Fail keeps that earlier message.
            if (orderReader.Integer("order", 1, kOrderCount) != static_cast<long long>(k + 1)) {
                orderReader.Fail("order", "is not " + std::to_string(k + 1));
            }
            SessionOrder& order = p.orders[Order::AtRow(static_cast<int>(k))];
            order.used = orderReader.Bool("used");
            order.start.reset();
            // A start that is null means none was set, so the optional stays empty and is not
            // filled with NaN.
            if (orderReader.Present("start")) {
                order.start = orderReader.Double("start");
            } else {
                orderReader.Double("start");  // present as null, or named missing
            }
        }
    }
    p.fits.clear();
    if (const Json* fits = r.Array("fits")) {
        // The number of fits is free, unlike that of the orders. A fit is added only after it was
        // read whole.
        for (std::size_t k = 0; k < fits->size() && r.Ok(); ++k) {
            const std::string at = r.Where("fits") + "[" + std::to_string(k) + "]";
            SessionFit fit;
            if (!IsObjectAt(*fits, k, at, error) || !ReadFit((*fits)[k], at, fit, error)) {
                break;
            }
            p.fits.push_back(fit);
        }
    }
    return r.Ok();
}

// The texts and the numbers are stored side by side and read independently; they are not compared
// with each other here.
bool ReadAnalysis(const Json& object, SessionAnalysis& a, std::string& error) {
    Reader r(object, "analysis", error);
    ReadList(r, "position_texts", a.positionTexts);
    ReadList(r, "breadth_texts", a.breadthTexts);
    ReadList(r, "checked", a.checked);
    a.d1Text = r.String("d1_text");
    a.d2Text = r.String("d2_text");
    a.peakFileName = r.String("peak_file");
    ReadFloats(r, "position", a.position);
    ReadFloats(r, "breadth", a.breadth);
    // The file holds true or false, while SessionText treats the flags in a.selected as numbers.
    // ReadList has no case for numbers, so the list goes through bools and is copied only when
    // complete.
    PerOrder<bool> selected{};
    if (ReadList(r, "selected", selected)) {
        for (const Order l : kOrders) {
            a.selected[l] = selected[l];
        }
    }
    a.d1 = r.Float("d1");
    a.d2 = r.Float("d2");
    return r.Ok();
}

// Checks the words for breadth and instrument as ReadPattern does, though here the instrument is a
// plain text beside its file and not an object.
bool ReadOrigin(const Json& object, SessionOrigin& o, std::string& error) {
    Reader r(object, "origin", error);
    o.patternFile = r.String("pattern_file");
    o.sha256 = r.String("sha256");
    o.treatment = r.String("treatment");
    o.breadth = r.String("breadth");
    if (r.Ok() && o.breadth != "integral" && o.breadth != "fwhm") {
        r.Fail("breadth", "is neither \"integral\" nor \"fwhm\"");
    }
    o.instrument = r.String("instrument");
    if (r.Ok() && o.instrument != "none" && o.instrument != "file" && o.instrument != "constant") {
        r.Fail("instrument", "is not \"none\", \"file\" or \"constant\"");
    }
    o.instrumentFile = r.String("instrument_file");
    o.instrumentFileKnown = r.Bool("instrument_file_known");
    o.reflections.clear();
    if (const Json* reflections = r.Array("reflections")) {
        // Orders must rise strictly, which also rules out duplicates. Starting at 0 lets order 1
        // come first; with 1, 3, 3 the third entry, "origin.reflections[2].order", is refused.
        int previous = 0;
        for (std::size_t k = 0; k < reflections->size() && r.Ok(); ++k) {
            const std::string at = r.Where("reflections") + "[" + std::to_string(k) + "]";
            if (!IsObjectAt(*reflections, k, at, error)) {
                break;
            }
            Reader hr((*reflections)[k], at, error);
            SessionReflection h;
            h.order = static_cast<int>(hr.Integer("order", 1, kOrderCount));
            if (hr.Ok() && h.order <= previous) {
                hr.Fail("order", "does not follow the one before");
            }
            previous = h.order;
            h.position = hr.Float("position");
            h.fitted = hr.Double("fitted");
            h.expectedLow = hr.Double("expected_low");
            h.expectedHigh = hr.Double("expected_high");
            h.d = hr.Double("d");
            h.dSigma = hr.Double("d_sigma");
            o.reflections.push_back(h);
        }
    }
    return r.Ok();
}

bool ReadRefinement(const Json& object, SessionRefinement& f, std::string& error) {
    Reader r(object, "refinement", error);
    // The bound of 1,073,741,824 still fits an int, so the cast keeps the value.
    f.improvements = static_cast<int>(r.Integer("improvements", 0, 1 << 30));
    f.refused = r.Bool("refused");
    f.lines.clear();
    if (const Json* lines = r.Array("lines")) {
        // The list may be empty; the first entry that is not a text ends the reading and fails the
        // refinement.
        for (const Json& line : *lines) {
            if (!line.is_string()) {
                r.Fail("lines", "holds an entry that is not a text");
                break;
            }
            f.lines.push_back(line.get<std::string>());
        }
    }
    return r.Ok();
}

std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

}  // namespace

// Members appear in the sequence they are assigned, since ordered_json keeps it. Parts the session
// lacks are written as null, except the reference lines and the origin, which may be left out
// altogether.
std::string SessionText(const Session& s) {
    Json j;
    j["format"] = kSessionFormat;
    j["version"] = s.version;
    j["program"] = s.program;
    j["saved"] = s.saved;
    j["sample"] = s.sample;
    j["d1"] = Number(s.d1);
    j["d2"] = Number(s.d2);
    // A negative index stands for no analysed pattern; ParseSessionText turns the null back into
    // -1.
    j["analysed"] = s.analysed >= 0 ? Json(s.analysed) : Json(nullptr);
    j["display"] = {{"offset", Number(s.display.offset)},
                    {"normalise", s.display.normalise},
                    {"d_scale", s.display.dScale}};
    // Left out when not set, so that loading and saving an older file does not invent a choice.
    if (s.display.referenceLines) {
        j["display"]["reference_lines"] = *s.display.referenceLines;
    }
    Json patterns = Json::array();
    for (const SessionPattern& p : s.patterns) {
        patterns.push_back(PatternJson(p));
    }
    j["patterns"] = patterns;
    if (s.analysis) {
        const SessionAnalysis& a = *s.analysis;
        Json analysis;
        analysis["position_texts"] = List(a.positionTexts);
        analysis["breadth_texts"] = List(a.breadthTexts);
        analysis["checked"] = List(a.checked);
        analysis["d1_text"] = a.d1Text;
        analysis["d2_text"] = a.d2Text;
        analysis["peak_file"] = a.peakFileName;
        analysis["position"] = FloatArray(a.position);
        analysis["breadth"] = FloatArray(a.breadth);
        Json selected = Json::array();
        for (const std::int16_t flag : a.selected) {
            // Any flag other than 0 is written as true, so only the yes or no of it survives a
            // save.
            selected.push_back(flag != 0);
        }
        analysis["selected"] = selected;
        analysis["d1"] = Number(a.d1);
        analysis["d2"] = Number(a.d2);
        j["analysis"] = analysis;
    } else {
        j["analysis"] = nullptr;
    }
    if (s.refinement) {
        const SessionRefinement& f = *s.refinement;
        j["refinement"] = {
            {"improvements", f.improvements}, {"refused", f.refused}, {"lines", f.lines}};
    } else {
        j["refinement"] = nullptr;
    }
    // Three states are kept apart: no member when the origin was never recorded, null when it is
    // recorded that there is none, and an object otherwise.
    if (s.originKept) {
        j["origin"] = s.origin ? OriginJson(*s.origin) : Json(nullptr);
    }
    // Bytes that are not UTF-8 (a file name of another encoding) are kept as
    // the replacement character rather than failing the save.
    return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Builds a local session and hands it over at the very end, so a failure leaves the caller's
// session as it was. Errors of the JSON parser are caught here and become text as well.
bool ParseSessionText(std::string_view text, Session& session, std::string& error) {
    // Must come first: the Readers take a non-empty text as a failure, so a leftover message would
    // stop them all.
    error.clear();
    Json j;
    try {
        j = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        std::size_t line = 1;
        for (std::size_t k = 0; k < e.byte && k < text.size(); ++k) {
            line += text[k] == '\n' ? 1 : 0;
        }
        error = "it is not a session: not JSON at line " + std::to_string(line);
        return false;
    } catch (const Json::exception&) {
        // A number beyond what a double holds ("1e400"): no session writes one.
        error = "it is not a session: it holds a number too large to read";
        return false;
    }
    // The sequence matters: on something that is not an object, [] would throw, and as `j` is not
    // const it would add a missing "format" as null.
    if (!j.is_object() || !j.contains("format") || j["format"] != kSessionFormat) {
        error = "it is not a session: no \"format\": \"lemvo-session\"";
        return false;
    }
    Session s;
    Reader r(j, "", error);
    // The range runs up to the largest int so that a version above kSessionVersion gets the
    // message below and not "is out of range".
    s.version = static_cast<int>(r.Integer("version", 1, std::numeric_limits<int>::max()));
    // Returns before other members are read, since a newer version may lack some or hold them in
    // another form, and the user would then see a misleading error.
    if (r.Ok() && s.version > kSessionVersion) {
        error = "it was saved by a newer Lemvo (session version " + std::to_string(s.version) +
                "; this one reads up to " + std::to_string(kSessionVersion) + ")";
        return false;
    }
    s.program = r.String("program");
    s.saved = r.String("saved");
    s.sample = r.String("sample");
    s.d1 = r.Float("d1");
    s.d2 = r.Float("d2");
    if (const Json* display = r.Object("display")) {
        Reader dr(*display, "display", error);
        s.display.offset = dr.Double("offset");
        s.display.normalise = dr.Bool("normalise");
        s.display.dScale = dr.Bool("d_scale");
        // Asks for the member itself and not through Present, so a missing one leaves the setting
        // unset while null is refused by Bool.
        if (display->contains("reference_lines")) {  // not in older files
            s.display.referenceLines = dr.Bool("reference_lines");
        }
    }
    if (const Json* patterns = r.Array("patterns")) {
        for (std::size_t k = 0; k < patterns->size() && r.Ok(); ++k) {
            const std::string at = "patterns[" + std::to_string(k) + "]";
            SessionPattern p;
            if (!IsObjectAt(*patterns, k, at, error) ||
                !ReadPattern((*patterns)[k], at, p, error)) {
                break;
            }
            s.patterns.push_back(std::move(p));
        }
    }
    // Has to follow the patterns, whose number is the limit. The size is made signed before 1 is
    // taken off, so without patterns the limit is -1 and any index is refused; unsigned, it would
    // wrap to a huge value.
    if (r.Present("analysed")) {
        s.analysed = static_cast<int>(
            r.Integer("analysed", 0, static_cast<long long>(s.patterns.size()) - 1));
    } else {
        s.analysed = -1;
    }
    // Missing or null leaves the analysis unset. A failure inside needs no handling here, as it is
    // in the shared error text.
    if (r.Present("analysis")) {
        if (const Json* analysis = r.Object("analysis")) {
            SessionAnalysis a;
            if (ReadAnalysis(*analysis, a, error)) {
                s.analysis = a;
            }
        }
    }
    if (r.Ok() && r.Present("refinement")) {
        if (const Json* refinement = r.Object("refinement")) {
            SessionRefinement f;
            if (ReadRefinement(*refinement, f, error)) {
                s.refinement = f;
            }
        }
    }
    // Older files have no origin: it is rebuilt from the refit.
    s.originKept = j.contains("origin");
    // Null passes the check above but not this one: originKept is then true with no origin set,
    // the state SessionText writes as null.
    if (r.Ok() && r.Present("origin")) {
        if (const Json* origin = r.Object("origin")) {
            SessionOrigin o;
            if (ReadOrigin(*origin, o, error)) {
                s.origin = std::move(o);
            }
        }
    }
    // One test for everything read above, nested Readers included.
    if (!error.empty()) {
        return false;
    }
    session = std::move(s);
    return true;
}

// Takes the session by value, so the relative paths are worked out on a copy and the caller's
// session keeps its own.
WriteResult WriteSessionFile(const std::string& path, Session session) {
    namespace fs = std::filesystem;
    // Made absolute first, because a bare file name has an empty parent path; it then stands for
    // the current directory.
    const fs::path folder = fs::absolute(fs::path(path)).parent_path();
    for (SessionPattern& p : session.patterns) {
        // Worked out from the names alone, without following links: for a session in /data/run,
        // the pattern /data/raw/p.xy becomes ../raw/p.xy. A path that is already relative is
        // copied unchanged.
        p.relativePath = fs::path(p.path).is_absolute()
                             ? fs::path(p.path).lexically_relative(folder).string()
                             : p.path;
    }
    return WriteFileAtomically(path, SessionText(session));
}

bool ReadSessionFile(const std::string& path, Session& session, std::string& error) {
    // Read through the descriptor it was checked on: opening a FIFO by name
    // would wait for a writer.
    RegularFile file(path);
    if (!file.opened()) {
        error = file.error();
        return false;
    }
    // Tested before the buffer is allocated, so a huge file costs no memory.
    if (file.size() > kSessionSizeLimit) {
        error = "it is too large for a session";
        return false;
    }
    // The bytes it had when opened; what it gained since is no part of them.
    std::string text(static_cast<std::size_t>(file.size()), '\0');
    // Fill may return less if the file has shrunk; cutting the text keeps the unused zero bytes
    // away from the parser.
    text.resize(file.Fill(text.data(), text.size()));
    // A short count alone does not tell the end of the file from a read error, so the error number
    // has to be looked at after Fill.
    if (file.errorNumber() != 0) {
        error = file.error();
        return false;
    }
    return ParseSessionText(text, session, error);
}

// Changes the session: each pattern found gets the path where it was found, one not found keeps
// its saved path. A problem carries the pattern's index, so it can be matched to the list, which
// keeps its length and sequence.
std::vector<PatternProblem> LocateSessionPatterns(Session& session,
                                                  const std::string& sessionPath) {
    namespace fs = std::filesystem;
    std::vector<PatternProblem> problems;
    const fs::path folder = fs::absolute(fs::path(sessionPath)).parent_path();
    for (std::size_t k = 0; k < session.patterns.size(); ++k) {
        SessionPattern& p = session.patterns[k];
        std::vector<std::string> candidates;
        // An empty relative path would name the session's folder itself, so it is skipped and just
        // the saved path is tried.
        if (!p.relativePath.empty()) {
            // Tried first, so files moved together with the session are found beside it.
            // Normalising turns /data/run/../raw/p.xy into /data/raw/p.xy.
            candidates.push_back((folder / p.relativePath).lexically_normal().string());
        }
        candidates.push_back(p.path);
        std::string found;
        std::string digest;
        for (const std::string& candidate : candidates) {
            std::string error;
            // A candidate that gives no checksum is passed over and its error text dropped; the
            // other path may still work.
            if (const std::optional<std::string> sha = FileSha256(candidate, error)) {
                found = candidate;
                digest = *sha;
                // The first file with the saved bytes wins; otherwise the first
                // one there is reported as changed.
                if (digest == p.sha256) {
                    break;
                }
            }
        }
        // Taken before the path is replaced, so messages show the name the user saved.
        const std::string name = FileName(p.path);
        if (found.empty()) {
            problems.push_back({k, name, name + ": not found (" + p.path + ")"});
            continue;
        }
        // Has to run before p.path is overwritten, as the origin is matched by the old path.
        if (session.origin && session.origin->patternFile == p.path) {
            session.origin->patternFile = found;  // the origin follows its pattern
        }
        p.path = found;
        // A changed file is still used, with its new path already set; the problem only reports
        // it.
        if (digest != p.sha256) {
            problems.push_back(
                {k, name, name + ": changed since the session was saved (" + found + ")"});
        }
    }
    return problems;
}

}  // namespace lemvo
