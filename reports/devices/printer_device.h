#pragma once
// Printing a report through Qt Print Support: a named printer is a CUPS queue, "ASK" asks
// in the print dialog, an empty name or "Default" is the user's default queue. With
// QV7_PRINTER_PDF set the printer is that PDF file and no dialog is shown.

#include "platform/result.h"
#include "reports/devices/page_source.h"

#include <memory>
#include <string>

class QPrinter;
class QWidget;

namespace qv::reports {

inline constexpr const char* kAskPrinter = "ASK";

// Whether QV7_PRINTER_PDF makes the printer a PDF file.
bool printerIsPdfFile();

// The printer to print on; never "ASK", which the print dialog answers.
platform::Result<std::unique_ptr<QPrinter>> choosePrinter(const std::string& printerName, int copies);

// How many passes of the report give `copies` copies: the printer makes them itself when it
// can, otherwise the report is printed that many times.
int printPasses(QPrinter& printer, int copies);

// Draws pages on a printer as the report is laid out; passes after the first go on in the
// same print job.
class PrinterSink final : public PageSink {
public:
    explicit PrinterSink(QPrinter& printer);
    ~PrinterSink() override;
    void begin(const DocumentInfo& info) override;
    void page(const Page& page) override;
    platform::Result<void> finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Prints pages kept before (the preview's Print button); "ASK" shows the print dialog.
platform::Result<void> printPages(const PageSource& pages, const std::string& printerName, int copies, QWidget* parent);

}  // namespace qv::reports
