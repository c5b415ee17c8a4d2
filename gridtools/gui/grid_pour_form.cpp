/*
 * Runs a window that loads a delimited text file into a 30-column table and hands the table's
 * cells to the export dialog. The load button, the file picker and the command line all end in
 * loadFile, which takes the path from the text field and the delimiter from the radio buttons. It
 * checks, counts and parses the file before it touches the table, so a file refused for its size
 * or content leaves the earlier table in place. Export reads the cells back from the widget
 * through table(), so what the user typed into the grid is exported too.
 */
#include "gridtools/gui/grid_pour_form.h"
#include "gridtools/workbook/grid_limits.h"

#include "gridtools/gui/error_box.h"
#include "gridtools/gui/export_dialog.h"
#include "gridtools/gui/grid_texts.h"
#include "gridtools/workbook/delimited_text.h"
#include "platform/codepage/codepage.h"
#include "platform/files/whole_file.h"
#include "platform/host.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <system_error>

namespace qv::ui::grid {
namespace {

// Names from the file dialog and bytes from the file are Windows-1252, while Qt's conversion
// expects UTF-8. The byte 0xE9 thus becomes "é" instead of an invalid sequence.
QString fromAnsi(const std::string& bytes) { return QString::fromStdString(platform::cp1252ToUtf8(bytes)); }

}  // namespace

TGridPourForm::TGridPourForm() {
    setObjectName("Form1");
    setWindowTitle(grid_text::kPourCaption);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    edFileName_ = new QLineEdit(this);
    edFileName_->setObjectName("edFileName");
    auto* lookup = new QPushButton("...", this);
    lookup->setObjectName("btnLookupFile");
    auto* load = new QPushButton("Load file", this);
    load->setObjectName("btnLoadFile");
    auto* group = new QGroupBox("Delimiter", this);
    group->setObjectName("RadioGroup1");
    rbComma_ = new QRadioButton("Comma", group);
    rbComma_->setObjectName("rbComma");
    rbTab_ = new QRadioButton("Tab", group);
    rbTab_->setObjectName("rbTab");
    // Both buttons have the same parent, so Qt unchecks one when the other is checked. That is why
    // loadFile asks the Tab button alone and takes a comma otherwise.
    rbComma_->setChecked(true);
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->addWidget(rbComma_);
    groupLayout->addWidget(rbTab_);
    grid_ = new QTableWidget(this);
    grid_->setObjectName("AdvStringGrid1");
    grid_->verticalHeader()->setDefaultSectionSize(21);
    grid_->verticalHeader()->hide();   // no fixed column
    grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid_->hide();
    btnClose_ = new QPushButton("Close", this);
    btnClose_->setObjectName("btnClose");
    btnClose_->hide();
    btnExport_ = new QPushButton("Export", this);
    btnExport_->setObjectName("btnExport");
    auto* exitButton = new QPushButton("E&xit", this);
    exitButton->setObjectName("btnExit");

    auto* top = new QHBoxLayout;
    top->addWidget(edFileName_, 1);
    top->addWidget(lookup);
    top->addWidget(load);
    top->addWidget(group);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnClose_);
    bottom->addWidget(btnExport_);
    bottom->addWidget(exitButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid_, 1);
    layout->addLayout(bottom);
    resize(800, 500);

    connect(lookup, &QPushButton::clicked, this, [this] { lookupFile(); });
    connect(load, &QPushButton::clicked, this, [this] { loadFile(); });
    connect(btnClose_, &QPushButton::clicked, this, [this] { closeGrid(); });
    connect(btnExport_, &QPushButton::clicked, this, [this] { exportGrid(); });
    connect(exitButton, &QPushButton::clicked, this, &QWidget::close);
}

