/*
 * Sends a report run to the preview, a printer or a file, and shows archives saved earlier. The
 * run is a callback that draws the report into whichever sink it is given, so each destination
 * builds its sink, installs Qt font metrics, calls the run and then finishes the sink. The preview
 * first writes a temporary archive and pages through that. Failures come back as results; a print
 * dialog that is cancelled comes back as zero pages.
 */
#include "reports/devices/qt_report_output.h"

#include "platform/paths/path_resolver.h"
#include "reports/devices/archive_reader.h"
#include "reports/devices/archive_writer.h"
#include "reports/devices/export_devices.h"
#include "reports/devices/file_kinds.h"
#include "reports/devices/gui_application.h"
#include "reports/devices/pdf_device.h"
#include "reports/devices/printer_device.h"
#include "reports/devices/qt_conversions.h"
#include "reports/devices/qt_text_measure.h"
#include "reports/devices/report_previewer.h"
#include "reports/devices/report_print_dialog.h"

#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

namespace qv::reports {

using platform::fail;

namespace {

platform::Result<std::filesystem::path> hostPath(const std::string& name) {
    platform::PathSettings settings;
    settings.drives = platform::driveRoots();
    return platform::PathResolver(settings).resolve(name);
}

// Runs the report into a file sink; the file is kept only when both went well (a sink
// that is not finished throws its file away).
template <class Sink>
platform::Result<int> runInto(Sink& sink, const ReportRun& run) {
    // Installed before the run, because the engine breaks lines while it lays out and must measure
    // with the fonts that will draw them.
    ScopedQtMeasure measure;
    auto pages = run(sink);
    if (!pages) return fail(pages.error());
    if (auto written = sink.finish(); !written) return fail(written.error());
    return pages;
}

// Maximised, in front and modal. Shown by exec() itself: a dialog already shown before it
// would not become modal.
int exec(ReportPreviewer& preview) {
    preview.setWindowState(Qt::WindowMaximized);
    preview.setWindowFlag(Qt::WindowStaysOnTopHint);
    // A zero timer fires only once exec() has its event loop running, by when the window is shown
    // and can be raised. The preview is the timer's context, so the call is dropped if the preview
    // goes first.
    QTimer::singleShot(0, &preview, [&preview] {
        preview.raise();
        preview.activateWindow();
    });
    return preview.exec();
}

platform::Result<void> printFromPreview(const PageSource& pages, QWidget* parent) {
    // A PDF printer has no queue to choose, so the dialog is left out and one copy is printed.
    if (printerIsPdfFile()) return printPages(pages, kAskPrinter, 1, parent);
    // -1 means no current page is known, and the dialog then disables that choice.
    const auto* previewer = dynamic_cast<const ReportPreviewer*>(parent);
    return printPagesThroughDialog(pages, previewer ? previewer->currentPage() : -1, parent);
}

}  // namespace

platform::Result<int> QtReportOutput::output(const OutputRequest& request, const ReportRun& run) {
    switch (request.destination) {
        case Destination::Screen: return preview(request, run);
        case Destination::Printer: return print(request, run);
        case Destination::File: return toFile(request, run);
    }
    return fail("unknown report destination");
}

platform::Result<int> QtReportOutput::toFile(const OutputRequest& request, const ReportRun& run) {
    if (request.kind != FileKind::Pdf && request.kind != FileKind::Archive && !hasExportDevice(request.kind))
        return fail(notAvailableYet(request.kind));
    auto path = hostPath(request.fileName);
    if (!path) return fail(path.error());
    if (!ensureGuiApplication()) return fail("report files need a GUI application, and this program has another kind");
    // PDF and archive have sinks of their own and are what is left when exportSink gives none.
    if (auto sink = exportSink(request.kind, *path)) return runInto(*sink, run);
    if (request.kind == FileKind::Pdf) {
        PdfSink sink(*path);
        return runInto(sink, run);
    }
    ArchiveSink sink(*path);
    return runInto(sink, run);
}

platform::Result<int> QtReportOutput::print(const OutputRequest& request, const ReportRun& run) {
    // "ASK" without the print dialog prints on the default printer, as the dialog would start.
    const bool ask = request.printerName == kAskPrinter;
    if (ask && !request.noPrintDialog && !printerIsPdfFile()) {
        PrintDialogSettings settings;
        settings.copies = request.copies;
        return printThroughDialog(settings, run, QApplication::activeWindow());
    }
    const std::string name = ask && request.noPrintDialog ? std::string("Default") : request.printerName;
    auto printer = choosePrinter(name, request.copies);
    if (!printer) return fail(printer.error());
    // Declared after the printer, so it is destroyed before the printer it draws on.
    PrinterSink sink(**printer);
    ScopedQtMeasure measure;
    platform::Result<int> pages = 0;
    // Stops at the first pass that fails. The count returned is that of the last pass, not a sum:
    // two passes of a 4-page report give 4.
    for (int pass = 0, passes = printPasses(**printer, request.copies); pass < passes && pages; ++pass) pages = run(sink);
    // Called after a failed run too; the run's error is then reported ahead of the sink's.
    auto printed = sink.finish();
    if (!pages) return fail(pages.error());
    if (!printed) return fail(printed.error());
    return pages;
}

platform::Result<int> QtReportOutput::preview(const OutputRequest& request, const ReportRun& run) {
    if (!canShowWindows()) return fail(kPreviewNeedsDisplay);
    // Declared ahead of the reader and the previewer, so that the directory is deleted after both
    // are gone.
    QTemporaryDir dir;
    if (!dir.isValid()) return fail("the preview has no room for its pages: " + dir.errorString().toStdString());
    const std::filesystem::path file = dir.filePath(QStringLiteral("preview.raf")).toStdString();
    ArchiveSink sink(file);
    auto pages = runInto(sink, run);
    if (!pages) return pages;
    auto reader = ArchiveReader::open(file);
    if (!reader) return fail(reader.error());
    PreviewOptions options;
    options.caption = qtText(request.caption);
    options.zoom = loadZoomSetting();
    options.rememberZoom = true;
    options.print = printFromPreview;
    ReportPreviewer previewer(**reader, std::move(options), QApplication::activeWindow());
    exec(previewer);
    return pages;
}

platform::Result<void> QtReportOutput::showArchive(const std::string& fileName, const std::string& caption) {
    if (!canShowWindows()) return fail(kPreviewNeedsDisplay);
    auto path = hostPath(fileName);
    if (!path) return fail(path.error());
    auto reader = ArchiveReader::open(*path);
    if (!reader) return fail(reader.error());
    // The zoom fields keep their defaults, so looking at a saved archive does not change the zoom
    // remembered for previews.
    PreviewOptions options;
    options.caption = qtText(caption);
    options.print = printFromPreview;
    ReportPreviewer previewer(**reader, std::move(options), QApplication::activeWindow());
    exec(previewer);
    return {};
}

}  // namespace qv::reports
