// XlsIntake [WORKBOOK [XLSXCONVERT [OUTPUT]]]: every sheet of a workbook on its own tab.
// With XLSXCONVERT the first sheet is converted to OUTPUT (.xlsx) without a window; errors go
// to standard error and the exit status is 1.
#include "gridtools/gui/grid_texts.h"
#include "gridtools/gui/xls_intake_form.h"
#include "platform/qt/gui_start.h"
#include "platform/qt/qt_host.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QStringList params;
    for (int i = 1; i < argc; ++i) params << QString::fromLocal8Bit(argv[i]);
    // The conversion needs no window, and so no display.
    if (qv::ui::grid::isConversionRequest(params)) return qv::ui::grid::runConversion(params, stderr);
    const qv::platform::GuiProgram program{
        "XlsIntake", "Shows every sheet of a workbook (.xls or .xlsx) on its own tab.", "[WORKBOOK [XLSXCONVERT [OUTPUT]]]",
        "WORKBOOK is the workbook to show. With XLSXCONVERT its first sheet is converted to OUTPUT (.xlsx) "
        "without a window: errors go to standard error and the exit status is 1."};
    if (auto code = qv::platform::checkGuiStart(argc, argv, program)) return *code;
    qv::platform::provideRuntimeDirectory();
    QApplication app(argc, argv);
    QApplication::setApplicationName(qv::ui::grid_text::kIntakeTitle);
    qv::platform::setProgramIdentity(program.name, 'X');
    qv::platform::QtHost host;
    qv::platform::ScopedHost installed(host);
    auto form = qv::ui::grid::startXlsIntake(params);
    form->show();
    return app.exec();
}
