#include "ui/fit_notice.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace lemvo {

namespace {

struct Listener {
    int key;
    FitListener call;
};

std::vector<Listener>& Listeners() {
    static std::vector<Listener> listeners;
    return listeners;
}

}  // namespace

int AddFitListener(FitListener listener) {
    static int nextKey = 0;
    Listeners().push_back({++nextKey, std::move(listener)});
    return nextKey;
}

void RemoveFitListener(int key) {
    std::erase_if(Listeners(), [key](const Listener& l) { return l.key == key; });
}

void NotifyFitRecomputed() {
    // A listener may add or remove listeners (a window that closes itself):
    // call a copy, skipping any removed meanwhile.
    const std::vector<Listener> listeners = Listeners();
    for (const Listener& l : listeners) {
        const auto& now = Listeners();
        if (std::any_of(now.begin(), now.end(),
                        [&](const Listener& m) { return m.key == l.key; })) {
            l.call();
        }
    }
}

}  // namespace lemvo
