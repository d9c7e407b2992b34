/*
 * Keeps a drawing as a list of records instead of painting it: the drawing calls append a record
 * with their arguments, and the list can be printed as text or run again on another surface.
 * Modes, alignment and selected objects are tracked beside the list, so callers get the previous
 * values a real surface would return. Calls refused by the checks here leave no record. Handles in
 * the records are the picture's own numbers, which Replay translates to those of its target.
 */
#include "drawing/metafile.h"

#include <cstdio>
#include <map>

namespace lemvo {

namespace {

// Raised by both constructors and lowered by the destructor, so it follows the pictures in
// existence, not the drawings made.
int gLiveMetafiles = 0;

// Texts are built by appending to a named string: GCC 12 warns falsely
// (-Wrestrict) about a literal joined to a temporary string.
std::string Handle(HGDIOBJ object) {
    std::string text = "#";
    text += std::to_string(object);
    return text;
}

// The channels are bytes, but std::to_string promotes them to int, so red prints as "255 0 0" and
// not as characters.
std::string Colour(Rgb colour) {
    return std::to_string(colour.r) + " " + std::to_string(colour.g) + " " +
           std::to_string(colour.b);
}

// The text in double quotes; quotes, backslashes and control bytes escaped.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the < 0x20 test
        // below. Through unsigned char they stay as they are, so UTF-8 text remains readable in
        // the output.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            // Backslash, x, two hex digits and the terminator take five bytes; a line feed becomes
            // \x0A, which keeps each record on one line.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// Pads to two digits, so 5 gives 0x05. A negative value is printed as its unsigned bit pattern, at
// most eight digits for a 32-bit int, which still fits the buffer.
std::string Hex(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
    return text;
}

std::string FontText(const LogFont& f) {
    return "height " + std::to_string(f.height) + " width " + std::to_string(f.width) +
           " escapement " + std::to_string(f.escapement) + " orientation " +
           std::to_string(f.orientation) + " weight " + std::to_string(f.weight) + " italic " +
           std::to_string(f.italic) + " underline " + std::to_string(f.underline) + " strikeOut " +
           std::to_string(f.strikeOut) + " charSet " + std::to_string(f.charSet) +
           " outPrecision " + std::to_string(f.outPrecision) + " clipPrecision " +
           std::to_string(f.clipPrecision) + " quality " + std::to_string(f.quality) +
           " pitchAndFamily " + Hex(f.pitchAndFamily) + " face " + Quoted(f.faceName);
}

// Puts a space before each number, so callers join it straight to the operation name: 500 and 300
// give " 500 300". The count must not exceed the four slots of args.
std::string Args(const MetafileRecord& r, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += ' ';
        text += std::to_string(r.args[static_cast<std::size_t>(i)]);
    }
    return text;
}

}  // namespace

// Prints just the fields its operation fills in. The plot's pen, third object created on a fresh
// picture, reads "CreatePen #18 style 0 width 2 colour 0 0 255".
std::string MetafileRecord::ToText() const {
    using enum Op;
    switch (op) {
        case kSetMapMode:
            return "SetMapMode" + Args(*this, 1);
        case kSetWindowExt:
            return "SetWindowExt" + Args(*this, 2);
        case kSetViewportExt:
            return "SetViewportExt" + Args(*this, 2);
        case kCreateFontIndirect:
            return "CreateFontIndirect " + Handle(object) + " " + FontText(font);
        case kCreateSolidBrush:
            return "CreateSolidBrush " + Handle(object) + " " + Colour(colour);
        case kCreatePen:
            return "CreatePen " + Handle(object) + " style " + std::to_string(args[0]) + " width " +
                   std::to_string(args[1]) + " colour " + Colour(colour);
        case kSelectObject:
            return "SelectObject " + Handle(object);
        case kDeleteObject:
            return "DeleteObject " + Handle(object);
        case kSetTextAlign:
            return "SetTextAlign" + Args(*this, 1);
        case kSetBkMode:
            return "SetBkMode" + Args(*this, 1);
        case kEllipse:
            return "Ellipse" + Args(*this, 4);
        case kMoveTo:
            return "MoveTo" + Args(*this, 2);
        case kLineTo:
            return "LineTo" + Args(*this, 2);
        case kTextOut:
            return "TextOut" + Args(*this, 2) + " " + Quoted(text);
    }
    // Reached only when op holds none of the values listed above.
    return "?";
}

Metafile::Metafile() {
    ++gLiveMetafiles;
}

Metafile::~Metafile() {
    --gLiveMetafiles;
}

