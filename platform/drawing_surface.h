#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lemvo {

// Logical font request: height in logical units (positive: character cell
// height), weight 100 ... 900, pitch and family as the drawing interface packs
// them (0x22: variable pitch, sans-serif family).
struct LogFont {
    int height = 0;
    int width = 0;
    int escapement = 0;
    int orientation = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charSet = 0;
    int outPrecision = 0;
    int clipPrecision = 0;
    int quality = 0;
    int pitchAndFamily = 0;
    std::string faceName;
};

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

using HGDIOBJ = std::uint32_t;  // 0: none

inline constexpr int MM_TEXT = 1;
inline constexpr int MM_ANISOTROPIC = 8;
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr int PS_SOLID = 0;
inline constexpr unsigned TA_CENTER = 6;  // horizontal centre, top, no update
inline constexpr int CF_METAFILEPICT = 3;

// A 2-D drawing target with logical mapping. Coordinates are 16-bit logical
// units; the mapping takes them through the window extent to the viewport
// extent (origins at 0). Objects are created by the surface, selected into it
// (returning the object selected before) and deleted by their creator.
class DrawingSurface {
  public:
    virtual ~DrawingSurface() = default;

    virtual int SetMapMode(int mode) = 0;
    virtual void SetWindowExt(std::int16_t x, std::int16_t y) = 0;
    virtual void SetViewportExt(std::int16_t x, std::int16_t y) = 0;

    virtual HGDIOBJ CreateFontIndirect(const LogFont& font) = 0;
    virtual HGDIOBJ CreateSolidBrush(Rgb colour) = 0;
    virtual HGDIOBJ CreatePen(int style, int width, Rgb colour) = 0;
    virtual HGDIOBJ SelectObject(HGDIOBJ object) = 0;
    virtual bool DeleteObject(HGDIOBJ object) = 0;

    virtual unsigned SetTextAlign(unsigned align) = 0;
    virtual int SetBkMode(int mode) = 0;

    virtual void Ellipse(std::int16_t left, std::int16_t top, std::int16_t right,
                         std::int16_t bottom) = 0;
    virtual void MoveTo(std::int16_t x, std::int16_t y) = 0;
    virtual void LineTo(std::int16_t x, std::int16_t y) = 0;
    // Text in the program's byte form (UTF-8 where valid, else Latin-1).
    virtual void TextOut(std::int16_t x, std::int16_t y, std::string_view text) = 0;
};

}  // namespace lemvo
