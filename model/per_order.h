#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <optional>
#include <stdexcept>

namespace lemvo {

// The basal orders are numbered 1 ... 8.
inline constexpr int kOrderCount = 8;

// One basal order's number, 1 ... 8. It is made from an int only explicitly and
// only in range (std::out_of_range otherwise, a compile error in a constant
// expression), so a loop counting from 0 cannot index per-order values unseen.
class Order {
  public:
    constexpr explicit Order(int number) : number_(number) {
        if (number < 1 || number > kOrderCount)
            throw std::out_of_range("an order number lies in 1 ... 8");
    }

    // The order of `number`, or none when it is not 1 ... 8 (a number read from a
    // file or a fit).
    static constexpr std::optional<Order> Of(int number) {
        if (number < 1 || number > kOrderCount)
            return std::nullopt;
        return Order(number);
    }

    // The order shown in table row `row` (0 ... 7): the rows list orders 1 ... 8.
    static constexpr Order AtRow(int row) { return Order(row + 1); }

    constexpr int Number() const { return number_; }
    // The table row (0 ... 7) that shows this order.
    constexpr int Row() const { return number_ - 1; }

    friend constexpr bool operator==(Order, Order) = default;
    friend constexpr auto operator<=>(Order, Order) = default;

  private:
    int number_;
};

// The orders 1 ... 8 in ascending number: `for (const Order l : kOrders)`.
class OrderRange {
  public:
    class iterator {
      public:
        constexpr explicit iterator(int number) : number_(number) {}
        constexpr Order operator*() const { return Order(number_); }
        constexpr iterator& operator++() {
            ++number_;
            return *this;
        }
        friend constexpr bool operator==(iterator, iterator) = default;

      private:
        int number_;
    };
    constexpr iterator begin() const { return iterator(1); }
    constexpr iterator end() const { return iterator(kOrderCount + 1); }
};
inline constexpr OrderRange kOrders{};

// One value per basal order, indexed by the order itself: values[Order(3)] is
// order 3's. Braces list the values of orders 1 ... 8 in turn; iterating visits
// them in that order.
template <typename T>
struct PerOrder {
    using value_type = T;
    using iterator = typename std::array<T, kOrderCount>::iterator;
    using const_iterator = typename std::array<T, kOrderCount>::const_iterator;

    constexpr T& operator[](Order l) { return byOrder_[static_cast<std::size_t>(l.Row())]; }
    constexpr const T& operator[](Order l) const {
        return byOrder_[static_cast<std::size_t>(l.Row())];
    }

    constexpr iterator begin() { return byOrder_.begin(); }
    constexpr iterator end() { return byOrder_.end(); }
    constexpr const_iterator begin() const { return byOrder_.begin(); }
    constexpr const_iterator end() const { return byOrder_.end(); }
    static constexpr std::size_t size() { return kOrderCount; }
    constexpr void fill(const T& value) { byOrder_.fill(value); }

    friend constexpr bool operator==(const PerOrder&, const PerOrder&) = default;

    // Public only so that braces can list the values; reach them through an Order.
    std::array<T, kOrderCount> byOrder_{};
};

}  // namespace lemvo
