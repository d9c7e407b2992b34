#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/drawing_objects.h"
#include "drawing/drawing_surface.h"

namespace lemvo {

// One recorded drawing operation: what was called, with its arguments.
struct MetafileRecord {
    enum class Op {
        kSetMapMode,          // args[0] mode
        kSetWindowExt,        // args[0..1] x, y
        kSetViewportExt,      // args[0..1] x, y
        kCreateFontIndirect,  // object, font
        kCreateSolidBrush,    // object, colour
        kCreatePen,           // object, args[0] style, args[1] width, colour
        kSelectObject,        // object
        kDeleteObject,        // object
        kSetTextAlign,        // args[0] alignment
        kSetBkMode,           // args[0] mode
        kEllipse,             // args[0..3] left, top, right, bottom
        kMoveTo,              // args[0..1] x, y
        kLineTo,              // args[0..1] x, y
        kTextOut,             // args[0..1] x, y, text
    };

    Op op = Op::kSetMapMode;
    std::array<int, 4> args{};
    HGDIOBJ object = 0;  // the object created, selected or deleted
    LogFont font;
    Rgb colour;
    std::string text;

    // One line, e.g. "Ellipse 83 143 91 151" or "TextOut 250 280 \"R = ...\"".
    std::string ToText() const;
    friend bool operator==(const MetafileRecord&, const MetafileRecord&) = default;
};

// A recording drawing surface: it keeps the exact sequence of operations made on
// it and plays them back onto any other surface. Only operations that take
// effect are recorded (a refused extent, an unknown handle or a refused delete
// leaves no record), so a replay does exactly what the recording saw done.
//
// The frame is the size in device units that the picture is meant to fill; the
// recorder sets it, the clipboard and the picture files render at it.
class Metafile : public DrawingSurface {
  public:
    Metafile();
    ~Metafile() override;
    Metafile(const Metafile&);
    Metafile& operator=(const Metafile&);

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

    const std::vector<MetafileRecord>& Records() const { return records_; }
    // The records' texts, one per record, and all of them one per line.
    std::vector<std::string> RecordTexts() const;
    std::string ToText() const;

    // Plays the records onto `target`, mapping the recorded object handles to
    // the ones the target gives out; objects the recording left undeleted are
    // deleted at the end (after the target's defaults are selected again).
    void Replay(DrawingSurface& target) const;

    void SetFrame(int width, int height);
    int FrameWidth() const { return frameWidth_; }
    int FrameHeight() const { return frameHeight_; }

    // Metafiles alive in the program, for tests that check a picture is released.
    static int LiveCount();

  private:
    // A recording keeps no more of an object than its handle and kind.
    struct NoObjectData {};
    // Appends a record of `op` with `args` and gives it for the rest of its fields.
    MetafileRecord& Record(MetafileRecord::Op op, const std::array<int, 4>& args = {});

    std::vector<MetafileRecord> records_;
    // Live objects, the defaults included.
    DrawingObjectTable<NoObjectData> objects_{{}, {}, {}};
    int mapMode_ = MM_TEXT;
    unsigned align_ = TA_LEFT | TA_TOP;
    int bkMode_ = OPAQUE;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
};

}  // namespace lemvo
