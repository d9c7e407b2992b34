#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lemvo {

// Text-mode reading as all the program's formats use it: every CR byte is
// dropped, and the data end at the first Ctrl-Z (0x1A) byte.
class TextReader {
  public:
    // The reader of a file's bytes; an empty, failed reader when it cannot be opened.
    static TextReader OpenFile(const std::string& path);
    explicit TextReader(std::string_view bytes);

    bool opened() const { return opened_; }
    bool AtEnd() const;

    // Takes characters until an LF (consumed, not stored) or until maxChars are
    // stored (the rest of the line stays for the next read). At the end of the
    // data, or on a reader that could not open its file, the text is empty.
    std::string ReadLine(int maxChars);

    // Extracts one number (white space skipped; sign, digits, point, exponent).
    // Once an extraction fails the reader stays failed and every later one fails.
    std::optional<float> ReadToken();
    bool failed() const { return failed_; }

  private:
    TextReader() = default;
    std::string data_;
    std::size_t pos_ = 0;
    bool opened_ = false;
    bool failed_ = false;
};

}  // namespace lemvo