// Written out because a copy is one more live picture to count. A new data member has to be added
// to this list too, or copies would silently start with its default. Copying objects_ lets the
// copy go on creating and deleting objects under the same handles.
Metafile::Metafile(const Metafile& other)
    : records_(other.records_),
      objects_(other.objects_),
      mapMode_(other.mapMode_),
      align_(other.align_),
      bkMode_(other.bkMode_),
      frameWidth_(other.frameWidth_),
      frameHeight_(other.frameHeight_) {
    ++gLiveMetafiles;
}

// Both sides are already counted, so assignment leaves the live count alone.
Metafile& Metafile::operator=(const Metafile& other) = default;

int Metafile::LiveCount() {
    return gLiveMetafiles;
}

// Callers fill the remaining fields through the returned reference at once, before another record
// is appended.
MetafileRecord& Metafile::Record(MetafileRecord::Op op, const std::array<int, 4>& args) {
    MetafileRecord& r = records_.emplace_back();
    r.op = op;
    r.args = args;
    return r;
}

// A refused mode returns before anything is recorded. Setting the current mode again does add a
// record.
int Metafile::SetMapMode(int mode) {
    if (mode != MM_TEXT && mode != MM_ANISOTROPIC) {
        return 0;
    }
    Record(MetafileRecord::Op::kSetMapMode, {mode, 0, 0, 0});
    const int previous = mapMode_;
    mapMode_ = mode;
    return previous;
}

void Metafile::SetWindowExt(std::int16_t x, std::int16_t y) {
    if (x == 0 || y == 0) {
        return;
    }
    Record(MetafileRecord::Op::kSetWindowExt, {x, y, 0, 0});
}

void Metafile::SetViewportExt(std::int16_t x, std::int16_t y) {
    if (x == 0 || y == 0) {
        return;
    }
    Record(MetafileRecord::Op::kSetViewportExt, {x, y, 0, 0});
}

// The table gets an empty value because the picture needs only the handle and its kind there; the
// font itself stays in the record, where Replay reads it.
HGDIOBJ Metafile::CreateFontIndirect(const LogFont& font) {
    MetafileRecord& r = Record(MetafileRecord::Op::kCreateFontIndirect);
    r.object = objects_.Add(DrawingObjectKind::kFont, {});
    r.font = font;
    return r.object;
}

HGDIOBJ Metafile::CreateSolidBrush(Rgb colour) {
    MetafileRecord& r = Record(MetafileRecord::Op::kCreateSolidBrush);
    r.object = objects_.Add(DrawingObjectKind::kBrush, {});
    r.colour = colour;
    return r.object;
}

HGDIOBJ Metafile::CreatePen(int style, int width, Rgb colour) {
    MetafileRecord& r = Record(MetafileRecord::Op::kCreatePen, {style, width, 0, 0});
    r.object = objects_.Add(DrawingObjectKind::kPen, {});
    r.colour = colour;
    return r.object;
}

HGDIOBJ Metafile::SelectObject(HGDIOBJ object) {
    // Zero can only mean a dead handle: each kind starts with a default object selected, so a
    // successful selection returns a nonzero previous handle.
    const HGDIOBJ previous = objects_.Select(object);
    if (previous != 0) {
        Record(MetafileRecord::Op::kSelectObject).object = object;
    }
    return previous;
}

bool Metafile::DeleteObject(HGDIOBJ object) {
    // A selected object is refused, so a caller has to select another of its kind first, as
    // DrawPlot does with the old brush, font and pen.
    if (!objects_.Delete(object)) {
        return false;
    }
    Record(MetafileRecord::Op::kDeleteObject).object = object;
    return true;
}

// The flags are stored unchecked as an int and turned back to unsigned in Replay.
unsigned Metafile::SetTextAlign(unsigned align) {
    Record(MetafileRecord::Op::kSetTextAlign, {static_cast<int>(align), 0, 0, 0});
    const unsigned previous = align_;
    align_ = align;
    return previous;
}

int Metafile::SetBkMode(int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE) {
        return 0;
    }
    Record(MetafileRecord::Op::kSetBkMode, {mode, 0, 0, 0});
    const int previous = bkMode_;
    bkMode_ = mode;
    return previous;
}

void Metafile::Ellipse(std::int16_t left, std::int16_t top, std::int16_t right,
                       std::int16_t bottom) {
    Record(MetafileRecord::Op::kEllipse, {left, top, right, bottom});
}

// The current position is not tracked here. LineTo stores only its end, so a line's start depends
// on the order of the records.
void Metafile::MoveTo(std::int16_t x, std::int16_t y) {
    Record(MetafileRecord::Op::kMoveTo, {x, y, 0, 0});
}

