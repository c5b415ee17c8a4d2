// Which of the user's events count as activity for LASTTICKCOUNT, sent through the
// application as the platform delivers them.
#include "library/functions/system/system_functions.h"
#include "screens/forms/user_activity.h"
#include "tests/support/fixed_gui_app.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <functional>
#include <memory>

namespace qv::ui {
namespace {

// The one button is passed both as the button that caused the event and as the buttons held down,
// so a move is built with NoButton. Position 5,5 serves as the local and the global point.
std::unique_ptr<QEvent> mouse(QEvent::Type type, Qt::MouseButton button) {
    return std::make_unique<QMouseEvent>(type, QPointF(5, 5), QPointF(5, 5), button, button, Qt::NoModifier);
}

TEST(UserActivity, KeysAndTheLeftOrRightButtonCount) {
    test::fixedGuiApp();
    installUserActivityWatch();
    QWidget target;
    struct Case {
        const char* what;
        // A factory rather than a ready event, so the table can be const and each event is built
        // just before it is sent.
        std::function<std::unique_ptr<QEvent>()> event;
        bool counts;
    };
    const Case cases[] = {
        {"key down", [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"); }, true},
        {"key up", [] { return std::make_unique<QKeyEvent>(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a"); }, false},
        {"left press", [] { return mouse(QEvent::MouseButtonPress, Qt::LeftButton); }, true},
        {"right press", [] { return mouse(QEvent::MouseButtonPress, Qt::RightButton); }, true},
        {"left double click", [] { return mouse(QEvent::MouseButtonDblClick, Qt::LeftButton); }, true},
        {"right double click", [] { return mouse(QEvent::MouseButtonDblClick, Qt::RightButton); }, true},
        {"middle press", [] { return mouse(QEvent::MouseButtonPress, Qt::MiddleButton); }, false},
        {"left release", [] { return mouse(QEvent::MouseButtonRelease, Qt::LeftButton); }, false},
        {"move", [] { return mouse(QEvent::MouseMove, Qt::NoButton); }, false},
        {"wheel",
         [] {
             // The pixel delta is left empty and the turn is in the angle delta, 120 upward.
             return std::make_unique<QWheelEvent>(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                                                  Qt::NoModifier, Qt::NoScrollPhase, false);
         },
         false},
    };
    for (const Case& c : cases) {
        // Without this reset the stamp left by "key down" would make the following "key up" look
        // counted too.
        lang::LastTickGLO() = 0;
        const auto event = c.event();
        // sendEvent delivers at once and does not take ownership, so the stamp can be read on the
        // next line and the unique_ptr frees the event at the end of the pass.
        QCoreApplication::sendEvent(&target, event.get());
        EXPECT_EQ(lang::LastTickGLO() != 0, c.counts) << c.what;
    }
}

}  // namespace
}  // namespace qv::ui
