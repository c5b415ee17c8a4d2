/*
 * Draws boxes, cylinders, pyramids and cones, lying or standing, with the depth D running up and
 * to the right. Apart from the box, the solids work with the half depth d, which is 0 when c3d is
 * false, so one set of formulas serves both the flat and the deep form. A normal call fills the
 * rounded and pointed bodies under a temporary clip, then removes the clip and strokes edges with
 * the caller's pen; an outline or focus call only strokes. Nothing is kept between calls.
 */
#include "charts/model/solids.h"

#include "charts/model/primitives.h"

#include <algorithm>
#include <array>
#include <vector>

namespace qv::ui::charts {
namespace {

// Restores the brush, pen and clip a solid found.
struct KeepState {
    explicit KeepState(Canvas& c) : c_(c), brush_(c.brush), pen_(c.pen) {}
    ~KeepState() {
        c_.brush = brush_;
        c_.pen = pen_;
        // The clip is removed, not put back, so a caller with a clip of its own must set it again
        // after drawing a solid.
        c_.setClip(nullptr);
    }
    Canvas& c_;
    Brush brush_;
    Pen pen_;
};

void poly(Canvas& c, std::initializer_list<Point> pts) {
    std::vector<Point> v(pts);
    c.polygon(v);
}

void outlineOf(Canvas& c, std::initializer_list<Point> pts) {
    std::vector<Point> v(pts);
    v.push_back(v.front());
    c.polyline(v);
}

void seg(Canvas& c, Point a, Point b) {
    c.moveTo(a.x, a.y);
    c.lineTo(b.x, b.y);
}

// Takes the two x values in either order, because a solid pointing left has its apex column before
// its base column.
Rect columns(int a, int b, int top, int bottom) { return {std::min(a, b), top, std::max(a, b), bottom}; }

}  // namespace

TColor ShadeColor(TColor color, int k, int m) {
    const int step = m == 0 ? 0 : Round(static_cast<double>(k) / m * 96);
    return GetPalerColor(GetPalerColor(color, 48), -step);
}

// The faces behind add D to x and take it from y: with D = 10 the corner (100, 50) goes back to
// (110, 40). The outline form covers the front face alone, even when c3d is set.
void HBar(Canvas& c, int X1, int Y1, int X2, int Y2, int D, TColor front, TColor side, bool endFace, bool outline, bool c3d) {
    KeepState keep(c);
    c.brush.style = BrushStyle::Solid;
    c.brush.color = front;
    if (outline) {
        outlineOf(c, {{X1, Y1}, {X2, Y1}, {X2, Y2}, {X1, Y2}});
        return;
    }
    poly(c, {{X1, Y1}, {X2, Y1}, {X2, Y2}, {X1, Y2}});
    if (c3d) {
        poly(c, {{X1, Y1}, {X2, Y1}, {X2 + D, Y1 - D}, {X1 + D, Y1 - D}});
        if (endFace) {
            c.brush.color = side;
            poly(c, {{X2, Y2}, {X2, Y1}, {X2 + D, Y1 - D}, {X2 + D, Y2 - D}});
        }
    }
}

// With D = 10, X1 = 20, X2 = 100, Y1 = 50 and Y2 = 80, the body spans x 25 to 105 and y 45 to 75,
// between end ellipses that start at x 20 and x 100. The outline form skips the filling and the
// cap.
void HCyl(Canvas& c, int X1, int Y1, int X2, int Y2, int D, TColor color, bool cap, bool outline, bool shade, bool c3d) {
    KeepState keep(c);
    const int d = c3d ? D / 2 : 0;
    const int xa = X1 + d, xb = X2 + d, yt = Y1 - d, yb = Y2 - d;
    const Rect leftEnd{X1, yt, X1 + D, yb}, rightEnd{X2, yt, X2 + D, yb};
    c.brush.style = BrushStyle::Solid;
    c.brush.color = color;
    if (!outline) {
        // The body is the middle rectangle plus the left bulge, minus the right ellipse, which
        // belongs to the cap. The subtraction comes last because the two ellipses overlap in a
        // short cylinder.
        ClipRegion clip;
        clip.add(ClipRegion::Op::Set, ClipRegion::Shape::Rect, {xa, yt, xb, yb});
        if (c3d) {
            clip.add(ClipRegion::Op::Union, ClipRegion::Shape::Ellipse, leftEnd);
            clip.add(ClipRegion::Op::Subtract, ClipRegion::Shape::Ellipse, rightEnd);
        }
        c.setClip(&clip);
        const Pen pen = c.pen;
        if (shade) {
            const int m = Y2 - Y1;
            for (int k = 0; k <= m; ++k) {
                c.pen.color = ShadeColor(color, k, m);
                seg(c, {X1, yt + k}, {xb, yt + k});
            }
        } else {
            c.pen.color = color;
            c.rectangle({X1, yt - 1, xb, yb + 1});
        }
        // The cap and the edges need the caller's pen, and the cap lies in the area the clip cuts
        // out, so both are reset first.
        c.pen = pen;
        c.setClip(nullptr);
        if (c3d && cap) c.ellipse(rightEnd);
    }
    if (c3d) {
        // Going from the top point to the bottom one, the arc is the left half of the ellipse.
        c.arc(leftEnd, {(leftEnd.left + leftEnd.right) / 2, leftEnd.top}, {(leftEnd.left + leftEnd.right) / 2, leftEnd.bottom});
        c.arc(rightEnd, {(rightEnd.left + rightEnd.right) / 2, rightEnd.top}, {(rightEnd.left + rightEnd.right) / 2, rightEnd.bottom});
    } else {
        seg(c, {X1, yt}, {X1, yb});
        seg(c, {X2, yt}, {X2, yb});
    }
    seg(c, {xa, yt}, {xb, yt});
    seg(c, {xa, yb}, {xb, yb});
}

// The apex lies over the middle of the base, half the depth back: with Y1 = 50, Y2 = 80 and D =
// 10, yl is 15 + 5 and the apex y is 60.
void HPyr(Canvas& c, int X1, int Y1, int X2, int Y2, THDirection dir, int D, int offX, int offY, TColor face, TColor shadeColor,
          bool outline, bool c3d) {
    if (X1 == X2) return;
    KeepState keep(c);
    const int d = c3d ? D / 2 : 0;
    const int T = Y2 - Y1;
    const int yl = T / 2 + d;
    const bool right = dir == THDirection::dRight;
    const Point A{(right ? X2 : X1) + d, Y2 - yl};
    const int xb = right ? X1 : X2;
    const Point B1{xb, Y1}, B2{xb, Y2};
    // Pointing left, the apex must stay left of the base: with X1 = 20 and D = 10, nothing is
    // drawn until X2 is above 25.
    if (!right && c3d && X2 <= X1 + d) return;
    const int top = std::min(Y1 - D, A.y) - 1, bottom = Y2 + 1;
    if (outline) {
        // Between the base (excluded) and the apex.
        ClipRegion clip;
        // Both rectangles keep the apex column and leave out the base column, which seg draws
        // afterwards, so an inverting pen does not hit it twice and cancel itself. Only the clip
        // moves by offX and offY, not the points.
        clip.add(ClipRegion::Op::Set, ClipRegion::Shape::Rect, right ? Rect{xb + 1, top, A.x + 1, bottom} : Rect{A.x, top, xb, bottom});
        clip.offset(offX, offY);
        c.setClip(&clip);
        c.brush.style = BrushStyle::Clear;
        outlineOf(c, {A, B1, B2});
        c.setClip(nullptr);
        seg(c, B1, B2);
        return;
    }
    c.brush.style = BrushStyle::Solid;
    const Point B1b{B1.x + D, B1.y - D}, B2b{B2.x + D, B2.y - D};
    // A bar short for its height also shows the faces behind. They are painted first so that later
    // faces cover them; at height 30 this applies to lengths below 15.
    if (c3d && right && T > 2 * (X2 - X1)) {
        c.brush.color = shadeColor;
        poly(c, {A, B1b, B2b});
        poly(c, {A, B2, B2b});
    }
    if (c3d) {
        c.brush.color = face;
        const Pen pen = c.pen;
        c.pen.style = PenStyle::Clear;
        poly(c, {A, B1, B1b});
        c.pen = pen;
        seg(c, A, B1b);
        seg(c, B1b, B1);
    }
    c.brush.color = face;
    ClipRegion clip;
    clip.add(ClipRegion::Op::Set, ClipRegion::Shape::Rect, columns(xb, A.x + 1, top, bottom));
    clip.offset(offX, offY);
    c.setClip(&clip);
    poly(c, {A, B1, B2});
    c.setClip(nullptr);
    seg(c, B1, B2);
}

// nearX is the base end and farX the apex end, whichever way the cone points. The base is an
// ellipse 2 * d wide, or a plain line when c3d is off.
void HCone(Canvas& c, int X1, int Y1, int X2, int Y2, THDirection dir, int D, int offX, int offY, TColor color, bool focus,
           bool shade, bool c3d) {
    if (X1 == X2) return;
    KeepState keep(c);
    const int d = c3d ? D / 2 : 0;
    const int yt = Y1 - d, yb = Y2 - d, ry = (yb - yt) / 2;
    const bool right = dir == THDirection::dRight;
    const int nearX = right ? X1 : X2, farX = right ? X2 : X1;
    const Point A{farX + d, yt + ry}, Bt{nearX + d, yt}, Bb{nearX + d, yb};
    const Rect baseEllipse{nearX, yt, nearX + 2 * d, yb};
    const Pen entryPen = c.pen;
    auto baseOutline = [&] {
        if (c3d) c.arc(baseEllipse, {(baseEllipse.left + baseEllipse.right) / 2, baseEllipse.top},
                       {(baseEllipse.left + baseEllipse.right) / 2, baseEllipse.bottom});
        else seg(c, {nearX, Y1}, {nearX, Y2});
    };
    auto slanted = [&](bool clipped) {
        if (clipped) {
            ClipRegion clip;
            // Leaves out the column where the sides meet the base, since the focus form has
            // already drawn the base there.
            clip.add(ClipRegion::Op::Set, ClipRegion::Shape::Rect,
                     right ? Rect{Bt.x + 1, yt - 1, A.x + 1, yb + 1} : Rect{A.x, yt - 1, Bt.x, yb + 1});
            clip.offset(offX, offY);
            c.setClip(&clip);
        }
        c.moveTo(Bt.x, Bt.y);
        c.lineTo(A.x, A.y);
        c.lineTo(Bb.x, Bb.y);
        c.setClip(nullptr);
    };
    if (focus) {
        baseOutline();
        slanted(true);
        return;
    }
    c.brush.style = BrushStyle::Solid;
    c.brush.color = color;
    ClipRegion clip;
    // Pointing right, the base ellipse is joined to the triangle as a bulge; pointing left, it is
    // cut out of the body.
    if (right) {
        clip.add(ClipRegion::Op::Set, ClipRegion::Shape::Rect, {nearX + d, yt, A.x, yb + 1});
        clip.addPolygon(ClipRegion::Op::Intersect, {Bt, A, Bb});
        if (c3d) clip.add(ClipRegion::Op::Union, ClipRegion::Shape::Ellipse, baseEllipse);
    } else {
        clip.add(ClipRegion::Op::Set, ClipRegion::Shape::Rect, {A.x, yt, nearX + d, yb});
        if (c3d) clip.add(ClipRegion::Op::Subtract, ClipRegion::Shape::Ellipse, baseEllipse);
    }
    c.setClip(&clip);
    if (shade) {
        // The shading is a fan of lines from the apex. Pointing right, it reaches past the base to
        // X1 and spreads D taller to cover the bulge: with Y1 = 50, Y2 = 80 and D = 10 the far
        // ends run from y 40 down to 80.
        const Point p = right ? Point{X1, Y2} : Point{X2 + d, yb};
        const int m = right ? D + (yb - yt) : yb - yt;
        for (int i = m; i >= 0; --i) {
            c.pen.color = GetPalerColor(GetPalerColor(color, -48), m == 0 ? 0 : Round(static_cast<double>(i) / m * 96));
            seg(c, A, {p.x, p.y - i});
        }
    } else {
        c.pen.color = color;
        if (right) c.rectangle({X1, yt, A.x, yb});
        else poly(c, {Bt, A, Bb});
    }
    c.setClip(nullptr);
    c.pen = entryPen;
    slanted(false);
    baseOutline();
}

// HCyl turned upright: the ellipses are D high and the lower one bulges down to Y2, which is why
// the filling goes to Y2 and not to yb. At zero height the body is skipped, but a deep cylinder
// still gets its cap.
void Cyl(Canvas& c, int X1, int Y1, int X2, int Y2, int D, TColor color, bool cap, bool outline, bool shade, bool c3d) {
    KeepState keep(c);
    const int d = c3d ? D / 2 : 0;
    const int xa = X1 + d, xb = X2 + d, yt = Y1 - d, yb = Y2 - d;
    const Rect topE{xa, Y1 - D, xb, Y1}, botE{xa, Y2 - D, xb, Y2};
    c.brush.style = BrushStyle::Solid;
    c.brush.color = color;
    if (!outline && Y1 != Y2) {
        ClipRegion clip;
        clip.add(ClipRegion::Op::Set, ClipRegion::Shape::Rect, {xa, yt, xb, yb});
        if (c3d) {
            clip.add(ClipRegion::Op::Union, ClipRegion::Shape::Ellipse, botE);
            clip.add(ClipRegion::Op::Subtract, ClipRegion::Shape::Ellipse, topE);
        }
        c.setClip(&clip);
        const Pen pen = c.pen;
        if (shade) {
            const int m = xb - xa;
            for (int k = 0; k <= m; ++k) {
                c.pen.color = ShadeColor(color, k, m);
                seg(c, {xa + k, yt}, {xa + k, Y2});
            }
        } else {
            c.pen.color = color;
            c.rectangle({xa, yt, xb, Y2});
        }
        c.pen = pen;
        c.setClip(nullptr);
    }
    if (!outline && c3d && cap) c.ellipse(topE);
    if (c3d) {
        c.arc(topE, {topE.left, (topE.top + topE.bottom) / 2}, {topE.right, (topE.top + topE.bottom) / 2});
        c.arc(botE, {botE.left, (botE.top + botE.bottom) / 2}, {botE.right, (botE.top + botE.bottom) / 2});
    } else {
        seg(c, {xa, Y1}, {xb, Y1});
        seg(c, {xa, Y2}, {xb, Y2});
    }
    seg(c, {xa, yt}, {xa, yb});
    seg(c, {xb, yt}, {xb, yb});
}

// HPyr turned upright: with X1 = 20, X2 = 60 and D = 10, xl is 20 + 5 and the apex x is 45. A
// downward one is left out while its apex is not below Y1.
void Pyr(Canvas& c, int X1, int Y1, int X2, int Y2, TDDirection dir, int D, int offX, int offY, TColor face, TColor shadeColor,
         bool outline, bool c3d) {
    if (Y1 == Y2) return;
    KeepState keep(c);
    const int d = c3d ? D / 2 : 0;
    const int W = X2 - X1;
    const int xl = W / 2 + d;
    const bool up = dir == TDDirection::dUp;
    const Point A{X1 + xl, (up ? Y1 : Y2) - d};
    const int yB = up ? Y2 : Y1;
    const Point B1{X1, yB}, B2{X2, yB};
    if (!up && A.y <= Y1) return;
    const int left = X1 - 1, right = X2 + D + 1;
    const Rect rows = up ? Rect{left, A.y, right, yB} : Rect{left, yB + 1, right, A.y + 1};
    if (outline) {
        ClipRegion clip;
        clip.add(ClipRegion::Op::Set, ClipRegion::Shape::Rect, rows);
        clip.offset(offX, offY);
        c.setClip(&clip);
        c.moveTo(B1.x, B1.y);
        c.lineTo(A.x, A.y);
        c.lineTo(B2.x, B2.y);
        c.setClip(nullptr);
        seg(c, B1, B2);
        return;
    }
    c.brush.style = BrushStyle::Solid;
    const Point B1b{B1.x + D, B1.y - D}, B2b{B2.x + D, B2.y - D};
    // A low pyramid also shows its back and left faces, painted first so that the others cover
    // them; at W = 40 that means heights under 20.
    if (c3d && up && 2 * (Y2 - Y1) < W) {
        c.brush.color = face;
        poly(c, {A, B2b, B1b});
        poly(c, {A, B1, B1b});
    }
    if (c3d) {
        c.brush.color = shadeColor;
        const Pen pen = c.pen;
        c.pen.style = PenStyle::Clear;
        poly(c, {A, B2b, B2});
        c.pen = pen;
        seg(c, A, B2b);
        seg(c, B2b, B2);
    }
    c.brush.color = face;
    ClipRegion clip;
    clip.add(ClipRegion::Op::Set, ClipRegion::Shape::Rect, up ? Rect{left, A.y, right, yB + 1} : Rect{left, yB, right, A.y + 1});
    clip.offset(offX, offY);
    c.setClip(&clip);
    poly(c, {A, B1, B2});
    c.setClip(nullptr);
    seg(c, B1, B2);
}

void Cone(Canvas& c, int X1, int Y1, int X2, int Y2, TDDirection dir, int D, int offX, int offY, TColor color, bool focus,
          bool shade, bool c3d) {
    if (Y1 == Y2) return;
    KeepState keep(c);
    const int d = c3d ? D / 2 : 0;
    const int xa = X1 + d, xb = X2 + d, rx = (xb - xa) / 2;
    const bool up = dir == TDDirection::dUp;
    const Point A{xa + rx, (up ? Y1 : Y2) - d};
    const int yB = (up ? Y2 : Y1) - d;
    const Point Bl{xa, yB}, Br{xb, yB};
    const Rect baseE{xa, yB - d, xb, yB + d};
    const Pen entryPen = c.pen;
    auto baseOutline = [&] {
        if (c3d) c.arc(baseE, {baseE.left, yB}, {baseE.right, yB});
        else seg(c, Bl, Br);
    };
    auto slanted = [&](bool clipped) {
        if (clipped) {
            ClipRegion clip;
            clip.add(ClipRegion::Op::Set, ClipRegion::Shape::Rect,
                     up ? Rect{xa - 1, A.y, xb + 1, yB} : Rect{xa - 1, yB + 1, xb + 1, A.y + 1});
            clip.offset(offX, offY);
            c.setClip(&clip);
        }
        c.moveTo(Bl.x, Bl.y);
        c.lineTo(A.x, A.y);
        c.lineTo(Br.x, Br.y);
        c.setClip(nullptr);
    };
    if (focus) {
        baseOutline();
        slanted(true);
        return;
    }
    c.brush.style = BrushStyle::Solid;
    c.brush.color = color;
    ClipRegion clip;
    if (up) {
        clip.add(ClipRegion::Op::Set, ClipRegion::Shape::Rect, {xa, A.y, xb + 1, yB});
        clip.addPolygon(ClipRegion::Op::Intersect, {Bl, A, Br});
        if (c3d) clip.add(ClipRegion::Op::Union, ClipRegion::Shape::Ellipse, inflated(baseE, 1, 1));
    } else {
        clip.add(ClipRegion::Op::Set, ClipRegion::Shape::Rect, {xa, yB, xb + 1, A.y});
        if (c3d) clip.add(ClipRegion::Op::Subtract, ClipRegion::Shape::Ellipse, baseE);
    }
    c.setClip(&clip);
    if (shade) {
        // The far ends lie at Y2, below the base line yB, so an upward cone needs D more on both
        // sides: with X1 = 20, X2 = 60 and D = 10 they run from x 15 to 75, while the base spans
        // 25 to 65.
        const Point p = up ? Point{xb + D, Y2} : Point{xb, Y1 - d};
        const int m = up ? 2 * D + (xb - xa) : xb - xa;
        for (int i = m; i >= 0; --i) {
            c.pen.color = GetPalerColor(GetPalerColor(color, -48), m == 0 ? 0 : Round(static_cast<double>(i) / m * 96));
            seg(c, A, {p.x - i, p.y});
        }
    } else {
        c.pen.color = color;
        if (up) c.rectangle({xa, A.y, xb, Y2});
        else poly(c, {Bl, A, Br});
    }
    c.setClip(nullptr);
    c.pen = entryPen;
    slanted(false);
    baseOutline();
}

}  // namespace qv::ui::charts