void Metafile::LineTo(std::int16_t x, std::int16_t y) {
    Record(MetafileRecord::Op::kLineTo, {x, y, 0, 0});
}

void Metafile::TextOut(std::int16_t x, std::int16_t y, std::string_view text) {
    // The text is copied because the view may refer to a temporary, such as the legend string
    // DrawPlot passes, which is gone after the call.
    Record(MetafileRecord::Op::kTextOut, {x, y, 0, 0}).text = std::string(text);
}

std::vector<std::string> Metafile::RecordTexts() const {
    std::vector<std::string> texts;
    texts.reserve(records_.size());
    for (const MetafileRecord& r : records_) {
        texts.push_back(r.ToText());
    }
    return texts;
}

std::string Metafile::ToText() const {
    std::string text;
    for (const MetafileRecord& r : records_) {
        text += r.ToText();
        text += '\n';
    }
    return text;
}

// Repeats the records in order on the target, starting from whatever state it is in; the modes,
// extents and alignment they set remain afterwards. The target must not be this picture, since its
// calls would append to the list being walked.
void Metafile::Replay(DrawingSurface& target) const {
    // Recorded handle -> the target's handle for the same object.
    std::map<HGDIOBJ, HGDIOBJ> handles{
        {kDefaultFont, kDefaultFont}, {kDefaultBrush, kDefaultBrush}, {kDefaultPen, kDefaultPen}};
    // Every record stored its arguments from 16-bit values, so they convert back.
    const auto c = [](int value) { return static_cast<std::int16_t>(value); };
    for (const MetafileRecord& r : records_) {
        using enum MetafileRecord::Op;
        switch (r.op) {
            case kSetMapMode:
                target.SetMapMode(r.args[0]);
                break;
            case kSetWindowExt:
                target.SetWindowExt(c(r.args[0]), c(r.args[1]));
                break;
            case kSetViewportExt:
                target.SetViewportExt(c(r.args[0]), c(r.args[1]));
                break;
            case kCreateFontIndirect:
                // The target numbers its objects itself: recorded 16 may be 20 there, and later
                // records naming 16 must reach 20.
                handles[r.object] = target.CreateFontIndirect(r.font);
                break;
            case kCreateSolidBrush:
                handles[r.object] = target.CreateSolidBrush(r.colour);
                break;
            case kCreatePen:
                handles[r.object] = target.CreatePen(r.args[0], r.args[1], r.colour);
                break;
            case kSelectObject:
                // Uses find because operator[] would insert a handle of 0 for an unknown number.
                if (const auto it = handles.find(r.object); it != handles.end()) {
                    target.SelectObject(it->second);
                }
                break;
            case kDeleteObject:
                if (const auto it = handles.find(r.object); it != handles.end()) {
                    target.DeleteObject(it->second);
                    // Forgetting the handle keeps the cleanup below from deleting the object a
                    // second time.
                    handles.erase(it);
                }
                break;
            case kSetTextAlign:
                target.SetTextAlign(static_cast<unsigned>(r.args[0]));
                break;
            case kSetBkMode:
                target.SetBkMode(r.args[0]);
                break;
            case kEllipse:
                target.Ellipse(c(r.args[0]), c(r.args[1]), c(r.args[2]), c(r.args[3]));
                break;
            case kMoveTo:
                target.MoveTo(c(r.args[0]), c(r.args[1]));
                break;
            case kLineTo:
                target.LineTo(c(r.args[0]), c(r.args[1]));
                break;
            case kTextOut:
                target.TextOut(c(r.args[0]), c(r.args[1]), r.text);
                break;
        }
    }
    // The picture leaves no object of its own behind on the target.
    bool leftovers = false;
    // Handles still listed from kFirstCreatedObject on belong to objects the picture created and
    // did not delete. DrawPlot deletes its three, so a picture holding only that plot skips the
    // cleanup.
    for (const auto& [recorded, own] : handles) {
        leftovers = leftovers || recorded >= kFirstCreatedObject;
    }
    if (leftovers) {
        // A surface refuses to delete a selected object, so the defaults go in first. All three
        // are selected because the loop does not track which leftovers are in use.
        target.SelectObject(kDefaultFont);
        target.SelectObject(kDefaultBrush);
        target.SelectObject(kDefaultPen);
        for (const auto& [recorded, own] : handles) {
            if (recorded >= kFirstCreatedObject) {
                target.DeleteObject(own);
            }
        }
    }
}

// The frame is stored beside the records, so neither the text output nor Replay shows it.
void Metafile::SetFrame(int width, int height) {
    frameWidth_ = width;
    frameHeight_ = height;
}

}  // namespace lemvo
