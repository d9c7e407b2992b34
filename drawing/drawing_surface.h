#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lemvo {

// Logical font request: height in logical units (positive: character cell
// height; negative: character height without the internal leading), weight
// 100 ... 900, pitch and family as the drawing interface packs them (low two
// bits the pitch, bits 4 ... 7 the family; 0x22: variable pitch, sans-serif).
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
    friend bool operator==(const LogFont&, const LogFont&) = default;
};

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

using HGDIOBJ = std::uint32_t;  // 0: none

// Every surface starts with these three objects selected and gives them these
// handles, so a recorded picture can select them again on any other surface.
// Objects a surface creates get handles from kFirstCreatedObject on.
inline constexpr HGDIOBJ kDefaultFont = 1;   // the surface's own font
inline constexpr HGDIOBJ kDefaultBrush = 2;  // solid white
inline constexpr HGDIOBJ kDefaultPen = 3;    // solid black, one device pixel
inline constexpr HGDIOBJ kFirstCreatedObject = 16;

inline constexpr int MM_TEXT = 1;
inline constexpr int MM_ANISOTROPIC = 8;
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Pen styles.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;

// Text alignment: one horizontal and one vertical choice, or-ed.
inline constexpr unsigned TA_LEFT = 0;
inline constexpr unsigned TA_RIGHT = 2;
inline constexpr unsigned TA_CENTER = 6;  // horizontal centre (with TA_TOP: value 6)
inline constexpr unsigned TA_TOP = 0;
inline constexpr unsigned TA_BOTTOM = 8;
inline constexpr unsigned TA_BASELINE = 24;

inline constexpr int CF_METAFILEPICT = 3;

// A 2-D drawing target with logical mapping. Coordinates are 16-bit logical
// units; the mapping takes them through the window extent to the viewport
// extent (origins at 0). Objects are created by the surface, selected into it
// (returning the object selected before) and deleted by their creator.
//
// A surface starts in mapping mode MM_TEXT (one logical unit per device unit),
// text alignment TA_LEFT | TA_TOP, background mode OPAQUE (text cells filled
// white), black text, and the three default objects selected.
class DrawingSurface {
  public:
    virtual ~DrawingSurface() = default;

    // Returns the previous mode; 0 (and no change) for a mode it does not know.
    virtual int SetMapMode(int mode) = 0;
    // Extents count only in MM_ANISOTROPIC; a zero extent is refused (no change).
    virtual void SetWindowExt(std::int16_t x, std::int16_t y) = 0;
    virtual void SetViewportExt(std::int16_t x, std::int16_t y) = 0;

    virtual HGDIOBJ CreateFontIndirect(const LogFont& font) = 0;
    virtual HGDIOBJ CreateSolidBrush(Rgb colour) = 0;
    // width in logical units; 0 is one device pixel whatever the mapping.
    virtual HGDIOBJ CreatePen(int style, int width, Rgb colour) = 0;
    // Returns the object of the same kind selected before, or 0 (and no change)
    // for a handle that names no live object.
    virtual HGDIOBJ SelectObject(HGDIOBJ object) = 0;
    // False (and nothing deleted) for an unknown handle, a default object or an
    // object that is still selected.
    virtual bool DeleteObject(HGDIOBJ object) = 0;

    virtual unsigned SetTextAlign(unsigned align) = 0;
    virtual int SetBkMode(int mode) = 0;

    // Outline with the pen, filled with the brush; right and bottom are exclusive.
    virtual void Ellipse(std::int16_t left, std::int16_t top, std::int16_t right,
                         std::int16_t bottom) = 0;
    virtual void MoveTo(std::int16_t x, std::int16_t y) = 0;
    // A line with the pen from the current position; the end becomes current.
    virtual void LineTo(std::int16_t x, std::int16_t y) = 0;
    // Text in the program's byte form (UTF-8 where valid, else Latin-1), placed
    // by the text alignment at (x, y).
    virtual void TextOut(std::int16_t x, std::int16_t y, std::string_view text) = 0;
};

}  // namespace lemvo
