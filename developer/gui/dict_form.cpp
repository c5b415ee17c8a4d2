/*
 * Shows the data dictionary as tables side by side. RefreshDict reads the file list into entries_
 * and fills the first table; a click there, or RefreshDict itself, leads to FileGridClick, which
 * fetches the fields and keys of that file. Row r of the file table stands for entries_[r], so the
 * two must be refilled together. The constructor leaves the tables empty until RefreshDict is
 * called.
 */
#include "developer/gui/dict_form.h"

#include "platform/codepage/codepage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>

namespace qv::ui::dev {
namespace {
QString qt(const std::string& s) { return QString::fromStdString(platform::cp1252ToUtf8(s)); }

QTableWidget* makeGrid(QWidget* parent, const QStringList& headers, const char* name) {
    auto* g = new QTableWidget(parent);
    g->setObjectName(name);
    g->setColumnCount(static_cast<int>(headers.size()));
    g->setHorizontalHeaderLabels(headers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    return g;
}
}  // namespace

TDictForm::TDictForm(DictView& dict, QWidget* parent) : QWidget(parent), dict_(dict) {
    setObjectName("DictForm");
    setWindowTitle("Data Dictionary Files");
    files_ = makeGrid(this, {"File Names"}, "FileGrid");
    fields_ = makeGrid(this, {"Field Name", "Type", "Size", "Dec", "Array", "Up", "Description"}, "FieldGrid");
    fields_->horizontalHeader()->setSectionsMovable(true);
    keys_ = makeGrid(this, {"Key Names"}, "KeyGrid");
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(files_, 1);
    layout->addWidget(fields_, 3);
    layout->addWidget(keys_, 1);
    // Qt counts rows from 0 and FileGridClick from 1.
    connect(files_, &QTableWidget::cellClicked, this, [this](int row, int) { FileGridClick(row + 1); });
}

void TDictForm::RefreshDict() {
    entries_ = dict_.files();
    files_->setRowCount(static_cast<int>(entries_.size()));
    for (int r = 0; r < static_cast<int>(entries_.size()); ++r)
        files_->setItem(r, 0, new QTableWidgetItem(qt(entries_[static_cast<std::size_t>(r)].fileName)));
    if (!entries_.empty()) files_->selectRow(0);
    // selectRow does not emit cellClicked, so the handler is called directly. With no files, row 1
    // fails its range check and both lists end up empty.
    FileGridClick(1);
}

void TDictForm::FileGridClick(int row) {
    // The lists of a file without fields or keys are emptied, never left from the last file.
    fields_->setRowCount(0);
    keys_->setRowCount(0);
    if (row < 1 || row > static_cast<int>(entries_.size())) return;
    // Row 1 is entries_[0]. The table shows fileName, but the dictionary is asked by bufferName.
    const std::string& buffer = entries_[static_cast<std::size_t>(row - 1)].bufferName;
    const auto rows = dict_.fields(buffer);
    fields_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto& f = rows[static_cast<std::size_t>(r)];
        // The order must match the headers given to makeGrid in the constructor.
        const std::string cells[7] = {f.name, f.type, f.size, f.dec, f.array, f.upcase, f.description};
        for (int c = 0; c < 7; ++c) fields_->setItem(r, c, new QTableWidgetItem(qt(cells[c])));
    }
    const auto keys = dict_.keys(buffer);
    keys_->setRowCount(static_cast<int>(keys.size()));
    for (int r = 0; r < static_cast<int>(keys.size()); ++r)
        keys_->setItem(r, 0, new QTableWidgetItem(qt(keys[static_cast<std::size_t>(r)])));
}

}  // namespace qv::ui::dev
