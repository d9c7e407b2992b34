#include "files/text_reader.h"

#include <array>

#include "model/read_number.h"

namespace lemvo {

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kEndOfData = '\x1a';  // Ctrl-Z
constexpr std::size_t kChunkSize = 64 * 1024;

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
    reader.failed_ = true;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return reader;
    }
    reader.file_ = std::move(file);
    reader.Refill();
    // A name that opens but cannot be read (a directory, for one) counts as
    // a file that could not be opened.
    if (reader.readError_) {
        reader.data_.clear();
        return reader;
    }
    reader.opened_ = true;
    reader.failed_ = false;
    return reader;
}

TextReader::TextReader(std::string_view bytes) : opened_(true) {
    AppendFiltered(bytes);
}

void TextReader::AppendFiltered(std::string_view raw) const {
    for (char c : raw) {
        if (c == kEndOfData) {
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
    while (pos_ == data_.size() && file_) {
        data_.clear();
        pos_ = 0;
        std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file_.get());
        if (got == 0) {
            // End of file or a read error: either way the data end here.
            readError_ = std::ferror(file_.get()) != 0;
            file_.reset();
            return false;
        }
        AppendFiltered(std::string_view(chunk.data(), got));
    }
    return pos_ < data_.size();
}

int TextReader::Peek() const {
    if (pos_ == data_.size() && !Refill()) {
        return -1;
    }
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
        digits = takeDigits() || digits;
    }
    if (!digits) {
        failed_ = true;
        return std::nullopt;
    }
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
    // The token is a complete decimal number; ReadNumber gives it the same
    // value (and the same clamping to the float range) as a line read gets.
    return ReadNumber(token);
}

}  // namespace lemvo
