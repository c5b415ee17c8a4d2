#pragma once
// Where the developer prints: the PDF file that QV7_PRINTER_PDF names, as the run time's
// printer does (no dialog to answer), else the printer the user confirms in the print dialog.

class QPrinter;
class QWidget;

namespace qv::ui::dev {

// False when the user cancelled the print dialog.
bool choosePrinter(QPrinter& printer, QWidget* parent);

}  // namespace qv::ui::dev
