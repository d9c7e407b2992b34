/*
 * Feeds a document to expat in pieces and turns its callbacks into Open and Close calls on an
 * XmlReader. The callbacks share one Parse through expat's user data pointer: the open path,
 * whether each element's text is wanted, and the text gathered so far. A failure from a callback,
 * the reader or expat ends in the same place, the failure text that Finish hands out. The number
 * helpers at the end are for readers to call on the texts they receive.
 */
#include "pattern/xml_stream.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "model/trim_blanks.h"

namespace lemvo {

namespace {

// `path` and `wanted` grow and shrink together, one entry for each open element.
struct Parse {
    XML_Parser parser = nullptr;
    XmlReader* reader = nullptr;
    std::size_t maxText = 0;
    std::vector<std::string> path;
    std::vector<bool> wanted;
    std::string text;
    std::string failure;

    // The first reason wins, as expat may still deliver a callback after the stop. XML_FALSE makes
    // the stop final: XML_Parse then returns an error, which Run turns into `failed`.
    void Fail(std::string reason) {
        if (failure.empty()) {
            failure = std::move(reason);
        }
        XML_StopParser(parser, XML_FALSE);
    }
};

// The parser is made without namespace handling, so a prefix arrives as part of the name: "a:scan"
// gives "scan".
std::string LocalName(const char* name) {
    const std::string_view full(name);
    const std::size_t colon = full.rfind(':');
    return std::string(colon == std::string_view::npos ? full : full.substr(colon + 1));
}

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& parse = *static_cast<Parse*>(data);
    if (parse.path.size() >= static_cast<std::size_t>(kMaxXmlNesting)) {
        parse.Fail("elements nested more than " + std::to_string(kMaxXmlNesting) + " deep");
        return;
    }
    parse.path.push_back(LocalName(name));
    const bool want = parse.reader->Open(parse.path, attributes);
    parse.wanted.push_back(want);
    // One buffer serves whichever element is innermost, so a wanted element with children keeps
    // only what follows the last of them: <a>1<b/>2</a> closes a with "2".
    parse.text.clear();
    if (!parse.reader->StopReason().empty()) {
        parse.Fail(parse.reader->StopReason());
    }
}

void XMLCALL OnEnd(void* data, const XML_Char* /*name*/) {
    auto& parse = *static_cast<Parse*>(data);
    std::string text;
    if (parse.wanted.back()) {
        text.swap(parse.text);
    }
    // Called before the pop, so that the path still ends with the closing element's own name.
    parse.reader->Close(parse.path, text);
    parse.path.pop_back();
    parse.wanted.pop_back();
    parse.text.clear();
    if (!parse.reader->StopReason().empty()) {
        parse.Fail(parse.reader->StopReason());
    }
}

void XMLCALL OnText(void* data, const XML_Char* text, int length) {
    auto& parse = *static_cast<Parse*>(data);
    if (parse.wanted.empty() || !parse.wanted.back()) {
        return;
    }
    // Tested before the append, so the buffer never grows past maxText. Expat may hand over one
    // text in several calls, hence the running sum.
    if (parse.text.size() + static_cast<std::size_t>(length) > parse.maxText) {
        parse.Fail("an element's text is longer than " + std::to_string(parse.maxText >> 20) +
                   " MiB");
        return;
    }
    parse.text.append(text, static_cast<std::size_t>(length));
}

// A document that declares entities could expand a few bytes into gigabytes;
// instrument files declare none.
void XMLCALL OnEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                      const XML_Char*, const XML_Char*, const XML_Char*) {
    static_cast<Parse*>(data)->Fail("the document declares entities");
}

}  // namespace

// Lives on the heap behind state_, so the address of `parse` given to expat stays the same for the
// life of the stream.
struct XmlStream::State {
    Parse parse;
    bool failed = false;

    ~State() {
        if (parse.parser != nullptr) {
            XML_ParserFree(parse.parser);
        }
    }

    bool Run(const char* bytes, std::size_t size, bool last) {
        if (XML_Parse(parse.parser, bytes, static_cast<int>(size), last ? 1 : 0) ==
            XML_STATUS_ERROR) {
            // A reason set by a callback is kept: expat itself would only report that the parse
            // was aborted.
            if (parse.failure.empty()) {
                parse.failure = "line " + std::to_string(XML_GetCurrentLineNumber(parse.parser)) +
                                ": " + XML_ErrorString(XML_GetErrorCode(parse.parser));
            }
            failed = true;
        }
        return !failed;
    }
};

