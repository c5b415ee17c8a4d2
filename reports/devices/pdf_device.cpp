/*
 * Draws pages into a PDF with a single painter on a QPdfWriter, which writes to the SavedFile's
 * device. begin() opens the file and creates the writer, the first page() starts the painter and
 * later ones add a PDF page, and finish() closes everything and commits. Once the SavedFile has
 * failed, further pages are skipped.
 */
#include "reports/devices/pdf_device.h"

#include "reports/devices/page_painter.h"
#include "reports/devices/qt_conversions.h"
#include "reports/devices/saved_file.h"

#include <QPainter>
#include <QPdfWriter>

namespace qv::reports {

// Members are destroyed in reverse order: the painter before the writer it paints on, and the
// writer before the file it writes to.
struct PdfSink::State {
    explicit State(std::filesystem::path file) : out(std::move(file)) {}
    SavedFile out;
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    bool begun = false, painting = false;
};

PdfSink::PdfSink(std::filesystem::path file) : state_(std::make_unique<State>(std::move(file))) {}

PdfSink::~PdfSink() {
    if (state_->painter.isActive()) state_->painter.end();
}

void PdfSink::begin(const DocumentInfo& info) {
    State& s = *state_;
    if (s.begun) return;  // a second pass (copies) goes on in the same file
    s.begun = true;
    if (!s.out.open()) return;
    s.writer = std::make_unique<QPdfWriter>(&s.out.device());
    s.writer->setTitle(qtText(info.documentName));
    s.writer->setCreator(QStringLiteral("qv7"));
    s.writer->setResolution(1200);
    s.writer->setPageLayout(qtPageLayout(info.paperWidth, info.paperHeight));
}

void PdfSink::page(const Page& page) {
    State& s = *state_;
    if (!s.writer || s.out.failed()) return;
    // A layout applies to the page started next, so it is set before begin() or newPage().
    s.writer->setPageLayout(qtPageLayout(page.width, page.height));
    if (!s.painting) {
        if (!s.painter.begin(s.writer.get())) {
            s.out.fail("the PDF writer did not start");
            return;
        }
        s.painting = true;
    } else if (!s.writer->newPage()) {
        s.out.fail("the PDF writer did not start a page");
        return;
    }
    paintPage(s.painter, page, s.writer->resolution() / 25400.0);
    s.out.checkDevice();
}

platform::Result<void> PdfSink::finish() {
    State& s = *state_;
    if (!s.begun) s.out.fail("the report made no pages");
    // A PDF file has at least one page, even a blank one.
    if (s.writer && !s.painting && !s.out.failed() && s.painter.begin(s.writer.get())) s.painting = true;
    // The order matters: the painter ends while its writer exists, and the writer is gone before
    // the file is committed.
    if (s.painting) s.painter.end();
    s.painting = false;
    s.writer.reset();
    return s.out.commit();
}

}  // namespace qv::reports
