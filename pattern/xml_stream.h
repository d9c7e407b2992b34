#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lemvo {

// What a streamed XML document tells its reader, one element at a time. Nothing
// of the document is kept but the open elements' names and the text of the
// elements the reader asks for, so a document of many scans costs the memory
// of the one kept.
class XmlReader {
  public:
    virtual ~XmlReader() = default;
    // An element opens; `path` holds the names of the elements around it (without
    // namespace prefixes), its own last. Returns whether its text is wanted.
    virtual bool Open(const std::vector<std::string>& path, const char** attributes) = 0;
    // The element closes; `text` is its text when it was wanted, else empty.
    virtual void Close(const std::vector<std::string>& path, std::string& text) = 0;

    // Stops the parse: the reason is the parse's failure.
    void Stop(std::string reason) { stopReason_ = std::move(reason); }
    const std::string& StopReason() const { return stopReason_; }

  private:
    std::string stopReason_;
};

// Elements nested deeper than this are refused: real instrument files nest a
// dozen levels.
inline constexpr int kMaxXmlNesting = 256;

// Parses `xml` with `reader`, numbers left to the reader (see ParseXmlNumber).
// Refuses nesting beyond kMaxXmlNesting, a wanted text longer than `maxText`
// bytes, entity declarations (no entity expansion) and malformed XML, with the
// reason in `error` ("line 3: mismatched tag").
bool ParseXml(std::string_view xml, XmlReader& reader, std::size_t maxText, std::string& error);

// ParseXml over a document that arrives in pieces, none of them kept: Feed each
// in turn, then Finish.
class XmlStream {
  public:
    XmlStream(XmlReader& reader, std::size_t maxText);
    ~XmlStream();
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    // Parses the next piece; false once the document has failed (the rest is
    // then ignored).
    bool Feed(std::string_view piece);
    // Ends the document; false with ParseXml's reason when it failed.
    bool Finish(std::string& error);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The value of attribute `name` among expat's name/value pairs, or nullptr.
const char* XmlAttribute(const char** attributes, std::string_view name);

// A number written in an XML text or attribute, read in the C conventions (a
// decimal point whatever the locale), blanks around it allowed.
bool ParseXmlNumber(std::string_view text, double& value);

// The blank-separated numbers of a list text appended to `values`; stops with
// false at the first that is not a number, or beyond `limit` values, with the
// reason in `error`.
bool ParseXmlNumbers(std::string_view text, std::size_t limit, std::vector<double>& values,
                     std::string& error);

}  // namespace lemvo