XmlStream::XmlStream(XmlReader& reader, std::size_t maxText) : state_(std::make_unique<State>()) {
    Parse& parse = state_->parse;
    parse.parser = XML_ParserCreate(nullptr);
    if (parse.parser == nullptr) {
        parse.failure = "not enough memory to read it";
        state_->failed = true;
        return;
    }
    parse.reader = &reader;
    parse.maxText = maxText;
    XML_SetUserData(parse.parser, &parse);
    XML_SetElementHandler(parse.parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parse.parser, OnText);
    XML_SetEntityDeclHandler(parse.parser, OnEntity);
}

XmlStream::~XmlStream() = default;

bool XmlStream::Feed(std::string_view piece) {
    // XML_Parse takes its length as an int, so a large piece goes in by chunks: 2.5 MiB as 1, 1
    // and 0.5 MiB.
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    for (std::size_t at = 0; at < piece.size() && !state_->failed; at += kChunk) {
        state_->Run(piece.data() + at, std::min(kChunk, piece.size() - at), false);
    }
    return !state_->failed;
}

bool XmlStream::Finish(std::string& error) {
    if (!state_->failed) {
        // The empty last call tells expat that the document is over; an element still open shows
        // up as an error only here.
        state_->Run(nullptr, 0, true);
    }
    if (state_->failed || !state_->parse.failure.empty()) {
        error = state_->parse.failure;
        return false;
    }
    return true;
}

bool ParseXml(std::string_view xml, XmlReader& reader, std::size_t maxText, std::string& error) {
    XmlStream stream(reader, maxText);
    // The result can be dropped, since Finish reports the same failure.
    stream.Feed(xml);
    return stream.Finish(error);
}

const char* XmlAttribute(const char** attributes, std::string_view name) {
    // Expat's array runs name, value, name, value and ends with a null pointer. The value returned
    // belongs to expat and lasts only as long as the callback.
    for (int i = 0; attributes != nullptr && attributes[i] != nullptr; i += 2) {
        if (LocalName(attributes[i]) == name) {
            return attributes[i + 1];
        }
    }
    return nullptr;
}

bool ParseXmlNumber(std::string_view text, double& value) {
    text = TrimWhiteSpace(text);
    if (text.empty()) {
        return false;
    }
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars takes a leading minus but no plus.
    if (*first == '+') {
        ++first;
    }
    const auto result = std::from_chars(first, last, value);
    // All of the text must be used, so "12abc" fails, and "inf" and "nan", which from_chars reads,
    // fail too. `value` may have been written even when the result is false.
    return result.ec == std::errc() && result.ptr == last && std::isfinite(value);
}

bool ParseXmlNumbers(std::string_view text, std::size_t limit, std::vector<double>& values,
                     std::string& error) {
    // Room for every value at once: a list grown by doubling would hold its
    // old and new copies together, twice the values, at each step.
    std::size_t count = 0;
    bool blank = true;
    for (const char c : text) {
        const bool isBlank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        // Counts the steps from blank to non-blank: "1 2  3" gives 3.
        count += blank && !isBlank ? 1 : 0;
        blank = isBlank;
    }
    values.reserve(values.size() + std::min(count, limit));
    std::size_t at = 0;
    while (true) {
        at = text.find_first_not_of(" \t\r\n", at);
        if (at == std::string_view::npos) {
            return true;
        }
        std::size_t end = text.find_first_of(" \t\r\n", at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        double value = 0;
        if (!ParseXmlNumber(text.substr(at, end - at), value)) {
            error = "value " + std::to_string(values.size() + 1) + " \"" +
                    std::string(text.substr(at, std::min<std::size_t>(end - at, 40))) +
                    "\" is not a number";
            return false;
        }
        // Exactly `limit` values pass and the next one fails. Values read before a failure stay in
        // the list.
        if (values.size() >= limit) {
            error = "more than " + std::to_string(limit) + " values";
            return false;
        }
        values.push_back(value);
        at = end;
    }
}

}  // namespace lemvo
