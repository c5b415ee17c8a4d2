// qv7execute: picks an installation's working directory and starts its programs.
#include "launcher/gui/execute_form.h"
#include "platform/qt/gui_start.h"
#include "platform/qt/qt_host.h"

#include <QApplication>

// A refused or answered command line returns before Qt starts; otherwise the launcher's form runs
// under the installed host until the event loop ends.
int main(int argc, char** argv) {
    const qv::platform::GuiProgram program{
        "qv7execute", "Picks an installation's working directory and starts its developer or run time.", "", nullptr};
    if (auto code = qv::platform::checkGuiStart(argc, argv, program)) return *code;
    qv::platform::provideRuntimeDirectory();
    QApplication app(argc, argv);
    qv::platform::setProgramIdentity(program.name, 'L');
    qv::platform::QtHost host;
    qv::platform::ScopedHost installed(host);
    auto form = qv::ui::launcher::startLauncher();
    form->show();
    // Called directly after show(), so this step is done before exec() begins handling events.
    form->formActivate();
    return app.exec();
}
