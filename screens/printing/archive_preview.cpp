#include "screens/printing/archive_preview.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>

namespace qv::ui {

TArchivePreview::TArchivePreview(ReportArchive archive, std::unique_ptr<QPrinter> printer, QWidget* parent)
    : QPrintPreviewDialog(printer.get(), parent), archive_(std::move(archive)), printer_(std::move(printer)) {
    setObjectName("ArchivePreview");
    printer_->setFullPage(true);
    printer_->setPageSize(QPageSize(archive_.pagePoints, QPageSize::Point));
    connect(this, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { paintPages(p); });
    if (auto* view = findChild<QPrintPreviewWidget*>()) view->fitInView();
}

TArchivePreview::~TArchivePreview() = default;

void TArchivePreview::paintPages(QPrinter* printer) const {
    QPainter painter(printer);
    if (!painter.isActive()) return;
    for (std::size_t i = 0; i < archive_.pages.size(); ++i) {
        if (i > 0) printer->newPage();
        // Pages were recorded in points; drawing a picture already maps its own resolution
        // to the device's, so only points to the picture's resolution are left.
        const QPicture& page = archive_.pages[i];
        painter.save();
        painter.scale(page.logicalDpiX() / 72.0, page.logicalDpiY() / 72.0);
        painter.drawPicture(0, 0, page);
        painter.restore();
    }
}

}  // namespace qv::ui
