#include "model/order_q.h"

#include "model/number_text.h"

namespace lemvo {

OrderQTable gOrderQTable;

OrderFloats ComputeOrderQ(float d1, float d2) {
    const float ratio = OrderRatio(d1, d2);
    OrderFloats q{};
    for (int l = 1; l <= kOrderCount; ++l) {
        q[l] = OrderQ(l, ratio);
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
        int index = 1;
        for (int l = 1; l <= kOrderCount; ++l) {
            if (work[l] > best) {
                best = work[l];
                index = l;
            }
        }
        order[k] = index;
        work[index] = 0.0f;
    }
    return order;
}

bool AllOrdersHaveQ(const OrderFloats& q) {
    for (int l = 1; l <= kOrderCount; ++l) {
        if (!std::isfinite(q[l])) {
            return false;
        }
    }
    return true;
}

std::array<std::string, kOrderCount + 1> FormatQTexts(const OrderFloats& q) {
    std::array<std::string, kOrderCount + 1> texts;
    for (int l = 1; l <= kOrderCount; ++l) {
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
