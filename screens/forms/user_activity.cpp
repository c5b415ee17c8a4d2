#include "screens/forms/user_activity.h"

#include "library/functions/system/system_functions.h"
#include "screens/forms/application_filter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>

namespace qv::ui {

namespace {

// A key down, or the left or right button pressed or double-clicked; the middle button and the
// wheel are not an action.
bool isUserAction(const QEvent& event) {
    switch (event.type()) {
    case QEvent::KeyPress: return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const Qt::MouseButton b = static_cast<const QMouseEvent&>(event).button();
        return b == Qt::LeftButton || b == Qt::RightButton;
    }
    default: return false;
    }
}

class UserActivityWatch final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (isUserAction(*event)) lang::LastTickGLO() = lang::systemTickCount();
        return false;
    }
};

}  // namespace

void installUserActivityWatch() { installApplicationFilter<UserActivityWatch>(); }

}  // namespace qv::ui
