/*
 * Carries out print jobs of two kinds on one current printer: drawn jobs through a QPainter on a
 * QPrinter, and raw jobs whose bytes go straight to the queue. BeginDoc picks the kind and EndDoc
 * closes whichever is open. The drawing calls depend on painter_, which exists only between a
 * successful drawn BeginDoc and its EndDoc; outside that they do nothing or return 0. The current
 * printer is held in pdfFile_ and queue_, where a non-empty pdfFile_ wins.
 */
#include "screens/printing/qt_printer.h"

#include "platform/codepage/codepage.h"
#include "screens/forms/form_application.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstdlib>

namespace qv::ui {

namespace {

QString text(std::string_view bytes) { return QString::fromStdString(platform::cp1252ToUtf8(bytes)); }

// Red is in the lowest byte: 0xFF8000 gives blue 255, green 128 and red 0.
QColor colorOf(std::int32_t bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

}  // namespace

QtPrinter::QtPrinter() = default;
QtPrinter::~QtPrinter() {
    // A painter has to finish before its device goes away. painter_ is declared after printer_ and
    // so is also destroyed before it.
    if (painter_ && painter_->isActive()) painter_->end();
}

// Works out the starting printer once. Later calls return at the top, so a choice made in
// SelectPrinter is not overwritten by the environment. A variable set to an empty string counts as
// not set.
void QtPrinter::choose() {
    if (chosen_) return;
    chosen_ = true;
    if (const char* pdf = std::getenv("QV7_PRINTER_PDF"); pdf && *pdf) {
        pdfFile_ = pdf;
        return;
    }
    if (const char* q = std::getenv("QV7_PRINTER"); q && *q) {
        queue_ = q;
        return;
    }
    queue_ = platform::defaultPrintQueue();
}

std::string QtPrinter::PrinterName() {
    choose();
    return pdfFile_.empty() ? queue_ : std::string("PDF");
}

QPrinter& QtPrinter::printer() {
    choose();
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Applied on every call, since the current printer may have changed since the QPrinter was
    // made.
    if (!pdfFile_.empty()) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(QString::fromStdString(pdfFile_));
    } else {
        printer_->setOutputFormat(QPrinter::NativeFormat);
        printer_->setPrinterName(QString::fromStdString(queue_));
    }
    return *printer_;
}

// A raw job needs a queue but no Qt application, so that branch comes before the application
// check. A drawn job accepts either a PDF file or a queue.
bool QtPrinter::BeginDoc(std::string_view title, bool raw) {
    choose();
    if (raw) {
        // Control codes mean nothing to a PDF file.
        if (queue_.empty()) return false;
        return raw_.start(queue_, title);
    }
    if (!ensureFormApplication()) return false;
    if (pdfFile_.empty() && queue_.empty()) return false;
    QPrinter& p = printer();
    p.setDocName(text(title));
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(&p)) {
        // The drawing methods take a non-null painter_ as an open job, so a painter that failed to
        // begin must not stay.
        painter_.reset();
        return false;
    }
    return true;
}

void QtPrinter::EndDoc() {
    if (raw_.active()) {
        raw_.finish();
        return;
    }
    if (painter_) {
        painter_->end();
        // Dropping the painter turns later drawing calls into no-ops and makes a second EndDoc
        // harmless.
        painter_.reset();
    }
}

void QtPrinter::NewPage() {
    if (painter_ && printer_) printer_->newPage();
}

std::int32_t QtPrinter::SetFont(std::string_view name, std::int32_t size, bool bold) {
    if (!painter_) return 0;
    QFont f = name.empty() ? painter_->font() : QFont(text(name));
    if (size > 0) f.setPointSize(size);
    f.setBold(bold);
    f.setStyleHint(QFont::TypeWriter);
    painter_->setFont(f);
    // Measured against the printer, not the screen, so the returned line height is in the units
    // TextOut takes. At 600 dots per inch, 10 points are about 83 pixels.
    const QFontMetrics m(painter_->font(), printer_.get());
    return m.height() + m.leading();
}

void QtPrinter::SetFontSize(std::int32_t size) {
    if (!painter_ || size <= 0) return;
    QFont f = painter_->font();
    f.setPointSize(size);
    painter_->setFont(f);
}

std::int32_t QtPrinter::AverageCharWidth() {
    if (!painter_) return 0;
    return QFontMetrics(painter_->font(), printer_.get()).averageCharWidth();
}

void QtPrinter::TextOut(std::int32_t x, std::int32_t y, std::string_view t) {
    if (!painter_) return;
    const QFontMetrics m(painter_->font(), printer_.get());
    // Qt draws text from its baseline while y is the top of the line: with y 100 and an ascent of
    // 80 the baseline lies at 180.
    painter_->drawText(x, y + m.ascent(), text(t));
}

void QtPrinter::DrawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t penWidth,
                         std::int32_t color) {
    if (!painter_) return;
    const QPen saved = painter_->pen();
    QPen pen = saved;
    pen.setWidth(penWidth);
    // A negative colour keeps the pen's present one. The saved pen is put back afterwards, so
    // width and colour hold for this line alone.
    if (color >= 0) pen.setColor(colorOf(color));
    painter_->setPen(pen);
    painter_->drawLine(x1, y1, x2, y2);
    painter_->setPen(saved);
}

void QtPrinter::DrawRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t penWidth,
                         std::int32_t color) {
    if (!painter_) return;
    const QPen saved = painter_->pen();
    const QBrush brush = painter_->brush();
    QPen pen = saved;
    pen.setWidth(penWidth);
    if (color >= 0) pen.setColor(colorOf(color));
    painter_->setPen(pen);
    // Only the outline is drawn; an active brush would fill the box and cover what was printed
    // inside it.
    painter_->setBrush(Qt::NoBrush);
    painter_->drawRect(QRect(QPoint(x1, y1), QPoint(x2, y2)));
    painter_->setPen(saved);
    painter_->setBrush(brush);
}

// Returns the full byte count or 0, with no partial counts; 0 also means that no raw job is open.
std::int32_t QtPrinter::PassThrough(std::string_view bytes) {
    if (!raw_.active() || !raw_.write(bytes)) return 0;
    return static_cast<std::int32_t>(bytes.size());
}

std::int32_t QtPrinter::PageHeight() {
    return printer_ && painter_ ? static_cast<std::int32_t>(printer_->pageRect(QPrinter::DevicePixel).height()) : 0;
}

// Copies the accepted choice back into pdfFile_ and queue_, clearing the one not used, because
// printer() sets the QPrinter from these two on its next call. A cancel leaves both as they were.
bool QtPrinter::SelectPrinter(QWidget* parent) {
    QPrinter& p = printer();
    QPrintDialog dialog(&p, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    if (p.outputFormat() == QPrinter::PdfFormat) {
        pdfFile_ = p.outputFileName().toStdString();
        queue_.clear();
    } else {
        pdfFile_.clear();
        queue_ = p.printerName().toStdString();
    }
    return true;
}

QtPrinter& qtPrinter() {
    static QtPrinter p;
    return p;
}

}  // namespace qv::ui
