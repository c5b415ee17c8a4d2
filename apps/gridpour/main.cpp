// GridPour [FILE [COMMA|TAB [EXPORTFILE]]]: a delimited text file in a grid, exported on request.
#include "gridtools/gui/grid_pour_form.h"
#include "gridtools/gui/grid_texts.h"
#include "platform/qt/qt_host.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(qv::ui::grid_text::kPourTitle);
    qv::platform::QtHost host;
    qv::platform::ScopedHost installed(host);
    auto form = qv::ui::grid::startGridPour(app.arguments().mid(1));
    form->show();
    return app.exec();
}
