// rptforge with its nine parameters: the report designer.
#include "platform/qt/qt_host.h"
#include "reportdesigner/gui/forge_main_form.h"
#include "reportdesigner/logic/forge_texts.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromStdString(std::string(qv::ui::forge::text::kTitle)));
    qv::platform::QtHost host;
    qv::platform::ScopedHost installed(host);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    auto forge = qv::ui::forge::startRptForge(args, QCoreApplication::applicationDirPath().toStdString());
    if (!forge.form) return forge.exitCode;
    forge.form->show();
    return app.exec();
}
