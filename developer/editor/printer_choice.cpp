/*
 * Points a printer at the PDF file the environment names, or else lets the user decide in the
 * print dialog. An empty variable counts as unset.
 */
#include "developer/editor/printer_choice.h"

#include <QPrintDialog>
#include <QPrinter>

#include <cstdlib>

namespace qv::ui::dev {

bool choosePrinter(QPrinter& printer, QWidget* parent) {
    if (const char* pdf = std::getenv("QV7_PRINTER_PDF"); pdf && *pdf) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromLocal8Bit(pdf));
        return true;
    }
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace qv::ui::dev
