#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace lemvo::fuzz {

// Takes values from the front of a fuzz input, zeros once it is used up.
class Take {
  public:
    Take(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    template <typename T>
    T Value() {
        T value{};
        const std::size_t n = std::min(sizeof value, size_ - pos_);
        std::memcpy(&value, data_ + pos_, n);
        pos_ += n;
        return value;
    }
    // A text of at most `most` bytes, its length taken from the input first.
    std::string Text(std::size_t most) {
        const std::size_t n =
            std::min<std::size_t>(Value<std::uint8_t>() % (most + 1), size_ - pos_);
        std::string text(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return text;
    }
    std::string Rest() {
        std::string text(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
        pos_ = size_;
        return text;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace lemvo::fuzz
