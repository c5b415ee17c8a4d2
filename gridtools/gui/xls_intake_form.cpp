/*
 * Shows the sheets of a workbook as tabs and exports the first one, or converts a workbook with no
 * window at all. In the window, openWorkbook reads the file, showSheet builds one tab per sheet,
 * and a copy of the first sheet is kept with its typed cells. exportWizard works from that copy
 * and not from the tabs. The unattended path goes from isConversionRequest to runConversion and
 * shares no state with the form.
 */
#include "gridtools/gui/xls_intake_form.h"

#include "gridtools/gui/error_box.h"
#include "gridtools/gui/export_dialog.h"
#include "gridtools/workbook/grid_limits.h"
#include "gridtools/gui/grid_texts.h"
#include "gridtools/workbook/conversion.h"
#include "gridtools/workbook/grid_export.h"
#include "platform/codepage/codepage.h"
#include "platform/host.h"

#include <QApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <system_error>

namespace qv::ui::grid {

TXlsIntakeForm::TXlsIntakeForm() {
    setObjectName("Form1");
    setWindowTitle(grid_text::kIntakeCaption);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* group = new QGroupBox("Open XLS or XLSX file", this);
    edFileName_ = new QLineEdit(group);
    edFileName_->setObjectName("edFileName");
    auto* lookup = new QPushButton("...", group);
    lookup->setObjectName("btnLookup");
    auto* open = new QPushButton("Open", group);
    open->setObjectName("btnOpenXLSfile");
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->addWidget(edFileName_, 1);
    groupLayout->addWidget(lookup);
    groupLayout->addWidget(open);
    btnExportWizard_ = new QPushButton("Export wizard", this);
    btnExportWizard_->setObjectName("btnExportWizard");
    // Stays hidden until openWorkbook finds a file, and stays so in convert mode.
    btnExportWizard_->hide();
    lblAutoConvert_ = new QLabel("OFF", this);
    lblAutoConvert_->setObjectName("lblAutoConvert");
    lblAutoConvert_->hide();
    pages_ = new QTabWidget(this);
    pages_->setObjectName("PageControl1");
    auto* top = new QHBoxLayout;
    top->addWidget(group, 1);
    top->addWidget(btnExportWizard_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(pages_, 1);
    resize(900, 600);
    connect(lookup, &QPushButton::clicked, this, [this] { lookupFile(); });
    connect(open, &QPushButton::clicked, this, [this] { openWorkbook(); });
    connect(btnExportWizard_, &QPushButton::clicked, this, [this] { exportWizard(); });
}

void TXlsIntakeForm::showEvent(QShowEvent* event) {
    if (auto* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
    QWidget::showEvent(event);
}

void TXlsIntakeForm::applyCommandLine(const QStringList& params) {
    // Has to be set before the workbook is opened, because openWorkbook reads it to decide on the
    // export button and the label.
    convert_ = params.size() >= 2 && params[1].toUpper() == grid_text::kConvertWord;
    if (params.size() >= 1 && !params[0].isEmpty()) {
        edFileName_->setText(params[0]);
        openWorkbook();
    }
    if (params.size() >= 3) outputFile_ = params[2];
}

// An index outside the tabs gives a null page and so a null result. The search by type is
// unambiguous because showSheet puts a single table on each page.
QTableWidget* TXlsIntakeForm::sheetGrid(int index) const {
    auto* page = pages_->widget(index);
    return page ? page->findChild<QTableWidget*>() : nullptr;
}

void TXlsIntakeForm::lookupFile() {
    const auto chosen = platform::host().fileDialog({"Open", "", "", grid_text::kIntakeFilter, false});
    if (!chosen || chosen->empty()) return;
    edFileName_->setText(QString::fromStdString(platform::cp1252ToUtf8(*chosen)));
    openWorkbook();
}

void TXlsIntakeForm::openWorkbook() {
    const std::string name = edFileName_->text().toStdString();
    std::error_code ec;
    // A name that is not a regular file ends here, before anything is reset, so the tabs and the
    // first sheet of the previous workbook remain.
    if (name.empty() || !std::filesystem::is_regular_file(name, ec)) {
        showInfo(grid_text::kNotFound, grid_text::kIntakeTitle);
        if (edFileName_->isEnabled()) edFileName_->setFocus();
        return;
    }
    if (!convert_) btnExportWizard_->show();
    // Qt keeps override cursors on a stack, so this call needs its restore at the end of the
    // method. A return added in between would leave the wait cursor on for the whole program.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // removeTab takes a page out of the widget without destroying it, hence the explicit delete.
    // Index 0 is used each time because the remaining pages move down.
    while (pages_->count() > 0) {
        QWidget* page = pages_->widget(0);
        pages_->removeTab(0);
        delete page;
    }
    // Cleared before the read, so that after a failed one the export cannot offer a sheet of the
    // previous workbook.
    haveFirstSheet_ = false;
    firstSheet_ = Sheet{};
    const auto read = readWorkbook(name);
    // There is no return after the message: sheets that were read before the error are still shown
    // and can be exported.
    if (!read.ok()) showErrorRaised(grid_text::kReadError, read.error, grid_text::kIntakeTitle);
    for (const auto& sheet : read.book.sheets) {
        showSheet(sheet);
        if (!haveFirstSheet_) {
            firstSheet_ = sheet;
            // A flag of its own is needed because a first sheet without cells is still a valid
            // sheet and looks much like the cleared one.
            haveFirstSheet_ = true;
        }
        if (convert_) lblAutoConvert_->setText("ON");
    }
    QApplication::restoreOverrideCursor();
}

void TXlsIntakeForm::showSheet(const Sheet& sheet) {
    auto* page = new QWidget;
    auto* grid = new QTableWidget(page);
    grid->setObjectName("AdvStringGrid");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    grid->verticalHeader()->setDefaultSectionSize(21);
    grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // The tab is added before the size check, so a sheet that is too large still appears under its
    // name, with an empty grid. addTab also makes the tab widget the owner of the page.
    pages_->addTab(page, QString::fromStdString(sheet.name));
    if (!sheetFits(sheet.rows, sheet.cols, sheet.cells.size())) {
        showErrorRaised(grid_text::kReadError, tooLargeForGrid(sheet.rows), grid_text::kIntakeTitle);
        return;
    }
    // The grid is sized from the sheet's counts: R rows and C columns of cells below and
    // beside the header row and column.
    grid->setRowCount(static_cast<int>(sheet.rows));
    grid->setColumnCount(static_cast<int>(sheet.cols));
    // Header labels count from 1 while cell positions count from 0: the cell placed at row 0
    // appears beside the label "1".
    QStringList columns;
    for (std::uint32_t c = 1; c <= sheet.cols; ++c) columns << QString::fromStdString(columnName(c));
    grid->setHorizontalHeaderLabels(columns);
    QStringList rows;
    for (std::uint32_t r = 1; r <= sheet.rows; ++r) rows << QString::number(r);
    grid->setVerticalHeaderLabels(rows);
    // Only the cells the sheet lists get an item, and the table takes ownership of each. Other
    // positions stay without one.
    for (const auto& placed : sheet.cells)
        grid->setItem(static_cast<int>(placed.row), static_cast<int>(placed.col),
                      new QTableWidgetItem(QString::fromStdString(placed.cell.text)));
}

void TXlsIntakeForm::exportWizard() {
    // With no sheet read, the dialog gets an empty table. Otherwise the table is built from a
    // sheet that stays intact, so the wizard can be opened again.
    ExportDialog dialog(haveFirstSheet_ ? sheetTable(firstSheet_) : ExportTable{}, outputFile_, this);
    dialog.setFormat(ExportFormat::Xlsx);
    if (exportHook_) {
        auto hook = exportHook_;
        // Queued ahead of exec(), whose event loop delivers it once the dialog is running.
        QTimer::singleShot(0, &dialog, [hook, &dialog] { hook(dialog); });
    }
    dialog.exec();
}

std::unique_ptr<TXlsIntakeForm> startXlsIntake(const QStringList& params) {
    auto form = std::make_unique<TXlsIntakeForm>();
    form->applyCommandLine(params);
    return form;
}

// Makes the same test as applyCommandLine, so a change to the word or its position has to be made
// in both.
bool isConversionRequest(const QStringList& params) {
    return params.size() >= 2 && params[1].toUpper() == grid_text::kConvertWord;
}

int runConversion(const QStringList& params, std::FILE* err) {
    // value() gives an empty string for a missing parameter instead of failing. With "in.xls" and
    // "XLSXCONVERT" alone the output name is empty, which convertFirstSheet refuses, and the
    // status is 1.
    const std::string input = params.value(0).toStdString();
    const std::string output = params.value(2).toStdString();
    const auto done = convertFirstSheet(input, output);
    if (!done) {
        std::fprintf(err, "XlsIntake: %s: %s\n", input.c_str(), done.error().c_str());
        return 1;
    }
    return 0;
}

}  // namespace qv::ui::grid
