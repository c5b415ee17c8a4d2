#pragma once
// The previewer of a report archive: its pages, zoomed to the whole page at first, with the
// print dialog on its print button.

#include "screens/printing/report_archive.h"

#include <QPrintPreviewDialog>

#include <memory>

class QPrinter;

namespace qv::ui {

class TArchivePreview final : public QPrintPreviewDialog {
public:
    TArchivePreview(ReportArchive archive, std::unique_ptr<QPrinter> printer, QWidget* parent = nullptr);
    ~TArchivePreview() override;

    // Draws every page on a printer (or the preview's picture of one).
    void paintPages(QPrinter* printer) const;
    int pageCount() const { return static_cast<int>(archive_.pages.size()); }

private:
    ReportArchive archive_;
    std::unique_ptr<QPrinter> printer_;
};

}  // namespace qv::ui
