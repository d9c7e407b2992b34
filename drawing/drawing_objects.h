#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <utility>

#include "drawing/drawing_surface.h"

namespace lemvo {

enum class DrawingObjectKind { kFont, kBrush, kPen };

// The drawing objects of a surface by handle, and the one of each kind that is
// selected. It starts with the three default objects selected; the objects
// created later get handles from kFirstCreatedObject on. `Object` is what the
// surface keeps of each object.
template <typename Object>
class DrawingObjectTable {
  public:
    DrawingObjectTable(Object font, Object brush, Object pen) {
        objects_.emplace(kDefaultFont, Entry{DrawingObjectKind::kFont, std::move(font)});
        objects_.emplace(kDefaultBrush, Entry{DrawingObjectKind::kBrush, std::move(brush)});
        objects_.emplace(kDefaultPen, Entry{DrawingObjectKind::kPen, std::move(pen)});
    }

    HGDIOBJ Add(DrawingObjectKind kind, Object object) {
        const HGDIOBJ handle = next_++;
        objects_.emplace(handle, Entry{kind, std::move(object)});
        return handle;
    }

    // Selects a live object and returns the object of its kind selected
    // before; 0 (and no change) for a handle that names no live object.
    HGDIOBJ Select(HGDIOBJ handle) {
        const auto it = objects_.find(handle);
        if (it == objects_.end()) {
            return 0;
        }
        HGDIOBJ& selected = SelectedOf(it->second.kind);
        const HGDIOBJ previous = selected;
        selected = handle;
        return previous;
    }

    // Deletes a created object that is not selected; false (and nothing
    // deleted) for an unknown handle, a default object or a selected one.
    bool Delete(HGDIOBJ handle) {
        if (handle < kFirstCreatedObject) {
            return false;
        }
        const auto it = objects_.find(handle);
        if (it == objects_.end() || SelectedOf(it->second.kind) == handle) {
            return false;
        }
        objects_.erase(it);
        return true;
    }

    const Object& Selected(DrawingObjectKind kind) const {
        return objects_.at(selected_[static_cast<std::size_t>(kind)]).object;
    }

  private:
    struct Entry {
        DrawingObjectKind kind;
        Object object;
    };

    HGDIOBJ& SelectedOf(DrawingObjectKind kind) {
        return selected_[static_cast<std::size_t>(kind)];
    }

    std::map<HGDIOBJ, Entry> objects_;
    HGDIOBJ next_ = kFirstCreatedObject;
    // Indexed by kind: font, brush, pen.
    std::array<HGDIOBJ, 3> selected_{kDefaultFont, kDefaultBrush, kDefaultPen};
};

}  // namespace lemvo