void TGridPourForm::showEvent(QShowEvent* event) {
    // Centres the window by subtracting half its size from the centre of the free screen area. An
    // 800 by 500 window on a free area of 1920 by 1040 at the origin goes to (959 - 399, 519 -
    // 249), which is (560, 270).
    if (auto* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
    QWidget::showEvent(event);
}

void TGridPourForm::applyCommandLine(const QStringList& params) {
    // The delimiter has to be set before the file is loaded, because loadFile parses with the
    // button checked at that moment. The word matches in any case, and an unknown word leaves the
    // comma chosen.
    if (params.size() >= 2) {
        const QString word = params[1].toUpper();
        if (word == "COMMA") rbComma_->setChecked(true);
        else if (word == "TAB") rbTab_->setChecked(true);
    }
    if (params.size() >= 1 && !params[0].isEmpty()) {
        edFileName_->setText(params[0]);
        loadFile();
        // A copy is kept because later loads from the window change tooLarge_, while this flag
        // describes the start-up file alone.
        refusedAtStart_ = tooLarge_;
    }
    if (params.size() >= 3) exportFile_ = params[2];
}

void TGridPourForm::lookupFile() {
    const auto chosen = platform::host().fileDialog({"Open", "", "", grid_text::kPourFilter, false});
    // A dialog without a choice leaves the text field and the loaded grid as they were.
    if (!chosen || chosen->empty()) return;
    edFileName_->setText(fromAnsi(*chosen));
    loadFile();
}

void TGridPourForm::loadFile() {
    const std::string name = edFileName_->text().toStdString();
    std::error_code ec;
    // The error_code overload returns false instead of throwing when the path cannot be examined.
    // Directories are refused here as well, since they are not regular files.
    if (name.empty() || !std::filesystem::is_regular_file(name, ec)) {
        showInfo(grid_text::kNotFound, grid_text::kPourTitle);
        grid_->hide();
        btnClose_->hide();
        return;
    }
    const auto bytes = platform::readWholeFile(name);
    if (!bytes) {
        showErrorRaised(grid_text::kOpenError, "Cannot open file \"" + name + "\".", grid_text::kPourTitle);
        return;
    }
    // Counted before anything is laid out: a file of millions of short lines would take
    // many times its size in cells.
    tooLarge_ = false;
    // A file with exactly the limit still loads. The limit is asked for 30 columns because each
    // line takes a full row of them, however few fields it has.
    if (const std::size_t lines = countLines(*bytes); lines > loaderRowLimit(kLoaderColumns)) {
        tooLarge_ = true;
        showErrorRaised(grid_text::kReadError, tooLargeForGrid(lines), grid_text::kPourTitle);
        return;
    }
    // Parsing goes into a local grid, so when it fails the widget still holds the previous file.
    DelimitedGrid loaded;
    std::string error;
    if (!loadDelimited(splitLines(*bytes), rbTab_->isChecked() ? '\t' : ',', loaded, error)) {
        showErrorRaised(grid_text::kReadError, error, grid_text::kPourTitle);
        return;
    }
    // clear() drops the items and headers but keeps the dimensions, so both counts are set afresh
    // afterwards.
    grid_->clear();
    grid_->setColumnCount(static_cast<int>(kLoaderColumns));
    grid_->setRowCount(static_cast<int>(loaded.rows.size()));
    // Without these blank labels Qt would number the columns 1 to 30 in the header.
    grid_->setHorizontalHeaderLabels(QStringList(static_cast<int>(kLoaderColumns), QString()));
    // Empty fields get no item, which saves memory in a wide, sparse grid. table() reads a missing
    // item as an empty string, so nothing is lost on export.
    for (std::size_t r = 0; r < loaded.rows.size(); ++r)
        for (std::size_t c = 0; c < kLoaderColumns; ++c)
            if (!loaded.rows[r][c].empty())
                grid_->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(fromAnsi(loaded.rows[r][c])));
    grid_->resizeColumnsToContents();
    grid_->show();
    btnClose_->show();
}

// Setting both counts to zero matters beyond the display: table() works from them, so an export
// after closing starts from an empty table rather than from hidden rows.
void TGridPourForm::closeGrid() {
    grid_->clear();
    grid_->setRowCount(0);
    grid_->setColumnCount(0);
    grid_->hide();
    btnClose_->hide();
}

ExportTable TGridPourForm::table() const {
    // Looks for the rightmost filled column over all rows. Each row is scanned from the right and
    // only down to the best column so far: if row 0 ends at column 2 and row 1 at column 4,
    // lastCol goes from -1 to 2 to 4 and each row is exported with 5 cells. In a grid without text
    // it stays -1, and the rows come out with no cells.
    int lastCol = -1;
    for (int r = 0; r < grid_->rowCount(); ++r)
        for (int c = grid_->columnCount() - 1; c > lastCol; --c)
            if (auto* item = grid_->item(r, c); item && !item->text().isEmpty()) {
                lastCol = c;
                break;
            }
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < grid_->rowCount(); ++r) {
        auto& row = rows.emplace_back();
        for (int c = 0; c <= lastCol; ++c) {
            auto* item = grid_->item(r, c);
            row.push_back(item ? item->text().toStdString() : std::string());
        }
    }
    // The cells are plain text up to this point; loadedTable decides which columns count as
    // numbers.
    return loadedTable(rows);
}

void TGridPourForm::exportGrid() {
    ExportDialog dialog(table(), exportFile_, this);
    dialog.setFormat(ExportFormat::Xlsx);
    if (exportHook_) {
        auto hook = exportHook_;
        // The call has to be queued before exec(), which blocks until the dialog closes; the
        // dialog's own event loop then runs it. With the dialog as context object, Qt drops the
        // call if the dialog is gone by then.
        QTimer::singleShot(0, &dialog, [hook, &dialog] { hook(dialog); });
    }
    dialog.exec();
}

std::unique_ptr<TGridPourForm> startGridPour(const QStringList& params) {
    auto form = std::make_unique<TGridPourForm>();
    form->applyCommandLine(params);
    return form;
}

}  // namespace qv::ui::grid
