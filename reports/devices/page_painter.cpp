/*
 * Paints the commands of a page in their order, so later ones cover earlier ones. paintPage()
 * scales the painter to page units, and the Draw visitor then passes each command to the function
 * for its type. Those functions set the pen, brush or font they need themselves and undo any clip
 * they add. The commands of a page share one PageFonts, so a font used again is not built again.
 */
#include "reports/devices/page_painter.h"

#include "reports/devices/barcode_painter.h"
#include "reports/devices/qt_conversions.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <deque>
#include <vector>

namespace qv::reports {
namespace {

QRectF rectOf(const Box& b) { return QRectF(b.left, b.top, b.width, b.height); }

// psInsideFrame is a solid line here; what sets it apart is the smaller rectangle in drawShape().
Qt::PenStyle penStyle(PenStyle s) {
    switch (s) {
        case PenStyle::psSolid:
        case PenStyle::psInsideFrame: return Qt::SolidLine;
        case PenStyle::psDash: return Qt::DashLine;
        case PenStyle::psDot: return Qt::DotLine;
        case PenStyle::psDashDot: return Qt::DashDotLine;
        case PenStyle::psDashDotDot: return Qt::DashDotDotLine;
        case PenStyle::psClear: return Qt::NoPen;
    }
    return Qt::SolidLine;
}

Qt::BrushStyle brushStyle(BrushStyle s) {
    switch (s) {
        case BrushStyle::bsSolid: return Qt::SolidPattern;
        case BrushStyle::bsClear: return Qt::NoBrush;
        case BrushStyle::bsHorizontal: return Qt::HorPattern;
        case BrushStyle::bsVertical: return Qt::VerPattern;
        case BrushStyle::bsFDiagonal: return Qt::FDiagPattern;
        case BrushStyle::bsBDiagonal: return Qt::BDiagPattern;
        case BrushStyle::bsCross: return Qt::CrossPattern;
        case BrushStyle::bsDiagCross: return Qt::DiagCrossPattern;
    }
    return Qt::SolidPattern;
}

// A pen at least a hair wide: a zero width would be one device pixel on the screen and
// invisible in print.
QPen penOf(TColor color, PenStyle style, Coord width) {
    QPen pen(qtColor(color), std::max<double>(static_cast<double>(width), 1.0), penStyle(style));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// The fonts of one page, made once each.
class PageFonts {
public:
    struct Entry {
        Font key;
        QFont font;
        QFontMetricsF metrics;
    };
    // Looks the font up by its whole description, colour and style included if its comparison
    // covers them, and adds it when missing. The reference stays valid as long as the PageFonts
    // object.
    const Entry& of(const Font& f) {
        for (const auto& e : entries_)
            if (e.key == f) return e;
        QFont font = qtFont(f);
        entries_.push_back({f, font, QFontMetricsF(font)});
        return entries_.back();
    }

private:
    // A deque, because adding at its end leaves references to earlier entries valid; a vector
    // could move them.
    std::deque<Entry> entries_;
};

// Measures and places the lines first, noting in `inside` whether they all fit the clip, and
// paints afterwards. One line reaching over the clip is enough to have the whole text clipped.
void drawText(QPainter& p, const TextCommand& t, PageFonts& fonts) {
    const QRectF clip = rectOf(t.clip);
    if (clip.isEmpty()) return;
    const PageFonts::Entry& f = fonts.of(t.font);
    // Place the lines first: a clip costs a clipping path in a PDF file, so only texts that
    // reach over their clip get one.
    struct Placed {
        QPointF at;
        QString text;
    };
    std::vector<Placed> placed;
    placed.reserve(t.lines.size());
    bool inside = true;
    double top = static_cast<double>(t.box.top);
    for (const std::string& line : t.lines) {
        // Lines run downward, so once one starts below the clip the rest cannot show either.
        if (top > clip.bottom()) break;
        QString text = qtText(line);
        const double width = f.metrics.horizontalAdvance(text);
        double x = static_cast<double>(t.box.left);
        if (t.alignment != Alignment::taLeftJustify) {
            // In a box 10000 wide, a text of 4000 leaves 6000: right alignment moves it by 6000,
            // centring by 3000. A text wider than the box gives a negative room and starts left of
            // it.
            const double room = static_cast<double>(t.box.width) - width;
            x += t.alignment == Alignment::taRightJustify ? room : room / 2;
        }
        inside = inside && x >= clip.left() && x + width <= clip.right() && top >= clip.top() &&
                 top + f.metrics.height() <= clip.bottom();
        // QPainter places text by its baseline, hence the ascent added to the top of the line.
        placed.push_back({QPointF(x, top + f.metrics.ascent()), std::move(text)});
        top += static_cast<double>(t.lineHeight);
    }
    // Filled before the check for lines, so a text without lines still shows its background. The
    // clip is applied by intersection because the painter's own clip is not set yet.
    if (!t.transparent) p.fillRect(rectOf(t.box).intersected(clip), qtColor(t.background));
    if (placed.empty()) return;
    if (!inside) {
        p.save();
        // Intersecting keeps the page's clip from paintPage() in force; replacing it would let
        // text run off the page.
        p.setClipRect(clip, Qt::IntersectClip);
    }
    p.setFont(f.font);
    p.setPen(qtColor(t.font.color));
    for (const Placed& line : placed) p.drawText(line.at, line.text);
    if (!inside) p.restore();
}

void drawShape(QPainter& p, const ShapeCommand& s) {
    QRectF r = rectOf(s.box);
    QPen pen = penOf(s.pen.color, s.pen.style, s.penWidth);
    // The outline straddles the edge, except for psInsideFrame, whose outline stays within.
    if (s.pen.style == PenStyle::psInsideFrame) {
        // A pen is centred on the outline, so half its width lies outside. With a pen of 200 each
        // side moves in by 100, and the stroke's outer edge meets the box.
        const double half = pen.widthF() / 2;
        r.adjust(half, half, -half, -half);
    }
    p.save();
    p.setPen(pen);
    p.setBrush(QBrush(qtColor(s.brush.color), brushStyle(s.brush.style)));
    switch (s.kind) {
        case ShapeKind::Rectangle: p.drawRect(r); break;
        case ShapeKind::RoundRect:
            // The command gives the full width and height of the corner ellipse, while Qt expects
            // its radii.
            p.drawRoundedRect(r, static_cast<double>(s.cornerWidth) / 2, static_cast<double>(s.cornerHeight) / 2);
            break;
        case ShapeKind::Ellipse: p.drawEllipse(r); break;
    }
    p.restore();
}

void drawLine(QPainter& p, const LineCommand& l) {
    if (l.style == PenStyle::psClear) return;
    p.save();
    const QLineF line(l.x1, l.y1, l.x2, l.y2);
    if (!l.doubleLine) {
        p.setPen(penOf(l.color, l.style, l.thickness));
        p.drawLine(line);
    } else {
        // Two strokes a third of the weight each, with a third between them.
        const double w = std::max<double>(static_cast<double>(l.thickness), 3.0);
        // At least 3 units of weight leave each stroke 1 unit wide after the division.
        p.setPen(penOf(l.color, l.style, static_cast<Coord>(w / 3)));
        // The normal has length 1, so the offset is a third of the weight in any direction of the
        // line. For a weight of 300 the strokes are 100 wide and centred 100 to either side,
        // covering 50 to 150 and leaving 100 free between them.
        QLineF normal = line.normalVector().unitVector();
        const QPointF d(normal.dx() * w / 3, normal.dy() * w / 3);
        p.drawLine(line.translated(-d));
        p.drawLine(line.translated(d));
    }
    p.restore();
}

// Bytes that are empty or cannot be decoded draw nothing, and the page goes on without the
// picture.
void drawImage(QPainter& p, const ImageCommand& im) {
    QImage image;
    if (im.bytes.empty() ||
        !image.loadFromData(reinterpret_cast<const uchar*>(im.bytes.data()), static_cast<int>(im.bytes.size())))
        return;
    const QRectF box = rectOf(im.box);
    if (box.isEmpty() || image.isNull()) return;
    QRectF target;
    // Without stretching the picture keeps its size at 96 pixels an inch.
    const QSizeF natural(image.width() * 25400.0 / 96, image.height() * 25400.0 / 96);
    if (im.stretch) {
        QSizeF size = box.size();
        // The largest size with the picture's proportions that fits the box: a square picture in a
        // box of 20000 by 10000 becomes 10000 by 10000, and is centred below.
        if (im.maintainAspectRatio) size = natural.scaled(box.size(), Qt::KeepAspectRatio);
        target = QRectF(box.topLeft(), size);
        if (im.maintainAspectRatio) target.moveCenter(box.center());
    } else {
        target = QRectF(box.topLeft(), natural);
        if (im.center) target.moveCenter(box.center());
    }
    p.save();
    // An unstretched picture can be larger than its box. This cuts off what reaches over.
    p.setClipRect(box, Qt::IntersectClip);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, image);
    p.restore();
}

// Draws the largest square that fits, centred in the box. Pen widths and the tick's points are
// fractions of its side, so the mark looks alike at any size.
void drawCheckBox(QPainter& p, const CheckBoxCommand& c) {
    const QRectF box = rectOf(c.box);
    const double side = std::min(box.width(), box.height());
    if (side <= 0) return;
    QRectF square(0, 0, side, side);
    square.moveCenter(box.center());
    p.save();
    QPen pen(qtColor(c.color), side / 12);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(square);
    if (c.checked) {
        QPainterPath tick;
        tick.moveTo(square.left() + side * 0.2, square.top() + side * 0.55);
        // The low point of the tick, as y grows downward: 0.78 of the side lies below both ends.
        tick.lineTo(square.left() + side * 0.42, square.top() + side * 0.78);
        tick.lineTo(square.left() + side * 0.82, square.top() + side * 0.22);
        pen.setWidthF(side / 8);
        p.setPen(pen);
        p.drawPath(tick);
    }
    p.restore();
}

// std::visit needs a call operator for every command type, so a new type without one here does not
// compile.
struct Draw {
    QPainter& p;
    PageFonts& fonts;
    void operator()(const TextCommand& c) const { drawText(p, c, fonts); }
    void operator()(const ShapeCommand& c) const { drawShape(p, c); }
    void operator()(const LineCommand& c) const { drawLine(p, c); }
    void operator()(const ImageCommand& c) const { drawImage(p, c); }
    void operator()(const BarcodeCommand& c) const { paintBarcode(p, c); }
    void operator()(const CheckBoxCommand& c) const { drawCheckBox(p, c); }
};

}  // namespace

void paintPage(QPainter& painter, const Page& page, double pixelsPerCoord) {
    painter.save();
    // All sizes after this, pen widths and fonts included, are in page units. At 96 dots an inch
    // the factor is 96 / 25400, about 0.0038.
    painter.scale(pixelsPerCoord, pixelsPerCoord);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Whatever a command draws beyond the page's width and height is cut off. The clip is given in
    // page units, so it has to follow the scaling.
    painter.setClipRect(QRectF(0, 0, static_cast<double>(page.width), static_cast<double>(page.height)), Qt::IntersectClip);
    PageFonts fonts;
    const Draw draw{painter, fonts};
    for (const DrawCommand& command : page.commands) std::visit(draw, command);
    painter.restore();
}

}  // namespace qv::reports
