// GridPour [FILE [COMMA|TAB [EXPORTFILE]]]: a delimited text file in a grid, exported on request.
#include "gridtools/gui/grid_pour_form.h"
#include "gridtools/gui/grid_texts.h"
#include "platform/qt/gui_start.h"
#include "platform/qt/qt_host.h"

#include <QApplication>

// The command-line check can end the program before any Qt object exists, and the form is made
// last, once the host is installed. Locals are destroyed in reverse, so the form goes before the
// host and the QApplication.
int main(int argc, char** argv) {
    const qv::platform::GuiProgram program{
        "GridPour", "Shows a delimited text file in a grid and exports it on request.", "[FILE [COMMA|TAB [EXPORTFILE]]]",
        "FILE is the text file to show, COMMA or TAB its delimiter (comma unless told), EXPORTFILE the "
        "file the grid is exported to."};
    if (auto code = qv::platform::checkGuiStart(argc, argv, program)) return *code;
    qv::platform::provideRuntimeDirectory();
    QApplication app(argc, argv);
    QApplication::setApplicationName(qv::ui::grid_text::kPourTitle);
    qv::platform::setProgramIdentity(program.name, 'G');
    qv::platform::QtHost host;
    qv::platform::ScopedHost installed(host);
    // mid(1) drops the program name: FILE and TAB arrive as a list of two.
    auto form = qv::ui::grid::startGridPour(app.arguments().mid(1));
    if (form->refusedAtStart()) return 1;
    form->show();
    return app.exec();
}
