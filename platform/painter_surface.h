#pragma once

#include <memory>

#include "platform/drawing_surface.h"

class QPainter;

namespace lemvo {

// The drawing surface on a QPainter (a window's paint, an image, SVG or PDF).
// The default pen is solid black, one device pixel wide; the default font the
// painter's; the text colour black.
class PainterSurface : public DrawingSurface {
  public:
    explicit PainterSurface(QPainter& painter);
    ~PainterSurface() override;
    // ... the DrawingSurface operations (implemented in painter_surface.cpp)
  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lemvo
