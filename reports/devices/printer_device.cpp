/*
 * Finds and sets up a printer, and prints pages on it as one job. choosePrinter() makes the
 * QPrinter, printPasses() decides whether the device or repeated sending makes the copies, and
 * PrinterSink paints the pages, keeping an error until finish() returns it. printPages() joins
 * these steps for a PageSource, or leaves the work to the print dialog.
 */
#include "reports/devices/printer_device.h"

#include "reports/devices/gui_application.h"
#include "reports/devices/page_painter.h"
#include "reports/devices/qt_conversions.h"
#include "reports/devices/report_print_dialog.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cstdlib>

namespace qv::reports {

using platform::fail;

namespace {

bool sameName(const QString& a, const std::string& b) { return a.compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0; }

}  // namespace

// A variable that is set but empty counts as not set.
bool printerIsPdfFile() {
    const char* pdf = std::getenv("QV7_PRINTER_PDF");
    return pdf && *pdf;
}

// Gives a printer ready for painting or the reason there is none. An output file from the
// environment wins over any name, so that case needs no installed printer. An empty name or
// "Default" in any case means the system's default printer.
platform::Result<std::unique_ptr<QPrinter>> choosePrinter(const std::string& printerName, int copies) {
    if (!ensureGuiApplication()) return fail("printing needs a GUI application, and this program has another kind");
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Puts the origin at the corner of the paper instead of the printable area, matching page
    // coordinates.
    printer->setFullPage(true);
    printer->setCopyCount(std::max(1, copies));
    if (printerIsPdfFile()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromLocal8Bit(std::getenv("QV7_PRINTER_PDF")));
        return printer;
    }
    if (printerName == kAskPrinter) {
        // The print dialog can also send the report to a file, so it is shown by
        // printThroughDialog and printPagesThroughDialog, which then come here by name.
        if (!canShowWindows()) return fail("the print dialog needs a display");
        return fail("the printer to ask for is chosen in the print dialog, not by choosePrinter");
    }
    if (printerName.empty() || sameName(QStringLiteral("Default"), printerName)) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) return fail("no default printer is set up");
        printer->setPrinterName(info.printerName());
        return printer;
    }
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        if (sameName(name, printerName)) {
            printer->setPrinterName(name);
            return printer;
        }
    return fail("no printer named \"" + printerName + "\" is set up");
}

// Tells the caller how many times to send the whole run of pages. If the device cannot make
// copies, its own count goes back to 1 and the caller repeats: 3 copies give 3 passes.
int printPasses(QPrinter& printer, int copies) {
    copies = std::max(1, copies);
    if (copies == 1 || printer.supportsMultipleCopies()) return 1;
    printer.setCopyCount(1);
    return copies;
}

struct PrinterSink::State {
    explicit State(QPrinter& p) : printer(p) {}
    // Borrowed, not owned: the printer has to outlive the sink, whose destructor may still end a
    // painter on it.
    QPrinter& printer;
    QPainter painter;
    bool painting = false;
    std::string error;
};

PrinterSink::PrinterSink(QPrinter& printer) : state_(std::make_unique<State>(printer)) {}

PrinterSink::~PrinterSink() {
    if (state_->painter.isActive()) state_->painter.end();
}

void PrinterSink::begin(const DocumentInfo& info) {
    // A further begin() during the job changes nothing, so repeated passes stay in one job.
    if (state_->painting) return;
    state_->printer.setDocName(qtText(info.documentName));
    state_->printer.setPageLayout(qtPageLayout(info.paperWidth, info.paperHeight));
}

void PrinterSink::page(const Page& page) {
    State& s = *state_;
    // After an error the remaining pages are ignored, which keeps the first message for finish().
    if (!s.error.empty()) return;
    // Set before the page is started, since it takes effect with the next begin() or newPage().
    s.printer.setPageLayout(qtPageLayout(page.width, page.height));
    if (!s.painting) {
        if (!s.painter.begin(&s.printer)) {
            s.error = "the printer " + s.printer.printerName().toStdString() + s.printer.outputFileName().toStdString() +
                      " did not start the job";
            return;
        }
        s.painting = true;
    } else if (!s.printer.newPage()) {
        s.error = "the printer did not take another page";
        return;
    }
    paintPage(s.painter, page, s.printer.resolution() / 25400.0);
}

platform::Result<void> PrinterSink::finish() {
    State& s = *state_;
    // The painter is ended even after an error, so the job is closed before the message is
    // returned.
    if (s.painting) s.painter.end();
    s.painting = false;
    if (!s.error.empty()) return fail(s.error);
    return {};
}

platform::Result<void> printPages(const PageSource& pages, const std::string& printerName, int copies, QWidget* parent) {
    if (printerName == kAskPrinter && !printerIsPdfFile()) return printPagesThroughDialog(pages, -1, parent);
    auto printer = choosePrinter(printerName, copies);
    if (!printer) return fail(printer.error());
    PrinterSink sink(**printer);
    // Reads the count back from the printer, where choosePrinter() has already raised it to at
    // least 1.
    const int passes = printPasses(**printer, (*printer)->copyCount());
    sink.begin(pages.document());
    // Each pass sends the full run, so two copies of three pages come out as 1, 2, 3, 1, 2, 3.
    for (int pass = 0; pass < passes; ++pass)
        for (int i = 0; i < pages.pageCount(); ++i) {
            auto page = pages.page(i);
            // This skips finish(); the sink's destructor then ends a job already begun.
            if (!page) return fail(page.error());
            sink.page(*page);
        }
    return sink.finish();
}

}  // namespace qv::reports
