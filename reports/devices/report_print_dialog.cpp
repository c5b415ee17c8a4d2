/*
 * Asks where and how to print a report, then runs it to the chosen printer or file. The dialog
 * collects the answers, checks them on OK and gives them out as a PrintChoice; outputChoice turns
 * that into a printer, a PDF made by QPrinter or a file request to the installed report output. A
 * page range is applied by a sink placed between the report and the real sink, so the report
 * itself runs whole. Pages kept by the preview are fed through the same path. The file type last
 * used is shared by later dialogs of the process.
 */
#include "reports/devices/report_print_dialog.h"

#include "platform/paths/path_resolver.h"
#include "reports/devices/gui_application.h"
#include "reports/devices/printer_device.h"
#include "reports/devices/qt_conversions.h"
#include "reports/devices/qt_text_measure.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace qv::reports {

using platform::fail;

// Row of kTypes last accepted with "Print to file". accept() writes it and
// InitializePrintToFileControls reads it, so it carries over from one dialog to the next while the
// process lives.
int LastPrintToFileIndexGLO = 0;

namespace {

// The position counts: rows are added to the combo box in this order, and the box's index serves
// as typeIndex and as the remembered index. A new row also needs the array size and the upper
// bound 9 in InitializePrintToFileControls changed.
constexpr std::array<PrintToFileType, 10> kTypes{{
    {"Report Text File", FileKind::ReportText, "Text files|*.txt|All files|*.*", "TXT"},
    {"Lotus File", FileKind::Lotus, "Lotus files|*.wk1|All files|*.*", "WK1"},
    {"Quattro File", FileKind::Quattro, "Quattro files|*.wq1|All files|*.*", "WQ1"},
    {"Excel File", FileKind::Excel, "Excel files(*.xls;*.xlsx)|*.xls;*.xlsx|All files|*.*", "XLS"},
    {"Graphic File", FileKind::Jpeg,
     "Graphic files(*.BMP;*.GIF;*.JPG;*.PNG;*.TIFF;*.WMF)|*.BMP;*.GIF;*.JPG;*.PNG;*.TIFF;*.WMF|All files (*.*)|*.*", "JPG"},
    {"HTML File", FileKind::Html, "HTML files(*.htm;*.html)|*.htm;*.html|All files|*.*", "HTM"},
    {"XHTML File", FileKind::LayeredHtml, "HTML files(*.htm;*.html;*.xhtml)|*.htm;*.html;*.xhtml|All files|*.*", "HTM"},
    {"RTF File", FileKind::Rtf, "RTF files|*.rtf|All files|*.*", "RTF"},
    {"PDF File", FileKind::Pdf, "PDF files|*.pdf|All files|*.*", "PDF"},
    {"PRN File", FileKind::None, "PRN files|*.prn|All files|*.*", "PRN"},
}};

// Bitmap, TIFF and JPEG share one row, so the first two are looked up as JPEG. None gets -1 before
// the loop, which would otherwise match the PRN row.
int typeIndexOf(FileKind kind) {
    if (kind == FileKind::Bitmap || kind == FileKind::Tiff) kind = FileKind::Jpeg;
    if (kind == FileKind::None) return -1;
    for (std::size_t i = 0; i < kTypes.size(); ++i)
        if (kTypes[i].kind == kind) return static_cast<int>(i);
    return -1;
}

// The graphic type writes the picture format its file's extension names.
FileKind kindForFile(const PrintToFileType& type, const std::string& fileName) {
    if (type.kind != FileKind::Jpeg) return type.kind;
    const QString ext = QFileInfo(QString::fromStdString(fileName)).suffix().toUpper();
    if (ext == QLatin1String("BMP")) return FileKind::Bitmap;
    if (ext == QLatin1String("TIF") || ext == QLatin1String("TIFF")) return FileKind::Tiff;
    return FileKind::Jpeg;
}

// Passes on only the pages of a range, counted afresh on each pass of the report.
class PageRangeSink final : public PageSink {
public:
    // Both ends count from 1 and are included. The target is held by reference and must outlive
    // this sink.
    PageRangeSink(PageSink& target, int first, int last) : target_(target), first_(first), last_(last) {}
    void begin(const DocumentInfo& info) override {
        number_ = 0;
        target_.begin(info);
    }
    // With 2 to 3 of a 5-page report, pages 1, 4 and 5 are drawn by the report but go no further.
    void page(const Page& page) override {
        ++number_;
        if (number_ >= first_ && number_ <= last_) target_.page(page);
    }
    void end(int pageCount) override { target_.end(pageCount); }

private:
    PageSink& target_;
    int first_, last_, number_ = 0;
};

// Prints one choice in one job. For All the upper end is 1 << 30, 1073741824, more pages than a
// report reaches in practice, so the same sink serves both cases. Passes stop at the first
// failure, the job is finished either way, and the run's error goes before the printer's. The
// count returned is the run's own from the last pass, also when a range printed less.
platform::Result<int> toPrinter(QPrinter& printer, const PrintChoice& choice, const ReportRun& run) {
    printer.setCollateCopies(choice.collate);
    PrinterSink sink(printer);
    const bool all = choice.range == PageRange::All;
    PageRangeSink range(sink, all ? 1 : choice.fromPage, all ? 1 << 30 : choice.toPage);
    ScopedQtMeasure measure;
    platform::Result<int> pages = 0;
    for (int pass = 0, passes = printPasses(printer, choice.copies); pass < passes && pages; ++pass) pages = run(range);
    auto printed = sink.finish();
    if (!pages) return fail(pages.error());
    if (!printed) return fail(printed.error());
    return pages;
}

}  // namespace

