// qelpro7 [DIRECTORY]: the developer. With one parameter that names a directory holding
// QELPRO7.INI it works there; otherwise in the developer location kept in the registry.
#include "developer/gui/main_form.h"
#include "launcher/devloc/dev_location.h"
#include "platform/qt/gui_start.h"
#include "platform/qt/qt_host.h"
#include "platform/settings/registry_store.h"

#include <QApplication>

// Gathers the parameters, the program's own directory and a registry path for startDeveloper, then
// runs the form it gives back.
int main(int argc, char** argv) {
    const qv::platform::GuiProgram program{
        "qelpro7", "The developer: edits, compiles and runs the programs of an installation.", "[DIRECTORY]",
        "DIRECTORY holds the installation's QELPRO7.INI; without it the developer location kept in the "
        "registry is used, and asked for when there is none."};
    if (auto code = qv::platform::checkGuiStart(argc, argv, program)) return *code;
    qv::platform::provideRuntimeDirectory();
    QApplication app(argc, argv);
    QApplication::setApplicationName(qv::ui::dev::kDeveloperTitle);
    qv::platform::setProgramIdentity(program.name, 'D');
    qv::platform::QtHost host;
    qv::platform::ScopedHost installed(host);
    std::vector<std::string> args;
    // QApplication took argc by reference and removed the options Qt itself recognises, so reading
    // argv only now leaves those out; argv[0], the program name, is skipped.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    const auto registry = qv::platform::RegistryStore::defaultFile(qv::ui::devloc::kRegistryProgram);
    // With no default registry file the fallback is a relative name, so it resolves against the
    // current directory.
    auto dev = qv::ui::dev::startDeveloper(args, QCoreApplication::applicationDirPath().toStdString(),
                                           registry ? *registry : std::filesystem::path("registry.ini"));
    // Without a form there is nothing to run: the start's own code becomes the exit status and the
    // event loop is not entered.
    if (!dev.form) return dev.exitCode;
    dev.form->showMaximized();
    return app.exec();
}
