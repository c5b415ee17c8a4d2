#pragma once
// The printer of the run time: drawn jobs through Qt Print Support (a CUPS queue, or a PDF
// file), raw jobs sent to the CUPS queue as they are.
//
// The current printer stands in for the system's default printer: QV7_PRINTER_PDF names a
// PDF file that the printer "PDF" writes; otherwise QV7_PRINTER names a CUPS queue; otherwise
// the user's default queue. The printer set-up dialog changes it for the process.

#include "core/services/printer_services.h"
#include "platform/cups/raw_print_job.h"

#include <memory>

class QPainter;
class QPrinter;
class QWidget;

namespace qv::ui {

class QtPrinter final : public core::PrinterServices {
public:
    QtPrinter();
    ~QtPrinter() override;

    std::string PrinterName() override;
    bool BeginDoc(std::string_view title, bool raw) override;
    void EndDoc() override;
    void NewPage() override;
    std::int32_t SetFont(std::string_view name, std::int32_t size, bool bold) override;
    void SetFontSize(std::int32_t size) override;
    std::int32_t AverageCharWidth() override;
    void TextOut(std::int32_t x, std::int32_t y, std::string_view text) override;
    void DrawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t penWidth,
                  std::int32_t color) override;
    void DrawRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t penWidth,
                  std::int32_t color) override;
    std::int32_t PassThrough(std::string_view bytes) override;
    std::int32_t PageHeight() override;

    // The printer set-up dialog; true when another printer was chosen.
    bool SelectPrinter(QWidget* parent);
    // The Qt printer of drawn jobs, set up for the current printer.
    QPrinter& printer();

private:
    void choose();
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    platform::RawPrintJob raw_;
    std::string queue_;      // CUPS queue of the current printer; empty for the PDF file
    std::string pdfFile_;
    bool chosen_ = false;
};

// The process's printer (made on first use).
QtPrinter& qtPrinter();

}  // namespace qv::ui
