/*
 * Draws the calls of the logical drawing interface with a QPainter. Mapping calls set the
 * painter's world transform, and created fonts, brushes and pens wait in an object table until
 * they are selected. Lines are held back and joined into one polyline, so whatever changes the
 * mapping or the objects, moves the position or draws something else must flush them first, or
 * they would come out with the wrong tools or in the wrong order. Shapes and text set the
 * painter's pen each time they draw, as both share it.
 */
#include "platform/painter_surface.h"

#include <QBrush>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QString>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "drawing/drawing_objects.h"
#include "drawing/metafile.h"
#include "platform/system_text.h"

namespace lemvo {

namespace {

// Low two bits of the pitch and family byte.
constexpr int kFixedPitch = 1;
// The family nibble.
constexpr int kFamilyRoman = 0x10;
constexpr int kFamilySwiss = 0x20;
constexpr int kFamilyModern = 0x30;
constexpr int kFamilyScript = 0x40;
constexpr int kFamilyDecorative = 0x50;

// The size of a font that asks for none (height 0), in logical units.
constexpr int kDefaultCellHeight = 16;

// TA_CENTER includes the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM, so the masked value
// is compared as a whole and not bit by bit.
constexpr unsigned kHorizontalMask = 6;  // TA_LEFT, TA_RIGHT, TA_CENTER
constexpr unsigned kVerticalMask = 24;   // TA_TOP, TA_BOTTOM, TA_BASELINE

QColor ToColor(Rgb colour) {
    return QColor(colour.r, colour.g, colour.b);
}

// The family outranks the pitch: 0x11 is Roman with fixed pitch and still gives the serif faces.
// The pitch decides only for Swiss and unlisted families. An empty list leaves the choice to the
// style hint.
QStringList FacesForFamily(int pitchAndFamily, QFont::StyleHint& hint) {
    const int family = pitchAndFamily & 0xF0;
    const bool fixed = (pitchAndFamily & 3) == kFixedPitch;
    switch (family) {
        case kFamilyRoman:
            hint = QFont::Serif;
            return {"DejaVu Serif", "Liberation Serif"};
        case kFamilyModern:
            hint = QFont::Monospace;
            return {"DejaVu Sans Mono", "Liberation Mono"};
        case kFamilyScript:
            hint = QFont::Cursive;
            return {};
        case kFamilyDecorative:
            hint = QFont::Decorative;
            return {};
        case kFamilySwiss:
        default:
            break;
    }
    if (fixed) {
        hint = QFont::Monospace;
        return {"DejaVu Sans Mono", "Liberation Mono"};
    }
    // The condensed face where installed: its widths are close to those of the
    // classic proportional sans-serif faces, so the legend line fits the canvas.
    hint = QFont::SansSerif;
    return {"DejaVu Sans Condensed", "DejaVu Sans", "Liberation Sans"};
}

}  // namespace

QFont FontFromLogFont(const LogFont& request) {
    QFont font;
    QFont::StyleHint hint = QFont::AnyStyle;
    QStringList faces = FacesForFamily(request.pitchAndFamily, hint);
    if (!request.faceName.empty()) {
        // The requested face comes first; the family's faces stay behind it as substitutes where
        // it is not installed.
        faces.prepend(FromSystemText(request.faceName));
    }
    if (!faces.isEmpty()) {
        font.setFamilies(faces);
    }
    font.setStyleHint(hint, QFont::PreferDefault);
    font.setFixedPitch((request.pitchAndFamily & 3) == kFixedPitch);
    // Unhinted outlines scale in proportion, so the text keeps its place
    // relative to the rest of the picture at every size and on every target.
    font.setHintingPreference(QFont::PreferNoHinting);
    // A weight of zero or less means no preference and becomes 400, the normal weight; others are
    // held to the range Qt accepts.
    const int weight = request.weight <= 0 ? 400 : std::clamp(request.weight, 1, 1000);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(request.italic);
    font.setUnderline(request.underline);
    font.setStrikeOut(request.strikeOut);

    // A positive height is the character cell (ascent + descent), a negative one
    // the character height without the internal leading, about the em size.
    const int height = request.height == 0 ? kDefaultCellHeight : request.height;
    if (height < 0) {
        font.setPixelSize(std::max(1, -height));
        return font;
    }
    // Qt takes the em size, not the cell height, so a trial font of 100 pixels gives the ratio of
    // the two. If its cell measures 125, a requested height of 20 becomes 20 * 100 / 125 = 16
    // pixels.
    constexpr int kProbeSize = 100;
    QFont probe = font;
    probe.setPixelSize(kProbeSize);
    const QFontMetricsF metrics(probe);
    const double cell = metrics.ascent() + metrics.descent();
    const double size = cell > 0 ? height * kProbeSize / cell : height;
    // At least 1, because Qt refuses a pixel size of zero or less; a small height could otherwise
    // round to 0.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(std::min(size, 32767.0)))));
    return font;
}

struct PainterSurface::Impl {
    // One record serves all three kinds of object; only the members that belong to its kind are
    // filled in and read.
    struct Object {
        QFont font;
        int escapement = 0;  // tenths of a degree, counter-clockwise
        QBrush brush;
        QPen pen;
    };

