// qv7execute: picks an installation's working directory and starts its programs.
#include "launcher/gui/execute_form.h"
#include "platform/qt/qt_host.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qv::platform::QtHost host;
    qv::platform::ScopedHost installed(host);
    auto form = qv::ui::launcher::startLauncher();
    form->show();
    form->formActivate();
    return app.exec();
}
