#pragma once

#include <memory>

#include "drawing/drawing_surface.h"

class QPainter;
class QFont;

namespace lemvo {

struct LogFont;
class Metafile;

// The drawing surface on a QPainter (a window's paint, an image, SVG or PDF).
// The default pen is solid black, one device pixel wide; the default brush solid
// white; the default font the painter's; the text colour black.
//
// The logical mapping is laid over the painter's transform as it was when the
// surface was made, so a caller can place or scale the whole picture first. The
// surface saves the painter's state when it is made and restores it when it
// goes, and leaves the painter's render hints alone.
class PainterSurface : public DrawingSurface {
  public:
    explicit PainterSurface(QPainter& painter);
    ~PainterSurface() override;
    PainterSurface(const PainterSurface&) = delete;
    PainterSurface& operator=(const PainterSurface&) = delete;

    int SetMapMode(int mode) override;
    void SetWindowExt(std::int16_t x, std::int16_t y) override;
    void SetViewportExt(std::int16_t x, std::int16_t y) override;

    HGDIOBJ CreateFontIndirect(const LogFont& font) override;
    HGDIOBJ CreateSolidBrush(Rgb colour) override;
    HGDIOBJ CreatePen(int style, int width, Rgb colour) override;
    HGDIOBJ SelectObject(HGDIOBJ object) override;
    bool DeleteObject(HGDIOBJ object) override;

    unsigned SetTextAlign(unsigned align) override;
    int SetBkMode(int mode) override;

    void Ellipse(std::int16_t left, std::int16_t top, std::int16_t right,
                 std::int16_t bottom) override;
    void MoveTo(std::int16_t x, std::int16_t y) override;
    void LineTo(std::int16_t x, std::int16_t y) override;
    void TextOut(std::int16_t x, std::int16_t y, std::string_view text) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The Qt font that a logical font request gives: the face by name, or else by
// family and pitch (sans-serif: "DejaVu Sans Condensed" or "DejaVu Sans" where
// installed, else the system's sans-serif face); the pixel size chosen so that
// the character cell
// (ascent + descent) is the requested height in logical units.
QFont FontFromLogFont(const LogFont& font);

// Plays a recorded picture onto a painter through a PainterSurface.
void ReplayOnPainter(const Metafile& picture, QPainter& painter);

}  // namespace lemvo
