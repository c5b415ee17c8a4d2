#include "reports/devices/gui_application.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <memory>

namespace qv::reports {

bool ensureGuiApplication() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return true;
    if (QCoreApplication::instance()) return false;  // a console application cannot draw
    static int argc = 3;
    static char name[] = "qv7runtime", option[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    static std::unique_ptr<QGuiApplication> app;
    app = std::make_unique<QGuiApplication>(argc, argv);
    // Gone before the globals Qt made while starting it, which a destructor at the end of
    // static destruction would find destroyed already.
    std::atexit([] { app.reset(); });
    return true;
}

bool canShowWindows() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

}  // namespace qv::reports