std::span<const PrintToFileType> printToFileTypes() { return kTypes; }

// Turns pairs of description and patterns into Qt's form, with spaces between patterns: "Excel
// files(*.xls;*.xlsx)|*.xls;*.xlsx" becomes "Excel files (*.xls *.xlsx)". A last description
// without patterns is dropped.
QStringList fileDialogFilters(const char* filter) {
    const QStringList parts = QString::fromLatin1(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        // A description that shows its patterns already gets them once, in the form Qt reads.
        if (description.endsWith(QLatin1Char(')')) && description.contains(QLatin1Char('(')))
            description = description.left(description.lastIndexOf(QLatin1Char('('))).trimmed();
        filters << description + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters;
}

// The starting values are set before the signals are connected, because a change of from_ or to_
// selects Pages. Children are owned by their Qt parents, so nothing is deleted here.
ReportPrintDialog::ReportPrintDialog(PrintDialogSettings settings, QWidget* parent)
    : QDialog(parent), settings_(std::move(settings)) {
    setObjectName(QStringLiteral("ppPrintDialog"));
    setWindowTitle(QStringLiteral("Print"));
    auto* layout = new QVBoxLayout(this);

    auto* printerBox = new QGroupBox(QStringLiteral("Printer"), this);
    auto* printerForm = new QFormLayout(printerBox);
    printer_ = new QComboBox(printerBox);
    printer_->setObjectName(QStringLiteral("cbxPrinterNames"));
    printer_->addItems(QPrinterInfo::availablePrinterNames());
    printer_->setPlaceholderText(QStringLiteral("No printer is set up"));
    if (const int at = printer_->findText(QPrinterInfo::defaultPrinterName()); at >= 0) printer_->setCurrentIndex(at);
    printerForm->addRow(QStringLiteral("&Name:"), printer_);
    layout->addWidget(printerBox);

    auto* row = new QHBoxLayout;
    auto* rangeBox = new QGroupBox(QStringLiteral("Page range"), this);
    auto* rangeLayout = new QVBoxLayout(rangeBox);
    all_ = new QRadioButton(QStringLiteral("&All"), rangeBox);
    all_->setObjectName(QStringLiteral("rdbAll"));
    current_ = new QRadioButton(QStringLiteral("C&urrent page"), rangeBox);
    current_->setObjectName(QStringLiteral("rdbCurrentPage"));
    current_->setEnabled(settings_.currentPage >= 0);
    fromTo_ = new QRadioButton(QStringLiteral("Pa&ges"), rangeBox);
    fromTo_->setObjectName(QStringLiteral("rdbPages"));
    from_ = new QSpinBox(rangeBox);
    from_->setObjectName(QStringLiteral("edtFrom"));
    to_ = new QSpinBox(rangeBox);
    to_->setObjectName(QStringLiteral("edtTo"));
    // A page count of 0 means unknown; up to 9999 can then be typed and the range starts as 1 to
    // 1.
    const int last = settings_.pageCount > 0 ? settings_.pageCount : 9999;
    from_->setRange(1, last);
    to_->setRange(1, last);
    from_->setValue(1);
    to_->setValue(settings_.pageCount > 0 ? settings_.pageCount : 1);
    all_->setChecked(true);
    auto* pagesRow = new QHBoxLayout;
    pagesRow->addWidget(fromTo_);
    pagesRow->addWidget(from_);
    pagesRow->addWidget(new QLabel(QStringLiteral("to"), rangeBox));
    pagesRow->addWidget(to_);
    rangeLayout->addWidget(all_);
    rangeLayout->addWidget(current_);
    rangeLayout->addLayout(pagesRow);
    row->addWidget(rangeBox);

    auto* copiesBox = new QGroupBox(QStringLiteral("Copies"), this);
    auto* copiesForm = new QFormLayout(copiesBox);
    copies_ = new QSpinBox(copiesBox);
    copies_->setObjectName(QStringLiteral("edtCopies"));
    copies_->setRange(1, 9999);
    copies_->setValue(std::max(1, settings_.copies));
    collate_ = new QCheckBox(QStringLiteral("C&ollate"), copiesBox);
    collate_->setObjectName(QStringLiteral("chkCollation"));
    collate_->setChecked(true);
    copiesForm->addRow(QStringLiteral("Number of &copies:"), copies_);
    copiesForm->addRow(collate_);
    row->addWidget(copiesBox);
    layout->addLayout(row);

    printToFile_ = new QGroupBox(this);
    auto* fileLayout = new QHBoxLayout(printToFile_);
    chkPrintToFile_ = new QCheckBox(QStringLiteral("Print to &file"), printToFile_);
    chkPrintToFile_->setObjectName(QStringLiteral("chkPrintToFile"));
    cbxPrintToFileTypes_ = new QComboBox(printToFile_);
    cbxPrintToFileTypes_->setObjectName(QStringLiteral("cbxPrintToFileTypes"));
    edtPrintToFileName_ = new QLineEdit(printToFile_);
    edtPrintToFileName_->setObjectName(QStringLiteral("edtPrintToFileName"));
    spbPrintToFile_ = new QToolButton(printToFile_);
    spbPrintToFile_->setObjectName(QStringLiteral("spbPrintToFile"));
    spbPrintToFile_->setText(QStringLiteral("..."));
    fileLayout->addWidget(chkPrintToFile_);
    fileLayout->addWidget(cbxPrintToFileTypes_);
    fileLayout->addWidget(edtPrintToFileName_, 1);
    fileLayout->addWidget(spbPrintToFile_);
    layout->addWidget(printToFile_);

    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("lblProblem"));
    layout->addWidget(problem_);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &ReportPrintDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ReportPrintDialog::reject);
    connect(spbPrintToFile_, &QToolButton::clicked, this, [this] { btnPrintToFileClick(); });
    connect(chkPrintToFile_, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    for (QRadioButton* b : {all_, current_, fromTo_}) connect(b, &QRadioButton::toggled, this, [this] { updateEnabled(); });
    connect(from_, &QSpinBox::valueChanged, this, [this] { fromTo_->setChecked(true); });
    connect(to_, &QSpinBox::valueChanged, this, [this] { fromTo_->setChecked(true); });

    InitializePrintToFileControls();
    // No toggled signal has come for the initial unchecked state, so the enabling is done once by
    // hand.
    updateEnabled();
    // isHidden() tells an explicit hide() even before the dialog is shown, when isVisible() would
    // still be false for its children.
    if (printToFile_->isHidden()) adjustSize();
}

