/*
 * Converts between system bytes and QString. Bytes that are valid UTF-8 throughout are read as
 * UTF-8, all others as Latin-1, which has a character for every byte value.
 */
#include "platform/system_text.h"

#include <QByteArray>

#include "files/utf8_text.h"

namespace lemvo {

SystemTextEncoding DetectSystemTextEncoding(std::string_view bytes) {
    // The bytes 63 61 66 E9 end in an unfinished sequence, so they are Latin-1 "café"; plain ASCII
    // counts as UTF-8.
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
            // One character beyond Latin-1, such as U+20AC, sends the whole text out as UTF-8,
            // since toLatin1() would lose it.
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
