#include "platform/system_text.h"

#include <QByteArray>

namespace lemvo {

namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at the start of `bytes`, or 0.
std::size_t SequenceLength(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;  // allowed range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;  // no overlong forms
        } else if (lead == 0xED) {
            high = 0x9F;  // no surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;  // nothing above U+10FFFF
        }
    } else {
        return 0;
    }
    if (bytes.size() < length) {
        return 0;
    }
    const auto second = static_cast<unsigned char>(bytes[1]);
    if (second < low || second > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (!IsContinuation(static_cast<unsigned char>(bytes[i]))) {
            return 0;
        }
    }
    return length;
}

}  // namespace

std::size_t ValidUtf8Length(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t length = SequenceLength(bytes.substr(pos));
        if (length == 0) {
            break;
        }
        pos += length;
    }
    return pos;
}

SystemTextEncoding DetectSystemTextEncoding(std::string_view bytes) {
    return ValidUtf8Length(bytes) == bytes.size() ? SystemTextEncoding::kUtf8
                                                  : SystemTextEncoding::kLatin1;
}

QString FromSystemText(std::string_view bytes) {
    const auto size = static_cast<qsizetype>(bytes.size());
    if (DetectSystemTextEncoding(bytes) == SystemTextEncoding::kUtf8) {
        return QString::fromUtf8(bytes.data(), size);
    }
    return QString::fromLatin1(bytes.data(), size);
}

std::string ToSystemText(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string ToSystemText(const QString& text, SystemTextEncoding encoding) {
    if (encoding == SystemTextEncoding::kLatin1) {
        bool fits = true;
        for (const QChar ch : text) {
            if (ch.unicode() > 0xFF) {
                fits = false;
                break;
            }
        }
        if (fits) {
            const QByteArray bytes = text.toLatin1();
            return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        }
    }
    return ToSystemText(text);
}

}  // namespace lemvo
