/*
 * Keeps the content of the last save or open as a baseline and sorts the present content by
 * comparing the two texts in full.
 */
#include "files/unsaved_work.h"

#include <utility>

namespace lemvo {

void UnsavedWork::Settle(std::string content, bool saved) {
    baseline_ = std::move(content);
    saved_ = saved;
}

void UnsavedWork::Forget() {
    baseline_.reset();
    saved_ = false;
}

WorkKind UnsavedWork::Of(const std::string& content, bool holdsAnything) const {
    if (!holdsAnything) {
        return WorkKind::kNone;
    }
    if (baseline_ && *baseline_ == content) {
        return saved_ ? WorkKind::kNone : WorkKind::kReopenable;
    }
    return WorkKind::kOwn;
}

bool UnsavedWork::AsksBefore(WorkKind kind, Leaving leaving) {
    switch (kind) {
        case WorkKind::kNone:
            return false;
        case WorkKind::kReopenable:
            return leaving == Leaving::kWindowGoes;
        case WorkKind::kOwn:
            return true;
    }
    // Reached only by a value outside the enumerators; asking is the answer that loses nothing.
    return true;
}

}  // namespace lemvo