// The row is picked in two steps: the report's own kind, then the row last used, which wins if it
// is 1 to 9. A PDF report starts at row 8, but after an Excel file was printed it starts at row 3.
// When files are not allowed the box stays empty and its index is -1.
void ReportPrintDialog::InitializePrintToFileControls() {
    cbxPrintToFileTypes_->clear();
    if (!settings_.allowPrintToFile) {
        printToFile_->hide();
        return;
    }
    for (const PrintToFileType& type : kTypes) cbxPrintToFileTypes_->addItem(QString::fromLatin1(type.name));
    cbxPrintToFileTypes_->setCurrentIndex(std::max(0, typeIndexOf(settings_.deviceKind)));
    edtPrintToFileName_->setText(qtText(settings_.fileName));
    // The text type is where a fresh process starts, so it does not override the report's own.
    if (LastPrintToFileIndexGLO >= 1 && LastPrintToFileIndexGLO <= 9) cbxPrintToFileTypes_->setCurrentIndex(LastPrintToFileIndexGLO);
}

// Only the name is taken over; cancelling keeps the old one. Qt adds the default extension to a
// name typed without one, so sales becomes sales.PDF for the PDF row.
void ReportPrintDialog::btnPrintToFileClick() {
    const int index = cbxPrintToFileTypes_->currentIndex();
    QFileDialog dialog(QApplication::activeWindow() ? QApplication::activeWindow() : this, QStringLiteral("Save file as"),
                       QDir::currentPath());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (index >= 0 && index < static_cast<int>(kTypes.size())) {
        dialog.setNameFilters(fileDialogFilters(kTypes[static_cast<std::size_t>(index)].filter));
        dialog.setDefaultSuffix(QString::fromLatin1(kTypes[static_cast<std::size_t>(index)].defaultExt));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    edtPrintToFileName_->setText(dialog.selectedFiles().constFirst());
}

// The page range is left alone, since it holds for files as well as printers.
void ReportPrintDialog::updateEnabled() {
    const bool toFile = chkPrintToFile_->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{cbxPrintToFileTypes_, edtPrintToFileName_, spbPrintToFile_})
        w->setEnabled(toFile);
    printer_->setEnabled(!toFile);
    copies_->setEnabled(!toFile);
    collate_->setEnabled(!toFile);
}

