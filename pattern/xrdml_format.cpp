#include "pattern/xrdml_format.h"

#include <algorithm>
#include <cctype>

#include "pattern/xylib_scan.h"

namespace lemvo {

namespace {

constexpr std::string_view kDescription = "PANalytical XRDML";

// The text between <element ...> and </element> inside `scope`, or "".
std::string ElementText(std::string_view scope, std::string_view element) {
    const std::string open = "<" + std::string(element);
    std::size_t at = 0;
    while ((at = scope.find(open, at)) != std::string_view::npos) {
        const std::size_t after = at + open.size();
        if (after < scope.size() &&
            (scope[after] == '>' || std::isspace(static_cast<unsigned char>(scope[after])))) {
            const std::size_t begin = scope.find('>', after);
            if (begin == std::string_view::npos) {
                return "";
            }
            const std::size_t end = scope.find('<', begin + 1);
            if (end == std::string_view::npos) {
                return "";
            }
            return std::string(scope.substr(begin + 1, end - begin - 1));
        }
        at = after;
    }
    return "";
}

// xylib keeps nothing of an XRDML file's radiation; the wavelengths stand in its
// usedWavelength element (the first one: every scan of a file uses one tube).
MetaEntries XrdmlRadiation(std::string_view data) {
    MetaEntries entries;
    const std::size_t begin = data.find("<usedWavelength");
    if (begin == std::string_view::npos) {
        return entries;
    }
    const std::size_t end = data.find("</usedWavelength>", begin);
    const std::string_view scope =
        data.substr(begin, end == std::string_view::npos ? 4096 : end - begin);
    for (std::string_view element : {"kAlpha1", "kAlpha2", "ratioKAlpha2KAlpha1"}) {
        const std::string text = ElementText(scope, element);
        if (!text.empty()) {
            entries.emplace_back(std::string(element), text);
        }
    }
    return entries;
}

// xylib parses XRDML into a tree by recursion, one level per nested element, so
// a file nested deeply enough overflows the stack and ends the program. Real
// files nest a few levels; anything beyond this is refused before parsing.
constexpr int kMaxXmlDepth = 256;

// The deepest nesting of elements in `xml`, counted up to `limit` + 1: comments,
// CDATA, processing instructions and declarations are skipped, self-closing
// elements add nothing.
int XmlDepth(std::string_view xml, int limit) {
    int depth = 0;
    int deepest = 0;
    std::size_t at = 0;
    const auto skipTo = [&](std::string_view end) {
        const std::size_t found = xml.find(end, at);
        at = found == std::string_view::npos ? xml.size() : found + end.size();
    };
    while ((at = xml.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = xml.substr(at);
        if (rest.starts_with("<!--")) {
            skipTo("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            skipTo("]]>");
        } else if (rest.starts_with("<?")) {
            skipTo("?>");
        } else if (rest.starts_with("<!")) {
            skipTo(">");
        } else if (rest.starts_with("</")) {
            depth = std::max(depth - 1, 0);
            skipTo(">");
        } else {
            const std::size_t close = xml.find('>', at);
            const bool selfClosing = close != std::string_view::npos && xml[close - 1] == '/';
            at = close == std::string_view::npos ? xml.size() : close + 1;
            if (!selfClosing) {
                deepest = std::max(deepest, ++depth);
                if (deepest > limit) {
                    return deepest;
                }
            }
        }
    }
    return deepest;
}

}  // namespace

bool RecognisesXrdml(std::string_view bytes, const std::string& /*name*/) {
    return XylibRecognises("xrdml", bytes);
}

bool ReadXrdml(const std::string& bytes, int block, ScanRead& scan, std::string& reason) {
    if (XmlDepth(bytes, kMaxXmlDepth) > kMaxXmlDepth) {
        reason = CannotReadAs(
            kDescription, "elements nested more than " + std::to_string(kMaxXmlDepth) + " deep");
        return false;
    }
    const XylibData loaded = LoadXylib(bytes, "xrdml");
    if (!loaded.data) {
        reason = CannotReadAs(kDescription, loaded.error);
        return false;
    }
    return TakeXylibScan(loaded, block, XrdmlRadiation(bytes), scan, reason);
}

}  // namespace lemvo
