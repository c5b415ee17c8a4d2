#include "reports/devices/pdf_device.h"

#include "reports/devices/page_painter.h"
#include "reports/devices/qt_conversions.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace qv::reports {

std::string cannotWrite(const std::filesystem::path& file, const std::string& reason) {
    return "cannot write " + file.string() + ": " + reason;
}

namespace {

QPageLayout layoutOf(Coord width, Coord height) {
    const bool landscape = width > height;
    const QSizeF portrait(static_cast<double>(landscape ? height : width) / 1000,
                          static_cast<double>(landscape ? width : height) / 1000);
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

}  // namespace

struct PdfSink::State {
    std::filesystem::path file;
    QSaveFile out;
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    bool begun = false, painting = false;
    std::string error;

    void failWith(const std::string& reason) {
        if (error.empty()) error = cannotWrite(file, reason);
    }
};

PdfSink::PdfSink(std::filesystem::path file) : state_(std::make_unique<State>()) {
    state_->file = std::move(file);
    state_->out.setFileName(QString::fromStdString(state_->file.string()));
}

PdfSink::~PdfSink() {
    if (state_->painter.isActive()) state_->painter.end();
    state_->out.cancelWriting();
}

void PdfSink::begin(const DocumentInfo& info) {
    State& s = *state_;
    if (s.begun) return;  // a second pass (copies) goes on in the same file
    s.begun = true;
    if (!s.out.open(QIODevice::WriteOnly)) {
        s.failWith(s.out.errorString().toStdString());
        return;
    }
    s.writer = std::make_unique<QPdfWriter>(&s.out);
    s.writer->setTitle(qtText(info.documentName));
    s.writer->setCreator(QStringLiteral("qv7"));
    s.writer->setResolution(1200);
    s.writer->setPageLayout(layoutOf(info.paperWidth, info.paperHeight));
}

void PdfSink::page(const Page& page) {
    State& s = *state_;
    if (!s.writer || !s.error.empty()) return;
    if (!s.painting) {
        s.writer->setPageLayout(layoutOf(page.width, page.height));
        if (!s.painter.begin(s.writer.get())) {
            s.failWith("the PDF writer did not start");
            return;
        }
        s.painting = true;
    } else {
        s.writer->setPageLayout(layoutOf(page.width, page.height));
        if (!s.writer->newPage()) {
            s.failWith("the PDF writer did not start a page");
            return;
        }
    }
    paintPage(s.painter, page, s.writer->resolution() / 25400.0);
    if (s.out.error() != QFileDevice::NoError) s.failWith(s.out.errorString().toStdString());
}

void PdfSink::end(int) {}

platform::Result<void> PdfSink::finish() {
    State& s = *state_;
    if (!s.begun) s.failWith("the report made no pages");
    // A PDF file has at least one page, even a blank one.
    if (s.writer && !s.painting && s.error.empty() && s.painter.begin(s.writer.get())) s.painting = true;
    if (s.painting) s.painter.end();
    s.writer.reset();
    if (s.error.empty() && s.out.error() != QFileDevice::NoError) s.failWith(s.out.errorString().toStdString());
    if (s.error.empty() && !s.out.commit()) s.failWith(s.out.errorString().toStdString());
    if (!s.error.empty()) {
        s.out.cancelWriting();
        return platform::fail(s.error);
    }
    return {};
}

}  // namespace qv::reports