// Gives the first problem found, or an empty string when there is none. A file needs no printer,
// and with the printer set to a PDF file none has to be installed.
QString ReportPrintDialog::check() const {
    if (fromTo_->isChecked() && from_->value() > to_->value()) return QStringLiteral("The first page comes after the last.");
    if (chkPrintToFile_->isChecked()) {
        if (edtPrintToFileName_->text().trimmed().isEmpty()) return QStringLiteral("Enter the name of the file to print to.");
        return {};
    }
    if (printer_->currentIndex() < 0 && !printerIsPdfFile()) return QStringLiteral("No printer is set up.");
    return {};
}

// A problem keeps the dialog open with its text shown. The file type is remembered only past that
// point, so a refused or cancelled dialog leaves it unchanged.
void ReportPrintDialog::accept() {
    const QString problem = check();
    problem_->setText(problem);
    if (!problem.isEmpty()) return;
    if (settings_.allowPrintToFile && chkPrintToFile_->isChecked()) LastPrintToFileIndexGLO = cbxPrintToFileTypes_->currentIndex();
    QDialog::accept();
}

QString ReportPrintDialog::problem() const { return problem_->text(); }

// Reads the widgets, so it works after exec() has returned while the dialog object still exists.
// currentPage counts from 0 and the range from 1: page 4 on show gives 5 to 5. With All checked
// the range fields keep PrintChoice's defaults.
PrintChoice ReportPrintDialog::choice() const {
    PrintChoice c;
    c.toFile = settings_.allowPrintToFile && chkPrintToFile_->isChecked();
    c.typeIndex = cbxPrintToFileTypes_->currentIndex();
    c.fileName = edtPrintToFileName_->text().trimmed().toStdString();
    c.printerName = printer_->currentText();
    c.copies = copies_->value();
    c.collate = collate_->isChecked();
    if (current_->isChecked()) {
        c.range = PageRange::Current;
        c.fromPage = c.toPage = settings_.currentPage + 1;
    } else if (fromTo_->isChecked()) {
        c.range = PageRange::FromTo;
        c.fromPage = from_->value();
        c.toPage = to_->value();
    }
    return c;
}

