// rptforge with its nine parameters: the report designer.
#include "platform/qt/gui_start.h"
#include "platform/qt/qt_host.h"
#include "reportdesigner/gui/forge_main_form.h"
#include "reportdesigner/logic/forge_texts.h"

#include <QApplication>

int main(int argc, char** argv) {
    const qv::platform::GuiProgram program{
        "rptforge", "The report designer: report templates designed against the data dictionary.",
        "USER 0 N SETTINGS DIRECTORY TEMPLATE|~~ SERVERUSER|~~ PASSWORD|[@env] PROCESSID",
        "Started by the developer (F7) and by EXEC_RB with nine parameters: the fourth names the "
        "settings file (QELPRO7.INI), the fifth the working directory, the sixth the template to open "
        "(\"~~\" for none); the password is never given on the command line: \"[@env]\" reads "
        "QV7RF_PASSWORD."};
    // A returned code ends the program even when it is 0. The check runs before QApplication is
    // made, which needs a display.
    if (auto code = qv::platform::checkGuiStart(argc, argv, program)) return *code;
    qv::platform::provideRuntimeDirectory();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromStdString(std::string(qv::ui::forge::text::kTitle)));
    qv::platform::setProgramIdentity(program.name, 'F');
    qv::platform::QtHost host;
    // Declared after host, and so destroyed before it; the forge made below goes before both.
    qv::platform::ScopedHost installed(host);
    std::vector<std::string> args;
    // Starts at 1, so args[0] is the first parameter and not the program name.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    // Needs the QApplication above: applicationDirPath depends on an application object.
    auto forge = qv::ui::forge::startRptForge(args, QCoreApplication::applicationDirPath().toStdString());
    // Without a form there is nothing to show, so the exit code is passed on and the event loop
    // never starts.
    if (!forge.form) return forge.exitCode;
    forge.form->show();
    return app.exec();
}
