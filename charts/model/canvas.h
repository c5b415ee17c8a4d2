#pragma once
// What the charts draw on: a canvas with the pen, brush and font state of a classic 2-D
// device context, and surfaces (off-screen images and hit-test masks) made by a backend.
// The model never sees the graphics library; charts/qt implements this with QPainter,
// tests with a recording canvas.

#include "charts/model/chart_geometry.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::ui::charts {

enum class PenMode { Copy, Not, NotXor };
enum class PenStyle { Solid = 0, Dash, Dot, DashDot, DashDotDot, Clear, InsideFrame };
enum class BrushStyle { Solid, Clear };

struct Pen {
    TColor color = clBlack;
    int width = 1;
    PenStyle style = PenStyle::Solid;
    PenMode mode = PenMode::Copy;
};

struct Brush {
    TColor color = clWhite;
    BrushStyle style = BrushStyle::Solid;
};

struct FontSpec {
    std::string face = "Liberation Sans";
    int size = 8;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    TColor color = clWindowText;
    bool operator==(const FontSpec&) const = default;
};

// A clip region built from shapes, each combined with what came before.
struct ClipRegion {
    enum class Shape { Rect, Ellipse, Polygon };
    enum class Op { Set, Union, Intersect, Subtract };
    struct Step {
        Op op = Op::Set;
        Shape shape = Shape::Rect;
        Rect box;
        std::vector<Point> points;
    };
    std::vector<Step> steps;
    ClipRegion& add(Op op, Shape shape, Rect box) {
        steps.push_back({op, shape, box, {}});
        return *this;
    }
    ClipRegion& addPolygon(Op op, std::vector<Point> pts) {
        steps.push_back({op, Shape::Polygon, {}, std::move(pts)});
        return *this;
    }
    ClipRegion& offset(int dx, int dy);
};

// Drawing state is plain data, as on a device context; the operations read it.
// Text is CP1252 bytes.
class Canvas {
public:
    virtual ~Canvas() = default;

    Pen pen;
    Brush brush;
    FontSpec font;
    bool baselineText = false;  // textOut's y is the baseline instead of the top

    virtual int textWidth(std::string_view text) = 0;
    // The character-cell height and the descent of the current font.
    virtual int fontHeight() = 0;
    virtual int fontDescent() = 0;
    int textHeight(std::string_view) { return fontHeight(); }

    void moveTo(int x, int y) { penPos_ = {x, y}; }
    void lineTo(int x, int y) {
        line(penPos_, {x, y});
        penPos_ = {x, y};
    }
    Point penPos() const { return penPos_; }

    // A segment drawn with the pen, last pixel excluded.
    virtual void line(Point a, Point b) = 0;
    // Filled with the brush and outlined with the pen.
    virtual void polygon(std::span<const Point> points) = 0;
    virtual void polyline(std::span<const Point> points) = 0;
    virtual void ellipse(Rect box) = 0;
    virtual void rectangle(Rect box) = 0;
    // Brush only.
    virtual void fillRect(Rect box) = 0;
    // Counter-clockwise on the ellipse in box, from the ray to start to the ray to end.
    virtual void arc(Rect box, Point start, Point end) = 0;
    virtual void textOut(int x, int y, std::string_view text) = 0;
    // Turned by angle tenths of a degree, counter-clockwise.
    virtual void textOutAngle(int x, int y, int angleTenths, std::string_view text) = 0;
    // One line in the box, cut with an ellipsis when too long.
    virtual void textRectEllipsis(Rect box, std::string_view text) = 0;
    // nullptr removes the clip.
    virtual void setClip(const ClipRegion* region) = 0;

protected:
    Point penPos_;
};

// An image to draw on. Pixels read back as 0x00RRGGBB.
class Surface {
public:
    virtual ~Surface() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Contents are undefined after a size change.
    virtual void resize(int width, int height) = 0;
    virtual Canvas& canvas() = 0;
    virtual std::uint32_t pixel(int x, int y) const = 0;
    virtual void setPixel(int x, int y, std::uint32_t rgb) = 0;
    // Copies source to (0, 0) of this surface.
    virtual void copyFrom(const Surface& source) = 0;
};

class ChartBackend {
public:
    virtual ~ChartBackend() = default;
    // mask: a grayscale surface for hit tests.
    virtual std::unique_ptr<Surface> createSurface(int width, int height, bool mask) = 0;
    // Saves as a Windows bitmap file (or, by extension ".png", PNG); false with a message.
    virtual bool saveImage(const Surface& image, const std::string& fileName, std::string& error) = 0;
};

}  // namespace qv::ui::charts
