// qelpro7 [DIRECTORY]: the developer. With one parameter that names a directory holding
// QELPRO7.INI it works there; otherwise in the developer location kept in the registry.
#include "developer/gui/main_form.h"
#include "launcher/devloc/dev_location.h"
#include "platform/qt/qt_host.h"
#include "platform/settings/registry_store.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(qv::ui::dev::kDeveloperTitle);
    qv::platform::QtHost host;
    qv::platform::ScopedHost installed(host);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    const auto registry = qv::platform::RegistryStore::defaultFile(qv::ui::devloc::kRegistryProgram);
    auto dev = qv::ui::dev::startDeveloper(args, QCoreApplication::applicationDirPath().toStdString(),
                                           registry ? *registry : std::filesystem::path("registry.ini"));
    if (!dev.form) return dev.exitCode;
    dev.form->showMaximized();
    return app.exec();
}
