/*
 * Lets the user pick a field name, either from a dictionary file or from the fields a loaded
 * program defines. Both boxes fill the same table, so the last choice replaces what was listed:
 * showFile reads from the DictView, showDefinedFields collects from the text that pageLines_
 * returns and sorts it. OK or a double click ends in pressOk, which copies the first cell of the
 * current row into LookupFieldName. The box indexes are used directly as positions in entries_ and
 * as page numbers, so the order of the items must not change.
 */
#include "developer/gui/dict_lookup.h"

#include "developer/compile/defined_fields.h"
#include "developer/gui/popup_combo_box.h"
#include "developer/logic/sort_grid.h"
#include "platform/codepage/codepage.h"
#include "platform/host.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui::dev {
namespace {
QString qt(const std::string& s) { return QString::fromStdString(platform::cp1252ToUtf8(s)); }
}  // namespace

TDict2::TDict2(DictView& dict, const std::vector<std::string>& programs, QWidget* parent,
               std::function<std::vector<std::string>(int)> pageLines, int fileIndex)
    : QDialog(parent), dict_(dict), pageLines_(std::move(pageLines)) {
    setObjectName("Dict2");
    setWindowTitle("Dictionary Lookup");
    auto* files = new PopupComboBox(this);
    files->setEditable(true);
    // Runs just before the list opens, so typed text is raised to upper case by then.
    files->beforePopup = [files] { files->setEditText(files->currentText().toUpper()); };
    files_ = files;
    defined_ = new QComboBox(this);
    if (programs.empty()) {
        defined_->setEditable(true);
        defined_->setEditText("No programs loaded");
        defined_->setEnabled(false);
    } else {
        for (const auto& p : programs) defined_->addItem(qt(platform::cp1252ToUpper(p)));
    }
    fields_ = new QTableWidget(this);
    fields_->setColumnCount(6);
    fields_->setHorizontalHeaderLabels({"Field Name", "Type", "Size ", "Dec ", "Array Ele ", "Description"});
    const int widths[6] = {144, 41, 50, 50, 50, 261};
    // The widths add up to 596 pixels, to which the frame on both sides and the scroll bar are
    // added below.
    int allColumns = 0;
    for (int c = 0; c < 6; ++c) {
        fields_->setColumnWidth(c, widths[c]);
        allColumns += widths[c];
    }
    // Wide enough for every column beside a vertical scroll bar.
    fields_->setMinimumWidth(allColumns + 2 * fields_->frameWidth() + fields_->verticalScrollBar()->sizeHint().width());
    fields_->setSelectionBehavior(QAbstractItemView::SelectRows);
    fields_->setSelectionMode(QAbstractItemView::SingleSelection);
    fields_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fields_->verticalHeader()->hide();
    ok_ = new QPushButton("&OK", this);
    ok_->setDefault(true);
    auto* cancel = new QPushButton("&Cancel", this);
    auto* help = new QPushButton("Help", this);
    auto* form = new QFormLayout;
    form->addRow("Data Files:", files_);
    form->addRow("Defined Fields in Program: ", defined_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (auto* b : {ok_, cancel, help}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(fields_, 1);
    layout->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, [this] { pressOk(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(fields_, &QTableWidget::cellDoubleClicked, this, [this](int, int) { pressOk(); });
    connect(help, &QPushButton::clicked, this, [] {
        platform::host().showMessage(
            {"", "To find a dictionary listing for a file you must first choose a file name from the Data Files drop "
                 "down box.  Click on the drop down arrow and choose one of the files listed.  You can start the search "
                 "at any location by entering the first chrs of the file you are looking for.\n\nIf you have programs "
                 "loaded in the source code editor you can also list defined fields in that program by choosing the "
                 "program name in the Defined Fields drop down box.\n\nOnce you have a file listed, you can choose a "
                 "field by clicking on the appropriate line and pressing ENTER or clicking on the OK button or double "
                 "clicking on the row.",
             platform::MsgButtons::Ok, platform::MsgIcon::Information});
    });
    entries_ = dict_.files();
    for (const auto& e : entries_) files_->addItem(qt(e.fileName));
    // A remembered index may no longer fit: with 4 files now listed, an old index of 7 falls back
    // to 0.
    if (fileIndex < 0 || fileIndex >= files_->count()) fileIndex = 0;
    files_->setCurrentIndex(entries_.empty() ? -1 : fileIndex);
    // Connected only after the box has been filled and set, since addItem and setCurrentIndex can
    // change the index and would list a file too early. The first file is therefore shown by the
    // direct call below.
    connect(files_, &QComboBox::currentIndexChanged, this, [this](int i) { showFile(i); });
    if (!programs.empty())
        connect(defined_, &QComboBox::activated, this, [this](int i) { showDefinedFields(i); });
    showFile(entries_.empty() ? -1 : fileIndex);
    fields_->setFocus();
}

void TDict2::showDefinedFields(int index) {
    // A program without defined fields leaves one empty row.
    fields_->setRowCount(1);
    for (int c = 0; c < fields_->columnCount(); ++c) fields_->setItem(0, c, new QTableWidgetItem);
    if (!pageLines_ || index < 0) return;
    // exePath_ has to be set through setExePath before this runs, or it is still empty.
    const auto found = CollectDefinedFields(pageLines_(index), dict_.lookups(), exePath_);
    if (found.empty()) return;
    // Row 0 stands for the header, as in the grid the sort component works on.
    StringGrid grid(1, std::vector<std::string>(6));
    // The cells follow the order of the table's headers, and the last one tells these rows from
    // dictionary fields.
    for (const auto& f : found) grid.push_back({f.name, f.type, f.size, f.dec, f.array, "Defined field"});
    TSortAStringGrid sorter;
    sorter.GridToSort = &grid;
    sorter.StartIndex = 1;
    // The end index is included: three fields make a grid of four rows, of which 1 to 3 are
    // sorted. Copying back adds 1 to skip row 0.
    sorter.EndIndex = static_cast<int>(found.size());
    (void)sorter.Sort();   // one field is no range to sort
    fields_->setRowCount(static_cast<int>(found.size()));
    for (int r = 0; r < static_cast<int>(found.size()); ++r)
        for (int c = 0; c < 6; ++c)
            fields_->setItem(r, c, new QTableWidgetItem(qt(grid[static_cast<std::size_t>(r) + 1][static_cast<std::size_t>(c)])));
    fields_->selectRow(0);
    fields_->setFocus();
}

// Emptying the table before the check means that an index out of range, such as the -1 used when
// there are no files, leaves an empty list.
void TDict2::showFile(int index) {
    fields_->setRowCount(0);
    if (index < 0 || index >= static_cast<int>(entries_.size())) return;
    const auto rows = dict_.fields(entries_[static_cast<std::size_t>(index)].bufferName);
    fields_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto& f = rows[static_cast<std::size_t>(r)];
        // Leaves out the upcase value, which has no column in this table.
        const std::string cells[6] = {f.name, f.type, f.size, f.dec, f.array, f.description};
        for (int c = 0; c < 6; ++c) fields_->setItem(r, c, new QTableWidgetItem(qt(cells[c])));
    }
    if (!rows.empty()) fields_->selectRow(0);
}

void TDict2::pressOk() {
    // currentRow is -1 when no row is current. The dialog is accepted even then, with an empty
    // LookupFieldName, as it also is for the single empty row of a program without fields, so a
    // caller must check for an empty name.
    const int row = fields_->currentRow();
    auto* item = row >= 0 ? fields_->item(row, 0) : nullptr;
    LookupFieldName = item ? platform::utf8ToCp1252(item->text().toStdString()) : std::string();
    accept();
}

}  // namespace qv::ui::dev
