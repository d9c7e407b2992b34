#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/regular_file.h"

namespace lemvo {

// Text-mode reading as all the program's formats use it: every CR byte is
// dropped, and the data end at the first Ctrl-Z (0x1A) byte. One UTF-8 byte
// order mark at the very start, as editors on other systems write one, is
// skipped: it would otherwise become part of the first line or token and cost
// the first order its value.
//
// A file is read in chunks as the readers need them, so a large or endless
// file costs no more than the few lines the formats take from it.
class TextReader {
  public:
    // Why a file could not be opened.
    enum class OpenFailure {
        kNone,
        kSystem,      // the system refused to open or read it (openError() says why)
        kDirectory,   // the name is a directory
        kNotRegular,  // a FIFO, a device or a socket, possibly through a link
    };

    // The reader of a file's bytes; an empty, failed reader when it cannot be
    // opened. Only regular files are read (files/regular_file.h): anything else
    // could block the program for good (a FIFO without a writer) or never end
    // (/dev/zero).
    static TextReader OpenFile(const std::string& path);
    explicit TextReader(std::string_view bytes);

    bool opened() const { return opened_; }
    OpenFailure openFailure() const { return openFailure_; }
    // The system's reason for a kSystem failure (its errno), 0 otherwise.
    int openError() const { return openError_; }
    // Why the file could not be opened, as the messages say it: "it is a
    // directory", "it is not a regular file", or the system's words.
    std::string OpenFailureReason() const;
    bool AtEnd() const;

    // Whether a read error after the first chunk ended the data before the
    // file did: what was read is only the file's start and must not be taken
    // for all of it. It becomes known as the reads reach that point, so a
    // caller asks once it has read what it takes; ReadFailureReason() gives
    // the system's words. (An error in the first chunk is an open failure.)
    bool readFailed() const { return opened_ && readError_; }
    std::string ReadFailureReason() const;

    // Takes characters until an LF (consumed, not stored) or until maxChars are
    // stored (the rest of the line stays for the next read). At the end of the
    // data, or on a reader that could not open its file, the text is empty.
    // A zero byte counts as a stored character but ends the text, as it ends the
    // zero-terminated buffer the formats were designed around.
    std::string ReadLine(int maxChars);

    // Extracts one number (white space skipped; sign, digits, point, exponent).
    // Once an extraction fails the reader stays failed and every later one
    // fails; a number the read error cut short fails too.
    std::optional<float> ReadToken();
    bool failed() const { return failed_; }

  private:
    TextReader() = default;

    // The next character (after CR removal) or -1 at the end of the data.
    int Peek() const;
    void Advance() { ++pos_; }
    // Appends `raw` to the buffer in text mode; stops for good at a Ctrl-Z.
    void AppendFiltered(std::string_view raw) const;
    // The first bytes of the data without a leading byte order mark.
    static std::string_view WithoutByteOrderMark(std::string_view raw);
    // Replaces the used-up buffer with the next chunk of the file, if any.
    bool Refill() const;

    // Buffer state changes as the file is read lazily, even from const queries.
    mutable std::string data_;
    mutable std::size_t pos_ = 0;
    mutable std::unique_ptr<RegularFile> file_;  // null once the data have ended
    mutable bool readError_ = false;
    mutable int readErrno_ = 0;
    mutable std::size_t consumed_ = 0;  // raw bytes taken from the file so far
    bool opened_ = false;
    OpenFailure openFailure_ = OpenFailure::kNone;
    int openError_ = 0;
    bool failed_ = false;
};

}  // namespace lemvo
