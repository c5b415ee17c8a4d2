/*
 * Checks how TClrButton paints and reports hovering and pressing, by grabbing the widget and
 * reading pixels. The fixture class turns enter and leave into synthetic events sent straight to
 * the button, so no real pointer is involved. Tests set properties first, then show the form, then
 * compare pixels with colours and count handler calls.
 */
#include "controls/widgets/colour_button.h"
#include "controls/widgets/qt_bridge.h"
#include "tests/controls/widgets/controls_fixture.h"

#include <QEnterEvent>
#include <QImage>

namespace qv::test {
namespace {

using namespace qv::ui;

class ColourButtonTest : public ControlsTest {
protected:
    // A face pixel away from the caption and the edges.
    static QColor face(TClrButton& b) {
        // Grabbing renders the button anew, so the sample shows its present state. Six pixels from
        // the left at half height misses the centred caption.
        QImage img = b.grab().toImage();
        return img.pixelColor(6, img.height() / 2);
    }
    static void enter(TClrButton& b) {
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&b, &e);
    }
    static void leave(TClrButton& b) {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(&b, &e);
    }
};

TEST_F(ColourButtonTest, HotColoursWhileInsideAndTheDesignedFaceAfter) {
    auto* b = new TClrButton(form.get());
    b->setGeometry(10, 10, 90, 30);
    b->setProp("Caption", PropValue::ofString("OK"));
    // Colour integers keep red in the low byte and blue in the high one: 0x0000FF paints as
    // QColor(255, 0, 0).
    b->setProp("Color", PropValue::ofInt(0x0000FF, PropKind::Color));      // red
    b->setProp("HotColor", PropValue::ofInt(0x00FF00, PropKind::Color));   // green
    int overs = 0, outs = 0;
    b->OnMouseOver = [&] { ++overs; };
    b->OnMouseOut = [&] { ++outs; };
    showForm();
    EXPECT_EQ(face(*b), QColor(255, 0, 0));
    enter(*b);
    EXPECT_EQ(face(*b), QColor(0, 255, 0));
    EXPECT_EQ(b->captionColor(), clr::HighlightText);
    leave(*b);
    EXPECT_EQ(face(*b), QColor(255, 0, 0));
    // Hovering must not write to the stored property, or the designed colour would be lost.
    EXPECT_EQ(b->prop("Color")->integer, 0x0000FF);
    EXPECT_EQ(b->captionColor(), clr::Black);
    EXPECT_EQ(overs, 1);
    EXPECT_EQ(outs, 1);
}

TEST_F(ColourButtonTest, WithoutHotButtonTheColoursStayButTheEventsRun) {
    auto* b = new TClrButton(form.get());
    b->setGeometry(10, 10, 90, 30);
    b->setProp("Color", PropValue::ofInt(0xFF0000, PropKind::Color));   // blue
    b->setProp("HotButton", PropValue::ofBool(false));
    int overs = 0;
    b->OnMouseOver = [&] { ++overs; };
    showForm();
    enter(*b);
    EXPECT_EQ(overs, 1);
    EXPECT_EQ(face(*b), QColor(0, 0, 255));
}

TEST_F(ColourButtonTest, APressedButtonDrawsItsCaptionOnePixelLowerAndRight) {
    auto* b = new TClrButton(form.get());
    b->setGeometry(10, 10, 90, 30);
    b->setProp("Caption", PropValue::ofString("W"));
    b->setProp("Color", PropValue::ofInt(0xFFFFFF, PropKind::Color));
    b->setProp("FontColorOut", PropValue::ofInt(0x000000, PropKind::Color));
    // Without focus no focus mark can be drawn, whose dark pixels would count as ink below.
    b->setFocusPolicy(Qt::NoFocus);
    showForm();
    auto inkBox = [](const QImage& img) {
        QRect box;
        for (int y = 3; y < img.height() - 3; ++y)
            for (int x = 3; x < img.width() - 3; ++x)
                if (qGray(img.pixel(x, y)) < 100) box |= QRect(x, y, 1, 1);
        return box;
    };
    // Both boxes come from the same caption, so only the pressed state can move the corner.
    QRect up = inkBox(b->grab().toImage());
    b->setDown(true);
    QRect down = inkBox(b->grab().toImage());
    ASSERT_FALSE(up.isEmpty());
    EXPECT_EQ(down.topLeft(), up.topLeft() + QPoint(1, 1));
}

}  // namespace
}  // namespace qv::test