    static QPen DefaultPen() {
        QPen cosmetic(Qt::black, 0);  // width 0: one device pixel
        cosmetic.setCosmetic(true);
        return cosmetic;
    }

    explicit Impl(QPainter& p)
        : painter(p),
          base(p.worldTransform()),
          objects(Object{p.font(), 0, {}, {}}, Object{{}, 0, QBrush(Qt::white), {}},
                  Object{{}, 0, {}, DefaultPen()}) {}

    // Sets the whole transform anew from the base instead of multiplying the present one, so
    // repeated calls do not add up. Extents set in another mode are kept and take effect once the
    // mode is MM_ANISOTROPIC.
    void ApplyMapping() {
        if (mapMode != MM_ANISOTROPIC) {
            painter.setWorldTransform(base);
            return;
        }
        // Converted before the division to keep the fraction: a viewport of 400 over a window of
        // 800 gives 0.5, so logical 100 falls on 50, and the base transform is applied after that.
        const double sx = static_cast<double>(viewportX) / windowX;
        const double sy = static_cast<double>(viewportY) / windowY;
        painter.setWorldTransform(QTransform::fromScale(sx, sy) * base);
    }

    // Lines joined end to end are drawn as one polyline when something else is
    // drawn or changed, so a long trace costs one painter call, not one per line.
    void FlushLines() {
        // The list is either empty or has a start and at least one end, as LineTo adds the start
        // itself. The current position is not touched here, so a line after a flush continues from
        // the last end.
        if (pending.size() >= 2) {
            UseShapeTools();
            painter.drawPolyline(pending);
        }
        pending.clear();
    }

    void UseShapeTools() {
        painter.setPen(objects.Selected(DrawingObjectKind::kPen).pen);
        painter.setBrush(objects.Selected(DrawingObjectKind::kBrush).brush);
    }

