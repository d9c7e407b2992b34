#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lemvo {

// Text-mode reading as all the program's formats use it: every CR byte is
// dropped, and the data end at the first Ctrl-Z (0x1A) byte.
//
// A file is read in chunks as the readers need them, so a large or endless
// file costs no more than the few lines the formats take from it.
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
    // A zero byte counts as a stored character but ends the text, as it ends the
    // zero-terminated buffer the formats were designed around.
    std::string ReadLine(int maxChars);

    // Extracts one number (white space skipped; sign, digits, point, exponent).
    // Once an extraction fails the reader stays failed and every later one fails.
    std::optional<float> ReadToken();
    bool failed() const { return failed_; }

  private:
    TextReader() = default;

    // The next character (after CR removal) or -1 at the end of the data.
    int Peek() const;
    void Advance() { ++pos_; }
    // Appends `raw` to the buffer in text mode; stops for good at a Ctrl-Z.
    void AppendFiltered(std::string_view raw) const;
    // Replaces the used-up buffer with the next chunk of the file, if any.
    bool Refill() const;

    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    // Buffer state changes as the file is read lazily, even from const queries.
    mutable std::string data_;
    mutable std::size_t pos_ = 0;
    mutable std::unique_ptr<std::FILE, FileCloser> file_;  // null once the data have ended
    mutable bool readError_ = false;
    bool opened_ = false;
    bool failed_ = false;
};

}  // namespace lemvo