platform::Result<int> outputChoice(const PrintChoice& choice, const ReportRun& run) {
    if (!choice.toFile) {
        auto printer = choosePrinter(choice.printerName.isEmpty() ? std::string("Default") : choice.printerName.toStdString(),
                                     choice.copies);
        if (!printer) return fail(printer.error());
        return toPrinter(**printer, choice, run);
    }
    if (choice.typeIndex < 0 || choice.typeIndex >= static_cast<int>(kTypes.size())) return fail("no file type is chosen");
    const PrintToFileType& type = kTypes[static_cast<std::size_t>(choice.typeIndex)];
    if (type.kind == FileKind::None) {
        // The printer's own job, kept in the file instead of going to a queue.
        platform::PathSettings paths;
        paths.drives = platform::driveRoots();
        auto path = platform::PathResolver(paths).resolve(choice.fileName);
        if (!path) return fail(path.error());
        QPrinter printer(QPrinter::HighResolution);
        printer.setFullPage(true);
        // Set explicitly because QPrinter picks PDF by itself only for names ending in .pdf.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path->string()));
        // The copies box is disabled for files but keeps its number, which must not repeat the
        // report within the file.
        PrintChoice once = choice;
        once.copies = 1;
        return toPrinter(printer, once, run);
    }
    // The other kinds go back through the installed output as a file request, which carries the
    // name as typed.
    ReportOutput* output = reportOutput();
    if (!output) return fail("the report devices are not installed");
    OutputRequest request;
    request.destination = Destination::File;
    request.kind = kindForFile(type, choice.fileName);
    request.fileName = choice.fileName;
    if (choice.range == PageRange::All) return output->output(request, run);
    // The lambda holds choice and run by reference, so output() has to call it before returning.
    // The range sink is built anew around whatever sink the output passes in.
    return output->output(request, [&](PageSink& sink) {
        PageRangeSink range(sink, choice.fromPage, choice.toPage);
        return run(range);
    });
}

// Cancelling is a success of 0 pages, not an error, so callers show no message for it.
platform::Result<int> printThroughDialog(const PrintDialogSettings& settings, const ReportRun& run, QWidget* parent) {
    if (!canShowWindows()) return fail("the print dialog needs a display");
    ReportPrintDialog dialog(settings, parent);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (dialog.exec() != QDialog::Accepted) return 0;
    return outputChoice(dialog.choice(), run);
}

platform::Result<void> printPagesThroughDialog(const PageSource& pages, int currentPage, QWidget* parent) {
    PrintDialogSettings settings;
    settings.pageCount = pages.pageCount();
    settings.currentPage = currentPage;
    // Replays the stored pages as if the report ran, with a begin and an end each time, so that
    // further passes for copies start the range count again. The first page that cannot be read
    // ends the run with its error.
    const ReportRun run = [&](PageSink& sink) -> platform::Result<int> {
        sink.begin(pages.document());
        for (int i = 0; i < pages.pageCount(); ++i) {
            auto page = pages.page(i);
            if (!page) return fail(page.error());
            sink.page(*page);
        }
        sink.end(pages.pageCount());
        return pages.pageCount();
    };
    auto printed = printThroughDialog(settings, run, parent);
    if (!printed) return fail(printed.error());
    return {};
}

}  // namespace qv::reports