    QPainter& painter;
    QTransform base;
    DrawingObjectTable<Object> objects;
    int mapMode = MM_TEXT;
    // Extents of 1 to 1 leave the scale unchanged until the caller sets others.
    int windowX = 1;
    int windowY = 1;
    int viewportX = 1;
    int viewportY = 1;
    unsigned align = TA_LEFT | TA_TOP;
    int bkMode = OPAQUE;
    QPointF current{0, 0};
    QPolygonF pending;
};

PainterSurface::PainterSurface(QPainter& painter) {
    painter.save();
    impl_ = std::make_unique<Impl>(painter);
}

PainterSurface::~PainterSurface() {
    // Must come before the restore, which would take away the mapping the waiting lines were
    // recorded under.
    impl_->FlushLines();
    impl_->painter.restore();
}

int PainterSurface::SetMapMode(int mode) {
    // The waiting lines belong to the old mapping and are drawn before it changes. An unsupported
    // mode returns 0 and keeps the present one.
    impl_->FlushLines();
    if (mode != MM_TEXT && mode != MM_ANISOTROPIC) {
        return 0;
    }
    const int previous = impl_->mapMode;
    impl_->mapMode = mode;
    impl_->ApplyMapping();
    return previous;
}

void PainterSurface::SetWindowExt(std::int16_t x, std::int16_t y) {
    impl_->FlushLines();
    // A zero extent is ignored: the window extent is a divisor in ApplyMapping.
    if (x == 0 || y == 0) {
        return;
    }
    impl_->windowX = x;
    impl_->windowY = y;
    impl_->ApplyMapping();
}

void PainterSurface::SetViewportExt(std::int16_t x, std::int16_t y) {
    impl_->FlushLines();
    // A zero here would flatten the whole picture, so the old extents stay.
    if (x == 0 || y == 0) {
        return;
    }
    impl_->viewportX = x;
    impl_->viewportY = y;
    impl_->ApplyMapping();
}

HGDIOBJ PainterSurface::CreateFontIndirect(const LogFont& font) {
    Impl::Object object;
    object.font = FontFromLogFont(font);
    object.escapement = font.escapement;
    return impl_->objects.Add(DrawingObjectKind::kFont, std::move(object));
}

HGDIOBJ PainterSurface::CreateSolidBrush(Rgb colour) {
    Impl::Object object;
    object.brush = QBrush(ToColor(colour));
    return impl_->objects.Add(DrawingObjectKind::kBrush, std::move(object));
}

HGDIOBJ PainterSurface::CreatePen(int style, int width, Rgb colour) {
    Impl::Object object;
    QPen pen(ToColor(colour));
    if (width > 0) {
        // A geometric pen: its width scales with the mapping; round ends and
        // joins, as the drawing interface gives such pens.
        pen.setWidthF(width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    } else {
        // Width 0 or less gives a line of one device pixel under any mapping.
        pen.setWidth(0);
        pen.setCosmetic(true);
    }
    switch (style) {
        case PS_DASH:
            pen.setStyle(Qt::DashLine);
            break;
        case PS_DOT:
            pen.setStyle(Qt::DotLine);
            break;
        case PS_DASHDOT:
            pen.setStyle(Qt::DashDotLine);
            break;
        case PS_DASHDOTDOT:
            pen.setStyle(Qt::DashDotDotLine);
            break;
        case PS_NULL:
            pen.setStyle(Qt::NoPen);
            break;
        case PS_SOLID:
        default:
            pen.setStyle(Qt::SolidLine);
            break;
    }
    object.pen = pen;
    return impl_->objects.Add(DrawingObjectKind::kPen, std::move(object));
}

HGDIOBJ PainterSurface::SelectObject(HGDIOBJ object) {
    // Waiting lines take their pen only when they are drawn, so they must go out while the old one
    // is still selected.
    impl_->FlushLines();
    return impl_->objects.Select(object);
}

bool PainterSurface::DeleteObject(HGDIOBJ object) {
    impl_->FlushLines();
    return impl_->objects.Delete(object);
}

// Needs no flush: the alignment concerns only text, and TextOut flushes for itself.
unsigned PainterSurface::SetTextAlign(unsigned align) {
    const unsigned previous = impl_->align;
    impl_->align = align;
    return previous;
}

int PainterSurface::SetBkMode(int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE) {
        return 0;
    }
    const int previous = impl_->bkMode;
    impl_->bkMode = mode;
    return previous;
}

void PainterSurface::Ellipse(std::int16_t left, std::int16_t top, std::int16_t right,
                             std::int16_t bottom) {
    impl_->FlushLines();
    impl_->UseShapeTools();
    // The corners may come in any order: (10, 20, 0, 5) becomes the box from (0, 5) to (10, 20).
    const QRectF box(QPointF(std::min(left, right), std::min(top, bottom)),
                     QPointF(std::max(left, right), std::max(top, bottom)));
    impl_->painter.drawEllipse(box);
}

void PainterSurface::MoveTo(std::int16_t x, std::int16_t y) {
    // A move ends the polyline; otherwise the next line would be joined to the old end.
    impl_->FlushLines();
    impl_->current = QPointF(x, y);
}

void PainterSurface::LineTo(std::int16_t x, std::int16_t y) {
    const QPointF end(x, y);
    // Only the first line adds its start. MoveTo(0, 0), LineTo(5, 5), LineTo(9, 2) collects three
    // points, drawn as one polyline with two segments.
    if (impl_->pending.isEmpty()) {
        impl_->pending << impl_->current;
    }
    impl_->pending << end;
    impl_->current = end;
}

void PainterSurface::TextOut(std::int16_t x, std::int16_t y, std::string_view bytes) {
    impl_->FlushLines();
    QPainter& painter = impl_->painter;
    const Impl::Object& font = impl_->objects.Selected(DrawingObjectKind::kFont);
    const QString text = FromSystemText(bytes);
    painter.setFont(font.font);
    // Measured for the painter's device, so that the width and cell used for placement match the
    // text as drawn there.
    const QFontMetricsF metrics(font.font, painter.device());
    const double width = metrics.horizontalAdvance(text);

    double left = 0;  // relative to the reference point (x, y)
    switch (impl_->align & kHorizontalMask) {
        case TA_CENTER:
            left = -width / 2;
            break;
        case TA_RIGHT:
            left = -width;
            break;
        default:
            break;
    }
    // Distance from the reference point down to the baseline. With an ascent of 12 and a descent
    // of 4, top alignment gives 12, baseline alignment 0 and bottom alignment -4.
    double baseline = metrics.ascent();
    switch (impl_->align & kVerticalMask) {
        case TA_BASELINE:
            baseline = 0;
            break;
        case TA_BOTTOM:
            baseline = -metrics.descent();
            break;
        default:
            break;
    }

    // Upright text needs no turned coordinate system: placed directly, it
    // spares the painter a save and restore per text. The pen is set before
    // every line anyway.
    QPointF origin(x, y);
    if (font.escapement != 0) {
        painter.save();
        painter.translate(x, y);
        // The escapement counts tenths of a degree counter-clockwise, while the painter turns
        // clockwise: 900 becomes -90, and the text runs upwards. The translation comes first, so
        // the turn is about (x, y).
        painter.rotate(-font.escapement / 10.0);
        origin = QPointF(0, 0);
    }
    // Fills the character cell before the text is drawn over it. In the turned system the white
    // box turns with the text.
    if (impl_->bkMode == OPAQUE) {
        painter.fillRect(QRectF(origin.x() + left, origin.y() + baseline - metrics.ascent(), width,
                                metrics.ascent() + metrics.descent()),
                         Qt::white);
    }
    painter.setPen(QPen(Qt::black));
    painter.drawText(origin + QPointF(left, baseline), text);
    if (font.escapement != 0) {
        painter.restore();
    }
}

void ReplayOnPainter(const Metafile& picture, QPainter& painter) {
    // Its destructor draws the last waiting lines and restores the painter when the function ends.
    PainterSurface surface(painter);
    picture.Replay(surface);
}

}  // namespace lemvo
