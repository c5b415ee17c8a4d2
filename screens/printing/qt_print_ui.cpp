/*
 * Connects the engine's printing hooks to real windows. Each hook that would open a window first
 * checks whether anyone can answer it, and otherwise gives a reply that lets the run go on.
 * Dialogs and the viewer live on the stack for one modal call, while progress bars outlive their
 * call in a map and are reached by handle. Installing the printing support registers this object
 * together with the shared printer.
 */
#include "screens/printing/qt_print_ui.h"

#include "library/output/output_destination.h"
#include "core/program/prg_data.h"
#include "core/services/printer_services.h"
#include "platform/codepage/codepage.h"
#include "platform/host.h"
#include "screens/forms/form_application.h"
#include "screens/printing/list_viewer.h"
#include "screens/printing/print_where_dialog.h"
#include "screens/printing/qt_printer.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>

namespace qv::ui {

namespace {

// A user can answer windows only on a real display.
bool interactive() {
    // Without an application the platform name is empty and would match neither excluded name, so
    // the instance is tested as well.
    return QApplication::instance() != nullptr && QGuiApplication::platformName() != QLatin1String("offscreen") &&
           QGuiApplication::platformName() != QLatin1String("minimal");
}

}  // namespace

QtPrintUi& qtPrintUi() {
    static QtPrintUi u;
    return u;
}

// Constructor and destructor are defined here because the header only forward-declares
// QProgressBar, and the unique_ptr map needs the full type to delete its bars.
QtPrintUi::QtPrintUi() = default;
QtPrintUi::~QtPrintUi() = default;

char QtPrintUi::ChoosePrintWhere(core::TPrgData& prg, bool reportMode) {
    if (!interactive()) return core::PrintUi::ChoosePrintWhere(prg, reportMode);
    TPrintWhr dialog(prg, reportMode, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted) return 0;
    // The engine's letter for the list is 'S' in both modes, so the dialog's 'W' is mapped to it;
    // 'P' and 'D' pass through. A cancel has already returned 0, so the report mode's 'X' does not
    // get out.
    return dialog.ChoosePrintResult == 'W' ? 'S' : dialog.ChoosePrintResult;
}

void QtPrintUi::DisplayList(core::TPrgData& prg, std::int32_t pageCount) {
    if (!interactive()) return;
    TForm12 viewer(prg, core::outputSettings(prg).PrintListFileName, QApplication::activeWindow());
    viewer.Run(pageCount);
}

// Handles count up from 1, leaving 0 to mean that no bar was made. Stepping or freeing 0, or a
// handle already freed, finds nothing in the map and does nothing. A negative max is raised to 0.
std::int32_t QtPrintUi::CreateProgressBar(core::TPrgData&, std::int32_t left, std::int32_t top, std::int32_t width,
                                          std::int32_t max) {
    if (!interactive()) return 0;
    auto bar = std::make_unique<QProgressBar>(QApplication::activeWindow());
    bar->setGeometry(left, top, width, bar->sizeHint().height());
    bar->setRange(0, std::max(max, 0));
    bar->setValue(0);
    bar->show();
    const std::int32_t h = nextBar_++;
    bars_[h] = std::move(bar);
    return h;
}

void QtPrintUi::StepProgressBar(std::int32_t handle) {
    if (auto it = bars_.find(handle); it != bars_.end()) it->second->setValue(it->second->value() + 1);
}

void QtPrintUi::FreeProgressBar(std::int32_t handle) { bars_.erase(handle); }

bool QtPrintUi::ConfirmPrint() {
    // With nobody to ask, the answer is yes, so an unattended print is not held up.
    if (!interactive()) return true;
    QPrintDialog dialog(&qtPrinter().printer(), QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

bool QtPrintUi::PrintTextLines(const std::vector<std::string>& lines, std::string_view font, std::int32_t size) {
    return core::PrintUi::PrintTextLines(lines, font, size);
}

void installPrinting() {
    core::setPrinterServices(&qtPrinter());
    core::setPrintUi(&qtPrintUi());
}

// Undoes installPrinting in reverse order: the windows, which use the printer, are unhooked before
// it.
void uninstallPrinting() {
    core::setPrintUi(nullptr);
    core::setPrinterServices(nullptr);
}

}  // namespace qv::ui
