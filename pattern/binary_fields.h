#pragma once

// Fields of the binary instrument formats, read from bytes the caller has
// already checked to hold them.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace lemvo {

// A little-endian number of type T at byte `at`.
template <typename T>
T BinaryField(std::string_view bytes, std::size_t at) {
    T value{};
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// A text of fixed width at byte `at`, ending at its first NUL.
inline std::string BinaryTextField(std::string_view bytes, std::size_t at, std::size_t width) {
    const std::string_view field = bytes.substr(at, width);
    return std::string(field.substr(0, field.find('\0')));
}

}  // namespace lemvo
