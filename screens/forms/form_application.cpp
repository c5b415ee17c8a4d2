#include "screens/forms/form_application.h"

#include "screens/forms/form_event_script.h"
#include "screens/forms/form_key_preview.h"
#include "screens/forms/user_activity.h"

#include <QApplication>
#include <QEventLoop>

#include <cstdlib>
#include <memory>

namespace qv::ui {

namespace {
std::unique_ptr<QApplication>& ownApplication() {
    static std::unique_ptr<QApplication> app;
    return app;
}
}  // namespace

bool formsAvailable() {
    if (QApplication::instance()) return true;
    for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* e = std::getenv(v); e && *e) return true;
    return false;
}

bool ensureFormApplication() {
    if (QApplication::instance()) return true;
    if (!formsAvailable()) return false;
    static int argc = 1;
    static char name[] = "qv7runtime";
    static char* argv[] = {name, nullptr};
    ownApplication() = std::make_unique<QApplication>(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    return true;
}

void runFormsUntilDone(int (*runningPrograms)()) {
    if (!QCoreApplication::instance()) return;
    installFormKeyPreview();
    installUserActivityWatch();
    startFormEventScript();
    while (runningPrograms() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void endFormApplication() {
    if (!ownApplication()) return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ownApplication().reset();
}

}  // namespace qv::ui
