/*
 * Turns the bytes of a file, of standard input or of memory into filtered text and hands it out
 * line by line or number by number. Opening a file loads its first chunk at once, so one that
 * cannot be read is refused there and not in the middle of parsing. Lines and numbers both go
 * through Peek and Advance over one shared buffer and position, and Peek calls Refill when that
 * buffer is used up.
 */
#include "files/text_reader.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "files/standard_input.h"
#include "model/read_number.h"

namespace lemvo {

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kEndOfData = '\x1a';  // Ctrl-Z
constexpr std::size_t kChunkSize = 64 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The standard white-space class of the "C" locale, independent of the
// process's locale.
bool IsWhiteSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}

}  // namespace

TextReader TextReader::OpenFile(const std::string& path) {
    TextReader reader;
    // Failed until the first chunk is in, so a reader refused below also fails every ReadToken.
    reader.failed_ = true;
    auto refuse = [&reader](OpenFailure failure, int error) {
        reader.openFailure_ = failure;
        reader.openError_ = failure == OpenFailure::kSystem ? error : 0;
        // The reader is captured by reference and owns a unique_ptr, which cannot be copied, so it
        // must be moved out.
        return std::move(reader);
    };
    // "-" is standard input, read whole once (files/standard_input.h).
    if (IsStandardInputName(path)) {
        const StandardInput& input = ReadStandardInput();
        if (!input.ok) {
            return refuse(OpenFailure::kSystem, input.error);
        }
        return TextReader(input.bytes);
    }
    auto file = std::make_unique<RegularFile>(path);
    switch (file->failure()) {
        case RegularFile::Failure::kNone:
            break;
        case RegularFile::Failure::kDirectory:
            return refuse(OpenFailure::kDirectory, 0);
        case RegularFile::Failure::kNotRegular:
            return refuse(OpenFailure::kNotRegular, 0);
        case RegularFile::Failure::kMissing:
        case RegularFile::Failure::kPermission:
        case RegularFile::Failure::kSystem:
            return refuse(OpenFailure::kSystem, file->errorNumber());
    }
    reader.file_ = std::move(file);
    reader.Refill();
    if (reader.readError_) {
        // Drops what arrived before the error, so a refused reader holds no partial text.
        reader.data_.clear();
        reader.pos_ = 0;
        return refuse(OpenFailure::kSystem, reader.readErrno_);
    }
    reader.opened_ = true;
    reader.failed_ = false;
    return reader;
}

std::string TextReader::OpenFailureReason() const {
    switch (openFailure_) {
        case OpenFailure::kDirectory:
            return "it is a directory";
        case OpenFailure::kNotRegular:
            return "it is not a regular file";
        case OpenFailure::kSystem:
        case OpenFailure::kNone:
            break;
    }
    return std::strerror(openError_);
}

std::string TextReader::ReadFailureReason() const {
    return std::strerror(readErrno_);
}

TextReader::TextReader(std::string_view bytes) : opened_(true) {
    AppendFiltered(WithoutByteOrderMark(bytes));
}

std::string_view TextReader::WithoutByteOrderMark(std::string_view raw) {
    if (raw.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        raw.remove_prefix(kByteOrderMark.size());
    }
    return raw;
}

void TextReader::AppendFiltered(std::string_view raw) const {
    for (char c : raw) {
        if (c == kEndOfData) {
            // Without its file, Refill cannot bring in anything behind the Ctrl-Z.
            file_.reset();
            return;
        }
        if (c != kCarriageReturn) {
            data_.push_back(c);
        }
    }
}

bool TextReader::Refill() const {
    std::array<char, kChunkSize> chunk;
    // Loops because a chunk can filter down to nothing, for example one of CR bytes only, while
    // the file still has data.
    while (pos_ == data_.size() && file_) {
        const bool first = consumed_ == 0;
        data_.clear();
        pos_ = 0;
        // A whole chunk unless the file ends first, so a mark at its start is
        // never split.
        const std::size_t got = file_->Fill(chunk.data(), chunk.size());
        // Asked before the filtering, which may already release the file.
        if (file_->errorNumber() != 0) {
            readError_ = true;
            readErrno_ = file_->errorNumber();
        }
        consumed_ += got;
        const std::string_view raw(chunk.data(), got);
        AppendFiltered(first ? WithoutByteOrderMark(raw) : raw);
        // At the end of the file or a read error the data end here.
        if (got < chunk.size()) {
            file_.reset();
        }
    }
    return pos_ < data_.size();
}

int TextReader::Peek() const {
    if (pos_ == data_.size() && !Refill()) {
        return -1;
    }
    // Unsigned, so the byte 0xFF comes out as 255 and not as the -1 that means the end.
    return static_cast<unsigned char>(data_[pos_]);
}

bool TextReader::AtEnd() const {
    return !opened_ || Peek() < 0;
}

std::string TextReader::ReadLine(int maxChars) {
    std::string text;
    if (!opened_) {
        return text;
    }
    bool terminated = false;
    // The LF is looked for only while there is room: with maxChars 5, "abcde\n" gives "abcde" and
    // the next read gives an empty text. Characters behind a zero byte are still taken and
    // counted, so with maxChars 4 "ab\0cd" gives "ab" and leaves "d".
    for (int stored = 0; stored < maxChars; ++stored) {
        int c = Peek();
        if (c < 0) {
            break;
        }
        Advance();
        if (c == '\n') {
            break;
        }
        if (c == '\0') {
            terminated = true;
        }
        if (!terminated) {
            text.push_back(static_cast<char>(c));
        }
    }
    return text;
}

std::optional<float> TextReader::ReadToken() {
    if (failed_ || !opened_) {
        failed_ = true;
        return std::nullopt;
    }
    while (IsWhiteSpace(Peek())) {
        Advance();
    }
    std::string token;
    auto take = [&] {
        token.push_back(static_cast<char>(Peek()));
        Advance();
    };
    auto takeDigits = [&] {
        bool any = false;
        while (IsDigit(Peek())) {
            take();
            any = true;
        }
        return any;
    };

    if (Peek() == '+' || Peek() == '-') {
        take();
    }
    bool digits = takeDigits();
    if (Peek() == '.') {
        take();
        // The call stands first because || would skip it once digits is true, leaving the 5 of
        // "2.5" unread. Digits on either side are enough: "5." and ".5" pass, "." alone fails.
        digits = takeDigits() || digits;
    }
    if (!digits) {
        failed_ = true;
        return std::nullopt;
    }
    // An exponent mark commits the number to an exponent, so "5e" fails instead of giving 5.
    if (Peek() == 'e' || Peek() == 'E') {
        take();
        if (Peek() == '+' || Peek() == '-') {
            take();
        }
        if (!takeDigits()) {
            failed_ = true;
            return std::nullopt;
        }
    }
    // Looking past the last digit may have loaded the next chunk and met the error there; the 12
    // left of a 123 must not pass for a whole number.
    if (readError_) {
        failed_ = true;
        return std::nullopt;
    }
    // The token is a complete decimal number; ReadNumber gives it the same
    // value (and the same clamping to the float range) as a line read gets.
    return ReadNumber(token);
}

}  // namespace lemvo
