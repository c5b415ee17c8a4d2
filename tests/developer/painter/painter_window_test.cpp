// The screen painter on a private X server with a window manager: the developer's window
// shown for real, a component placed, dragged and sized with the mouse on the grid, and
// screenshots of the screen left beside the test for a person to look at.
#include "tests/developer/painter/painter_fixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QScreen>

namespace qv::test {
namespace {

class PainterWindow : public PainterTest {
protected:
    void SetUp() override {
        wm_.start("openbox", {});
        wm_.waitForStarted(5000);
    }
    void TearDown() override {
        wm_.terminate();
        wm_.waitForFinished(5000);
    }
    // The whole screen as X shows it, by ImageMagick's import.
    void screenshot(const std::string& name) {
        const QString file = QString::fromStdString((std::filesystem::path(PAINTER_SHOTS_DIR) / name).string());
        EXPECT_EQ(QProcess::execute("import", {"-window", "root", file}), 0) << name;
        EXPECT_GT(QFileInfo(file).size(), 1000) << name;
    }
    QProcess wm_;
};

TEST_F(PainterWindow, DragResizeAndSnapOnTheScreen) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    menu("&New");
    place("TQELENTER", QPoint(21, 19));
    place("TButton", QPoint(101, 99));
    QTest::qWait(200);
    screenshot("painter-placed.png");
    QWidget* button = component("Button1")->widget();
    EXPECT_EQ(button->geometry(), QRect(104, 96, 75, 25));
    EXPECT_TRUE(button->isVisible());

    // Dragged by 30, 11 and sized by its bottom right handle by 19, 7: both snap to 8.
    QTest::mousePress(&surface(), Qt::LeftButton, {}, QPoint(120, 105));
    for (int i = 1; i <= 5; ++i) QTest::mouseMove(&surface(), QPoint(120 + 6 * i, 105 + 2 * i + (i == 5)));
    QTest::mouseRelease(&surface(), Qt::LeftButton, {}, QPoint(150, 116));
    EXPECT_EQ(button->geometry().topLeft(), QPoint(136, 104));
    const QPoint corner = button->geometry().bottomRight() + QPoint(1, 1);
    QTest::mousePress(&surface(), Qt::LeftButton, {}, corner);
    QTest::mouseMove(&surface(), corner + QPoint(9, 3));
    QTest::mouseMove(&surface(), corner + QPoint(19, 7));
    QTest::mouseRelease(&surface(), Qt::LeftButton, {}, corner + QPoint(19, 7));
    EXPECT_EQ(button->geometry(), QRect(136, 104, 96, 32));   // right edge 230 -> 232, bottom 136
    EXPECT_EQ(prop("Button1", "Left"), 136);
    EXPECT_EQ(prop("Button1", "Width"), 96);
    // Where the screen shows the button is where the form says it is.
    const QPoint onScreen = button->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(onScreen - designed().childHost()->mapToGlobal(QPoint(0, 0)), QPoint(136, 104));
    QTest::qWait(200);
    screenshot("painter-moved.png");
    button->window()->grab().save(QString::fromStdString((std::filesystem::path(PAINTER_SHOTS_DIR) / "painter-window.png").string()));
}

}  // namespace
}  // namespace qv::test
