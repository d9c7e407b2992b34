#include "model/order_q.h"

#include "model/number_text.h"

namespace lemvo {

OrderQTable gOrderQTable;

OrderFloats ComputeOrderQ(float d1, float d2) {
    const float ratio = OrderRatio(d1, d2);
    OrderFloats q{};
    for (const Order l : kOrders) {
        q[l] = OrderQ(l.Number(), ratio);
    }
    return q;
}

OrderNumbers RankOrders(const OrderFloats& q) {
    OrderFloats work = q;
    OrderNumbers order{};
    for (int k = 1; k <= kOrderCount; ++k) {
        // A ranked order's work value is 0, below the start value, so it is
        // never picked again; a Q that is not a number is never picked either.
        float best = 1.0e-5f;
        Order index(1);
        for (const Order l : kOrders) {
            if (work[l] > best) {
                best = work[l];
                index = l;
            }
        }
        order[k] = index.Number();
        work[index] = 0.0f;
    }
    return order;
}

bool AllOrdersHaveQ(const OrderFloats& q) {
    for (const float value : q) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    return true;
}

PerOrder<std::string> FormatQTexts(const OrderFloats& q) {
    PerOrder<std::string> texts;
    for (const Order l : kOrders) {
        texts[l] = FormatFixed3(q[l]);
    }
    return texts;
}

std::array<std::string, kOrderCount + 1> FormatRankTexts(const OrderFloats& q,
                                                         const OrderNumbers& order) {
    // A ranking over a Q that is not available would be meaningless.
    const bool available = AllOrdersHaveQ(q);
    std::array<std::string, kOrderCount + 1> texts;
    for (int k = 1; k <= kOrderCount; ++k) {
        texts[k] = available ? FormatOrderLabel(order[k]) : std::string(kNotAvailableText);
    }
    return texts;
}

}  // namespace lemvo
