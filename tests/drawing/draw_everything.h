#pragma once

// Every kind of drawing operation: a scaled mapping, fonts, brushes, pens of
// both kinds, the alignments, both background modes and texts in UTF-8 and in
// Latin-1.

#include "drawing/drawing_surface.h"

namespace lemvo::test {

inline void DrawEverything(DrawingSurface& s) {
    s.SetMapMode(MM_ANISOTROPIC);
    s.SetWindowExt(390, 234);
    s.SetViewportExt(320, 200);
    LogFont bold;
    bold.height = 16;
    bold.weight = 700;
    bold.pitchAndFamily = 0x22;
    const HGDIOBJ font = s.CreateFontIndirect(bold);
    const HGDIOBJ oldFont = s.SelectObject(font);
    s.SetTextAlign(TA_CENTER);
    s.TextOut(100, 10, "opaque ßcosØ Å");
    s.SetBkMode(TRANSPARENT);
    s.SetTextAlign(TA_RIGHT | TA_BASELINE);
    s.TextOut(380, 60, "right \xC5 \xB4");  // Latin-1 bytes
    const HGDIOBJ brush = s.CreateSolidBrush({255, 0, 0});
    const HGDIOBJ oldBrush = s.SelectObject(brush);
    s.Ellipse(20, 80, 60, 120);
    s.Ellipse(70, 80, 30, 100);  // corners given the other way round
    s.SelectObject(oldBrush);
    s.DeleteObject(brush);
    s.MoveTo(0, 150);
    s.LineTo(390, 150);
    s.LineTo(200, 0);
    const HGDIOBJ pen = s.CreatePen(PS_SOLID, 3, {0, 0, 255});
    const HGDIOBJ oldPen = s.SelectObject(pen);
    s.MoveTo(10, 230);
    s.LineTo(380, 170);
    const HGDIOBJ dashed = s.CreatePen(PS_DASH, 0, {0, 128, 0});
    s.SelectObject(dashed);
    s.LineTo(10, 170);
    s.SelectObject(oldPen);
    s.DeleteObject(pen);
    s.DeleteObject(dashed);
    s.SelectObject(oldFont);
    s.DeleteObject(font);
}

}  // namespace lemvo::test
