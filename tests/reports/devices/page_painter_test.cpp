// The page painter probed by pixels: texts stay inside their clip and sit where their
// alignment puts them, opaque texts fill their box, shapes fill with their brush, checked
// boxes get a tick. Pages are painted at 2 pixels per millimetre.

#include "reports/devices/page_painter.h"
#include "tests/support/fixed_gui_app.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::reports;

constexpr double kScale = 2.0 / 1000;  // pixels per thousandth of a millimetre

QImage paint(const DrawCommand& command) {
    Page page;
    page.width = page.height = 100000;
    page.commands.push_back(command);
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, page, kScale);
    return image;
}

// Whether anything but white is painted in the rectangle (millimetres).
bool inked(const QImage& image, double left, double top, double right, double bottom) {
    for (int y = static_cast<int>(top * 2); y < static_cast<int>(bottom * 2); ++y)
        for (int x = static_cast<int>(left * 2); x < static_cast<int>(right * 2); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) return true;
    return false;
}

TextCommand text(std::string line, Box box, Alignment alignment = Alignment::taLeftJustify) {
    TextCommand t;
    t.box = t.clip = box;
    t.lines = {std::move(line)};
    t.lineHeight = 5000;
    t.font.size = 12;
    t.alignment = alignment;
    return t;
}

TEST(PagePainter, TextIsClippedToItsClip) {
    fixedGuiApp();
    const QImage image = paint(text("WWWWWWWWWWWWWWWWWWWWWWWW", Box{10000, 10000, 20000, 6000}));
    EXPECT_TRUE(inked(image, 10, 10, 30, 16));
    EXPECT_FALSE(inked(image, 30.5, 5, 100, 20));
}

TEST(PagePainter, AlignmentPlacesTheLineInItsBox) {
    fixedGuiApp();
    const Box box{10000, 10000, 80000, 6000};
    const struct {
        Alignment alignment;
        bool left, middle, right;  // ink in the box's first, middle and last 15 mm
    } cases[] = {
        {Alignment::taLeftJustify, true, false, false},
        {Alignment::taCenter, false, true, false},
        {Alignment::taRightJustify, false, false, true},
    };
    for (const auto& c : cases) {
        const QImage image = paint(text("MMM", box, c.alignment));
        EXPECT_EQ(inked(image, 10, 10, 25, 16), c.left) << static_cast<int>(c.alignment);
        EXPECT_EQ(inked(image, 42.5, 10, 57.5, 16), c.middle) << static_cast<int>(c.alignment);
        EXPECT_EQ(inked(image, 75, 10, 90, 16), c.right) << static_cast<int>(c.alignment);
    }
}

TEST(PagePainter, OpaqueTextFillsItsBoxAndShapesTheirBrush) {
    fixedGuiApp();
    TextCommand t = text("", Box{10000, 10000, 20000, 10000});
    t.transparent = false;
    t.background = 0x0000FF;  // red, as colours are stored
    EXPECT_EQ(paint(t).pixel(40, 30), qRgb(255, 0, 0));

    ShapeCommand s;
    s.box = Box{10000, 10000, 40000, 40000};
    s.brush.color = 0xFF0000;  // blue
    s.penWidth = 2000;
    const QImage shape = paint(s);
    EXPECT_EQ(shape.pixel(60, 60), qRgb(0, 0, 255));
    EXPECT_EQ(shape.pixel(20, 60), qRgb(0, 0, 0));  // the outline
    EXPECT_EQ(shape.pixel(150, 150), qRgb(255, 255, 255));
}

TEST(PagePainter, CheckedBoxHasATick) {
    fixedGuiApp();
    CheckBoxCommand box;
    box.box = Box{10000, 10000, 30000, 30000};
    EXPECT_FALSE(inked(paint(box), 15, 15, 35, 35));
    box.checked = true;
    EXPECT_TRUE(inked(paint(box), 15, 15, 35, 35));
}

}  // namespace
}  // namespace qv::test
