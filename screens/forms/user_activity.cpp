#include "screens/forms/user_activity.h"

#include "library/functions/system/system_functions.h"
#include "screens/forms/application_filter.h"

#include <QCoreApplication>
#include <QEvent>

namespace qv::ui {

namespace {

class UserActivityWatch final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: lang::LastTickGLO() = lang::systemTickCount(); break;
        default: break;
        }
        return false;
    }
};

}  // namespace

void installUserActivityWatch() { installApplicationFilter<UserActivityWatch>(); }

}  // namespace qv::ui
